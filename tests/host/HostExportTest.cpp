// `velmora-host export`: the book's entries as a vCard file, straight from the book.
#include "store/CAddresses.h"
#include "support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// What one run of the host left behind. The exit code stays -1 unless the process ended normally.
struct ExportRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class HostExportTest : public testing::Test {
  protected:
    // Starts the host in the temporary folder, so relative names such as "book.vcf" land there,
    // and collects its output once it has ended or 60 seconds have passed.
    ExportRun Host(const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        process.start(QStringLiteral(VELMORA_HOST_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        ExportRun run;
        // A crash becomes -1, which cannot be mistaken for one of the codes 0, 1 and 2 the tests
        // expect.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // Fills a book with the IDs 1 to 3. The second row has a name outside ASCII and a phone
    // number, which the tests pick out with --id 2. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void MakeBook(const std::string& file) {
        CAddresses book((dir / file).string());
        ASSERT_TRUE(book.OpenOrCreate());
        const char* const rows[][3] = {{"Ann Smith", "ann@example.com", "TCP/IP"},
                                       {"Bj\xc3\xb6rn Berg", "555-0100", "Modem"},
                                       {"Cy", "10.0.0.3", "TCP/IP"}};
        for (int i = 0; i < 3; ++i) {
            book.NewRecord();
            book.SetID(i + 1);
            book.SetName(rows[i][0]);
            book.SetAddress(rows[i][1]);
            book.SetConnectType(rows[i][2]);
            book.SaveRecord();
        }
    }

    // Each search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++count;
        return count;
    }

    testing_support::TempDir dir;
};

TEST_F(HostExportTest, WritesEveryEntryOrOneAsVersionThreeByDefault) {
    MakeBook("address.mdb");
    ExportRun run = Host({"export", "book.vcf"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "exported 3\n");
    const std::string book = dir.ReadFile("book.vcf");
    EXPECT_EQ(Count(book, "BEGIN:VCARD\r\nVERSION:3.0\r\n"), 3u);
    // The N line is derived from the single stored name: "Björn Berg" is split into family name
    // Berg and given name Björn.
    EXPECT_NE(book.find("FN:Bj\xc3\xb6rn Berg\r\nN:Berg;Bj\xc3\xb6rn;;;\r\n"), std::string::npos);

    run = Host({"export", "one.vcf", "--id", "2", "--version", "4.0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "exported 1\n");
    const std::string one = dir.ReadFile("one.vcf");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the file.
    EXPECT_EQ(one.rfind("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bj\xc3\xb6rn Berg\r\n", 0), 0u) << one;
    EXPECT_EQ(Count(one, "BEGIN:VCARD"), 1u);
    // The Modem entry's address is written as a telephone number.
    EXPECT_NE(one.find("\r\nTEL;VALUE=text:555-0100\r\n"), std::string::npos);
}

TEST_F(HostExportTest, ReadsTheBookThatDatabaseNames) {
    MakeBook("other.mdb");
    // Here the option stands before the file name, so the order of the arguments must not matter.
    const ExportRun run = Host({"export", "--database", "other.mdb", "out.vcf"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Count(dir.ReadFile("out.vcf"), "END:VCARD\r\n"), 3u);
}

TEST_F(HostExportTest, RefusesWhatItCannotDoWithTheReason) {
    // No book: nothing is made, neither the book nor the file.
    ExportRun run = Host({"export", "out.vcf"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("there is no address book \"address.mdb\" to export"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "address.mdb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vcf"));

    MakeBook("address.mdb");
    run = Host({"export", "out.vcf", "--id", "9"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no entry of the address book has the ID 9"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vcf"));

    // A malformed command line ends with 2, while a well-formed request that cannot be carried
    // out, as above and below, ends with 1.
    EXPECT_EQ(Host({"export", "out.vcf", "--version", "2.1"}).exitCode, 2);
    EXPECT_EQ(Host({"export", "out.vcf", "--id", "x"}).exitCode, 2);
    EXPECT_EQ(Host({"export"}).exitCode, 2);
    // A folder under the output name gets past the argument checks and fails only when the file is
    // written.
    std::filesystem::create_directory(dir / "folder");
    run = Host({"export", "folder"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write \"folder\""), std::string::npos) << run.err;
}

}  // namespace
