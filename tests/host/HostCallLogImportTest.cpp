// The host's own files: the call log it keeps, vCards it imports, the folders it works in.
#include "AddressRule.h"
#include "HostCallLog.h"
#include "HostFixture.h"
#include "calllog/CCallLogFile.h"
#include "calllog/CallLogTime.h"
#include "store/CAddresses.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// FN spells the name in the order the book is expected to store it, "Ann Smith", while N puts the
// family name first.
constexpr const char* kCard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann\r\nFN:Ann Smith\r\n"
    "EMAIL;INTERNET:ann@example.com\r\nEND:VCARD\r\n";

// Reads the names in ID order by trying each ID from 1 up to, but not including, the next free
// one, so gaps are skipped. With Ann as ID 1 and a next free ID of 2 the loop runs once. A book
// that will not open gives an empty list, which looks the same as a book without entries. A
// missing file is created by the call, so test for its absence beforehand.
std::vector<std::string> BookNames(const fs::path& file) {
    std::vector<std::string> names;
    CAddresses book(file.string());
    if (!book.OpenOrCreate()) return names;
    for (std::int32_t id = 1; id < book.GetNextFreeID(); ++id) {
        if (book.SeekID(id)) names.push_back(book.GetRecord().Name);
    }
    return names;
}

// Takes XDG_RUNTIME_DIR out of a copy of the environment, so the test process keeps its own.
// Without that variable Qt picks a runtime folder itself and prints a QStandardPaths warning,
// which the callers check does not reach stderr.
QProcessEnvironment WithoutRuntimeFolder() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return environment;
}

