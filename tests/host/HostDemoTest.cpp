/*
 * Runs the host's demo command and judges it from outside, by the PNG files it saves and the JSON
 * event lines it prints. The first test answers the address check both ways and follows the effect
 * on the events. The second points the demo at the suite's own directory server through a uls.dat
 * file and compares two pages of results. Both register the control first.
 */
#include "HostFixture.h"

#include "support/UlsDirectory.h"

#include <QDir>
#include <QImage>

namespace {

TEST_F(HostTest, TheDemoSavesEveryTabAndReportsTheEventsAsJson) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    const QString shots = QString::fromStdString((m_dir / "shots").string());
    struct Case {
        const char* verify;
        bool calls;
    };
    // The value of --verify is the answer given to the VerifyAddress event: "accept" lets the call
    // go on to CallUser, "reject" ends the events there.
    for (const Case c : {Case{"accept", true}, Case{"reject", false}}) {
        SCOPED_TRACE(c.verify);
        const HostRun run = Host({"demo", "--screenshots", shots, "--verify", c.verify});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList pngs = QDir(shots).entryList({"*.png"}, QDir::Files);
        for (const char* tab :
             {"sheet-1-personal-address-book.png", "sheet-2-web-search.png",
              "sheet-3-uls-name-query.png", "user-1-general.png", "user-2-notes.png"}) {
            EXPECT_TRUE(pngs.contains(tab)) << tab << " not in " << pngs.join(' ').toStdString();
        }
        // Other shots may lie beside the five named ones; whatever is there must load and be wider
        // than 200 pixels, which rules out empty or broken images.
        for (const QString& png : pngs) {
            QImage image(QDir(shots).filePath(png));
            EXPECT_FALSE(image.isNull()) << png.toStdString();
            EXPECT_GT(image.width(), 200) << png.toStdString();
        }
        ASSERT_FALSE(run.lines.empty()) << run.err.toStdString();
        const QJsonObject& verify = run.lines.front();
        EXPECT_EQ(verify["event"].toString(), "VerifyAddress");
        EXPECT_EQ(verify["strAddress"].toString(), "10.0.0.1");
        EXPECT_EQ(verify["strType"].toString(), "TCP/IP");
        EXPECT_EQ(verify["bIsValid"].toBool(), c.calls);
        const QJsonObject& last = run.lines.back();
        if (c.calls) {
            EXPECT_EQ(last["event"].toString(), "CallUser");
            EXPECT_EQ(last["Name"].toString(), "Ann Smith");
            EXPECT_EQ(last["Address"].toString(), "10.0.0.1");
            EXPECT_EQ(last["ConnectType"].toString(), "TCP/IP");
            for (const char* flag : {"SendAudio", "ReceiveAudio", "SendVideo", "ReceiveVideo"})
                EXPECT_TRUE(last[flag].isBool()) << flag;
            // Qt holds JSON numbers as doubles, so this asks for a number instead of text,
            // whatever its value.
            EXPECT_TRUE(last["MaxBandwidth"].isDouble());
        } else {
            EXPECT_EQ(last["event"].toString(), "VerifyAddress");
        }
    }
}

TEST_F(HostTest, WithADirectoryTheDemoShowsItsResultsAndTheNextBatch) {
    // The suite's directory holds more than 25 sample users.
    const int port = testing_support::SharedDirectoryPort();
    ASSERT_NE(port, 0);
    // The record has to be in place before the host starts, since it supplies the local address
    // and port to query.
    m_dir.WriteFile("uls.dat",
                    testing_support::UlsDatRecord("127.0.0.1", static_cast<std::uint16_t>(port)));
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    const QString shots = QString::fromStdString((m_dir / "shots").string());
    // The demo reads the uls.dat of the current folder only when told to work there.
    const HostRun run = Host({"demo", "--here", "--screenshots", shots});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage first(QDir(shots).filePath("sheet-3-uls-name-query.png"));
    const QImage more(QDir(shots).filePath("sheet-3-uls-name-query-more.png"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(more.isNull()) << "no shot after More...";
    // QImage compares picture content, so a More... that changed nothing would give equal images
    // and fail here.
    EXPECT_NE(first, more) << "the next batch shows other users";
}

}  // namespace