TEST_F(HostTest, EveryCallTheHostPlacesGoesIntoItsCallLog) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    HostRun run = Host({"calls"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(fs::exists(m_dir / "call.log")) << "listing creates no log";

    // The demo's call comes from the address book, as a user's would.
    const QString shots = QString::fromStdString((m_dir / "shots").string());
    // --here keeps the demo in the test's folder, so both runs append to the same call.log and the
    // listing below can number them 1 and 2.
    for (int i = 0; i < 2; ++i) {
        run = Host({"demo", "--here", "--screenshots", shots, "--verify", "accept"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(run.lines.back()["event"].toString(), "CallUser");
    }
    CCallLogFile log;
    ASSERT_TRUE(log.Open((m_dir / "call.log").string()));
    EXPECT_EQ(log.GetCount(), 2);
    const auto records = log.GetRecords();
    ASSERT_EQ(records.size(), 2u);
    for (const CallLogRecord& record : records) {
        EXPECT_EQ(record.Name, "Ann Smith");
        EXPECT_EQ(record.Address, "10.0.0.1");
        // The demo calls with the type "TCP/IP"; the log keeps its first three characters.
        EXPECT_EQ(record.Protocol, "TCP");
        // Reserved1 carries the time of the call as text. The value differs from run to run, so
        // the test only asks that it can be parsed.
        EXPECT_TRUE(calllog::ParseCallTime(record.Reserved1).has_value()) << record.Reserved1;
    }
    log.Close();
    run = Host({"calls"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "1\tAnn Smith\t10.0.0.1\tTCP\n2\tAnn Smith\t10.0.0.1\tTCP\n");

    // A log the host cannot write loses the record, and says so; the call itself went out.
    fs::permissions(m_dir / "call.log", fs::perms::owner_read);
    // Root may write a file whatever its mode, so access() first asks whether taking the write
    // permission away had any effect. If it had none, this part is skipped.
    if (::access((m_dir / "call.log").c_str(), W_OK) != 0) {
        run = Host({"demo", "--here", "--screenshots", shots, "--verify", "accept"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("cannot add the call to")) << run.err.toStdString();
    }
}

// The log stores "MOD" for "Modem", and redialling has only that short form to judge an address
// by. The address rule therefore has to answer alike for both forms.
TEST(HostCallLog, KeepsThreeCharactersOfTheTypeThatRedialJudgesAsTheTypeItself) {
    struct Case {
        const char* connectType;
        const char* protocol;
        const char* good;
        const char* bad;
    };
    const Case cases[] = {
        {"TCP/IP", "TCP", "10.0.0.1", "not an address"},
        {"TCP", "TCP", "host.example.com", "-bad-"},
        {"Modem", "MOD", "555-0100", "10.0.0.x"},
        {"ISDN", "ISD", nullptr, nullptr},
        {"", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectType);
        EXPECT_EQ(ProtocolOf(c.connectType), c.protocol);
        // A null address marks a type for which only the shortening is checked: "ISDN" becomes
        // "ISD", and an empty type stays empty.
        if (c.good == nullptr) continue;
        EXPECT_TRUE(IsUsableAddress(c.good, c.protocol));
        EXPECT_FALSE(IsUsableAddress(c.bad, c.protocol));
        EXPECT_EQ(IsUsableAddress(c.good, c.protocol), IsUsableAddress(c.good, c.connectType));
    }
}

TEST_F(HostTest, ImportAddsCardsAsADropWouldAndReportsEachMessageOnALine) {
    const std::string card = m_dir.WriteFile("ann.vcf", kCard).string();
    const std::string junk = m_dir.WriteFile("junk.vcf", "not a card\n").string();
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
        int messages;
    };
    // The rows build on each other and must keep their order. The first adds Ann to address.mdb,
    // so the second and third find her there already; the row with other.mdb starts a fresh book
    // and adds her again. In the second row the junk file brings exit code 1 and one message, but
    // the good card beside it is still handled.
    const Case cases[] = {
        {{"import", "ann.vcf"}, 0, "added 1\n", 0},
        {{"import", QString::fromStdString(card), "junk.vcf"},
         1,
         "added 0, 1 already in the address book\n",
         1},
        {{"import", "ann.vcf"}, 0, "added 0, 1 already in the address book\n", 0},
        {{"import", "missing.vcf"}, 1, "added 0\n", 0},
        {{"import", "ann.vcf", "--database", "other.mdb"}, 0, "added 1\n", 0},
        {{"import"}, 2, "", 1},
        {{"import", "--window"}, 2, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Messages are counted line by line, so a Qt warning about the runtime folder would make
        // the count wrong. Leaving the variable out proves that the host keeps that warning away.
        const HostRun run = Host(c.args, WithoutRuntimeFolder());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.messages) << run.err.toStdString();
        for (const QString& line : lines) EXPECT_TRUE(line.startsWith("velmora-host: "));
    }
    EXPECT_EQ(BookNames(m_dir / "address.mdb"), (std::vector<std::string>{"Ann Smith"}));
    EXPECT_EQ(BookNames(m_dir / "other.mdb"), (std::vector<std::string>{"Ann Smith"}));
    // SetUp() removed the configuration folder, so its absence here shows that no registration
    // took place.
    EXPECT_FALSE(fs::exists(std::getenv("VELMORA_CONFIG_DIR"))) << "an import needs no control";
}

TEST_F(HostTest, TheDemoWorksInFoldersOfItsOwnUnlessToldOtherwise) {
    const fs::path config = std::getenv("VELMORA_CONFIG_DIR");
    const QString shots = QString::fromStdString((m_dir / "shots").string());
    // The relative "shots" has to be resolved against the folder the host was started in, even
    // though the demo then works in folders of its own.
    HostRun run =
        Host({"demo", "--screenshots", "shots", "--verify", "accept"}, WithoutRuntimeFolder());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("registered")) << run.err.toStdString();
    EXPECT_EQ(run.lines.back()["event"].toString(), "CallUser");
    // Only the screenshots (and the demo's book among them) are left behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        left.push_back(entry.path().filename().string());
    // Comparing the whole listing catches a stray address.mdb or call.log as well as a missing
    // shots folder.
    EXPECT_EQ(left, std::vector<std::string>{"shots"});
    EXPECT_FALSE(fs::exists(config)) << "no settings, registry or lock of the user's";
    EXPECT_GE(QDir(shots).entryList({"*.png"}, QDir::Files).size(), 3);

    // --database still names the book the demo shows and fills.
    run = Host({"demo", "--screenshots", shots, "--database", "mine.mdb"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Unlike the demo's own book, a book named by --database stays after the run, holding the four
    // entries the demo leaves in it.
    EXPECT_EQ(BookNames(m_dir / "mine.mdb").size(), 4u);
    EXPECT_FALSE(fs::exists(m_dir / "call.log"));
}

TEST_F(HostTest, WithoutARuntimeFolderQtGetsAPrivateOneAndNoWarning) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    const fs::path tmp = m_dir / "tmp";
    // The folder name ends in the user's numeric ID, so users sharing one temporary folder do not
    // collide.
    const fs::path own = tmp / ("velmora-runtime-" + std::to_string(::getuid()));
    struct Case {
        const char* title;
        fs::perms before;  // none: no folder there yet
        bool used;
    };
    const Case cases[] = {
        {"made and kept", fs::perms::none, true},
        {"kept from the last run", fs::perms::owner_all, true},
        {"open to others: passed over", fs::perms::all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from an empty temporary folder; the "last run" of the second case is
        // imitated by making the folder beforehand.
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        if (c.before != fs::perms::none) {
            fs::create_directory(own);
            // The mode is set in a step of its own because the umask trims what create_directory
            // asks for: with a umask of 022 the folder would come out as 0755 instead of 0777.
            fs::permissions(own, c.before);
        }
        QProcessEnvironment environment = WithoutRuntimeFolder();
        environment.insert("TMPDIR", QString::fromStdString(tmp.string()));
        const HostRun run = Host({"add-user", "Ann", "10.0.0.1", "TCP/IP"}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("QStandardPaths")) << run.err.toStdString();
        // Nothing else is left in the temporary folder.
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path());
        // In the third case the folder at this path is not used, and whatever the host works with
        // instead must be gone when it ends.
        EXPECT_EQ(left, std::vector<fs::path>{own});
        // A folder that is passed over keeps its mode of 0777: the host neither tightens it nor
        // removes it.
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::mask,
                  c.used ? fs::perms::owner_all : fs::perms::all);
    }
}

TEST_F(HostTest, FromTheDesktopTheHostWorksInItsPrivateDataFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString((m_dir / "data").string()));
    // Offscreen nobody sees the window, so it is refused, but only after moving there.
    const HostRun run = Host({"--desktop"}, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("no display")) << run.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat((m_dir / "data" / "velmora").c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type, leaving 0700: access for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(m_dir / "address.mdb"));
}

}  // namespace
