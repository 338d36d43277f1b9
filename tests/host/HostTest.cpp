/*
 * Drives the built host as a separate process through registration, adding users, damaged
 * registries, unusable books and runs without a display, judging it by exit code, stderr and the
 * books it leaves. Most tests register the control first, because add-user creates it through the
 * registry. Each test begins without a configuration folder and works in its own temporary folder.
 * Two further tests call the address rule and the JSON writer directly, in the test process.
 */
#include "AddressRule.h"
#include "HostFixture.h"
#include "JsonLine.h"
#include "platform/registry/Registry.h"
#include "store/CAddresses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST_F(HostTest, CreatesTheControlOnlyThroughWhatTheRegistryHolds) {
    // A user who has never registered has the module beside the host registered on the first
    // run, and is told so.
    const std::string module =
        (std::filesystem::path(VELMORA_HOST_PATH).parent_path() / "velmora.so").string();
    HostRun run = Host({"add-user", "First Run", "10.0.0.1", "TCP/IP", "--database", "first.mdb"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromStdString("first run: registered " + module)))
        << run.err.toStdString();
    // The same command again prints no registration message, so the first run's registration has
    // lasted beyond its process.
    run = Host({"add-user", "Second Run", "10.0.0.1", "TCP/IP", "--database", "first.mdb"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("registered")) << run.err.toStdString();

    run = Host({"register"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["registered"].toString().toStdString(),
              std::filesystem::path(VELMORA_HOST_PATH).parent_path() / "velmora.so");
    // The quotes and the backslash must pass from the command line through the control into the
    // book unchanged; the reads below compare them character for character.
    run = Host({"add-user", "Ann \"Q\" Smith", "10.0.0.1", "TCP/IP", "--send-video", "0",
                "--bandwidth", "128", "--notes", "met at \\ the fair"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["method"].toString(), "AddUser");
    EXPECT_TRUE(run.lines[0]["result"].toBool());
    run = Host({"add-user", "Bob Jones", "555-0100", "Modem", "--database", "other.mdb"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    CAddresses book((m_dir / "address.mdb").string());
    ASSERT_TRUE(book.OpenOrCreate());
    ASSERT_TRUE(book.SeekID(1));
    EXPECT_EQ(book.GetRecord().Name, "Ann \"Q\" Smith");
    EXPECT_EQ(book.GetRecord().Notes, "met at \\ the fair");
    EXPECT_FALSE(book.GetRecord().SendVideo);
    // Only video was switched off on the command line, so audio shows the value used when an
    // option is left out.
    EXPECT_TRUE(book.GetRecord().SendAudio);
    EXPECT_EQ(book.GetRecord().Bandwidth, "128");
    // The earlier users went into first.mdb and Bob into other.mdb. Ann is therefore the only
    // entry here, with ID 1, and 2 is free next.
    EXPECT_EQ(book.GetNextFreeID(), 2);
    CAddresses other((m_dir / "other.mdb").string());
    ASSERT_TRUE(other.OpenOrCreate());
    ASSERT_TRUE(other.SeekID(1));
    EXPECT_EQ(other.GetRecord().Name, "Bob Jones");

    // Once the user has unregistered, the host leaves it so.
    run = Host({"unregister"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // An unregistered control is not the same as one never registered: the first-run registration
    // seen above must not happen again.
    run = Host({"add-user", "Carol White", "10.0.0.3", "TCP/IP"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("\"VELMORA.VelmoraCtrl.1\" is not registered"))
        << run.err.toStdString();
}

TEST_F(HostTest, RefusesBadCommandLinesAndModulesClearly) {
    struct Case {
        QStringList args;
        const char* message;
    };
    const std::string notALibrary = m_dir.WriteFile("fake.so", "text").string();
    const Case cases[] = {
        {{"register", "--module", QString::fromStdString((m_dir / "none.so").string())},
         "is missing"},
        {{"register", "--module", QString::fromStdString(notALibrary)}, "not a loadable library"},
        {{"frobnicate"}, "unknown command"},
        {{"add-user", "Ann"}, "usage: add-user"},
        {{"dialog", "--verify", "maybe"}, "--verify takes"},
    };
    // The messages are matched as fragments, so the wording around them may change without
    // touching this table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HostRun run = Host(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // The commands below reach the control or its argument checks, so it must be registered;
    // otherwise they would fail for another reason.
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    // 99999 is beyond 65535, the largest 16-bit value, and the host refuses it. The name of 51
    // characters passes the host's checks and is refused by AddUser itself, hence the error code
    // in its message.
    const Case calls[] = {
        {{"add-user", "Ann", "10.0.0.1", "TCP/IP", "--bandwidth", "99999"}, "16-bit"},
        {{"add-user", "Ann", "10.0.0.1", "TCP/IP", "--send-audio", "maybe"}, "takes 1 or 0"},
        {{"add-user", QString(51, 'x'), "10.0.0.1", "TCP/IP"}, "AddUser failed (0x80020009)"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HostRun run = Host(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

TEST_F(HostTest, RegisterSaysWhatIsWrongWithTheRegistryAndWhere) {
    const std::filesystem::path config = std::getenv("VELMORA_CONFIG_DIR");
    std::filesystem::create_directories(config);
    const auto registry = config / "registry.txt";
    const std::string damaged = "Velmora registry 1\n\n[Kept]\n@=\"mine\"\n\n[CLSID]\n@=\"open\n";
    testing_support::TempDir other;
    other.WriteFile("registry.txt", damaged);
    // The text is written in a TempDir and then copied, because WriteFile() writes into its own
    // folder and the registry lies outside it.
    std::filesystem::copy_file(other / "registry.txt", registry);

    // The control is not created; the message names the file and line and what mends it.
    HostRun run = Host({"add-user", "Ann Smith", "10.0.0.1", "TCP/IP"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QString::fromStdString(registry.string() + ": registry: line 7: unterminated text")))
        << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("run \"velmora-host register\" first, which keeps the damaged "
                         "file beside a fresh one"))
        << run.err.toStdString();

    // Registering keeps the damaged file aside and writes a fresh one with what could be read.
    run = Host({"register"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromStdString(
        registry.string() + " was damaged (line 7: unterminated text); kept it as " +
        registry.string() + ".damaged-")))
        << run.err.toStdString();
    std::string aside;
    // The end of the name is not known beforehand, so the file is looked up by its prefix.
    for (const auto& entry : std::filesystem::directory_iterator(config)) {
        if (entry.path().filename().string().starts_with("registry.txt.damaged-"))
            aside = entry.path().string();
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(run.err.contains(QString::fromStdString(aside))) << run.err.toStdString();
    testing_support::TempDir copy;
    // ReadFile() also works within its own folder, so the kept file is copied there to be compared
    // byte for byte.
    std::filesystem::copy_file(aside, copy / "aside");
    EXPECT_EQ(copy.ReadFile("aside"), damaged);
    // The test process reads the same registry file through the same variable, which shows that
    // the readable section was carried over into the fresh file.
    EXPECT_EQ(platform::Registry().Read().GetString("Kept"), "mine");
    EXPECT_EQ(Host({"add-user", "Ann Smith", "10.0.0.1", "TCP/IP"}).exitCode, 0);

    // A registry others may write is refused until mended as the message says.
    std::filesystem::permissions(registry, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write |
                                               std::filesystem::perms::others_write);
    for (const QStringList& args :
         {QStringList{"register"}, QStringList{"add-user", "Bob", "10.0.0.2", "TCP/IP"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        run = Host(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromStdString("chmod go-w " + registry.string())))
            << run.err.toStdString();
        // Registering is refused here too, so advising it would send the user round in a circle;
        // chmod is the only remedy the message may name.
        EXPECT_FALSE(run.err.contains("run \"velmora-host register\"")) << run.err.toStdString();
    }
    std::filesystem::permissions(
        registry, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Host({"register"}).exitCode, 0);

    // A configuration folder below a plain file cannot be made.
    std::filesystem::remove(registry);
    std::filesystem::remove(aside);
    other.WriteFile("plain", "");
    // The child process inherits the variable from this process, because Host() reads the
    // environment anew on each call. It is put back right after the run, before the checks, so
    // that later tests find their own folder again.
    const std::string saved = config.string();
    ::setenv("VELMORA_CONFIG_DIR", (other / "plain" / "velmora").c_str(), 1);
    run = Host({"register"});
    ::setenv("VELMORA_CONFIG_DIR", saved.c_str(), 1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromStdString(
        "cannot write " + (other / "plain" / "velmora" / "registry.txt").string() +
        ": Not a directory")))
        << run.err.toStdString();
}

// The host as a script runs it: no display and nobody to press a button.
HostRun Unattended(HostTest& test, const QStringList& args);

// The working folder has to vanish after the process has entered it, which a shell can arrange: it
// enters the folder, removes it, and exec then turns the same process into the host. The host path
// follows the script and so arrives as $0. The relative module name can no longer be resolved, and
// that must end in a message and exit code 1.
TEST_F(HostTest, RegisterFromACurrentFolderThatIsGoneExitsWithTheReason) {
    std::filesystem::create_directory(m_dir / "gone");
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("cd gone && rmdir ../gone && exec \"$0\" register --module "
                                  "velmora.so"),
                   QStringLiteral(VELMORA_HOST_PATH)});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // An abort, for instance from an exception nobody caught, would not count as a normal exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("velmora-host: ") && err.contains("velmora.so"))
        << err.toStdString();
}

TEST_F(HostTest, UnusableBooksEndAnUnattendedRunWithTheReasonInsteadOfWaiting) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    namespace fs = std::filesystem;
    const fs::path book = m_dir / "address.mdb";
    // Each case puts something unusable at the book's path with make() and lists the first stderr
    // lines expected, in order.
    struct Case {
        const char* title;
        std::function<void()> make;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"empty file",
         [&] { m_dir.WriteFile("address.mdb", ""); },
         {"velmora-host: Mirabold Talvex Address Book: file is not a database"}},
        {"folder",
         [&] { fs::create_directory(book); },
         {"velmora-host: Mirabold Talvex Address Book: unable to open database file (Is a "
          "directory)"}},
        {"damaged",
         [&] { m_dir.WriteFile("address.mdb", std::string(4096, '\x5A')); },
         {"velmora-host: Mirabold Talvex Address Book: file is not a database"}},
        {"dangling link",
         [&] { fs::create_symlink(m_dir / "moved" / "address.mdb", book); },
         {"velmora-host: Mirabold Talvex Address Book: unable to open database file (No such file "
          "or directory)"}},
        {"read-only",
         [&] {
             {
                 // The inner block ends the book's life before its permissions change, so the file
                 // is complete and no longer held when it becomes read-only.
                 CAddresses made(book.string());
                 ASSERT_TRUE(made.OpenOrCreate());
             }
             fs::permissions(book, fs::perms::owner_read);
         },
         {"velmora-host: Mirabold Talvex Address Book: Address.mdb is read-only.",
          "velmora-host: AddUser failed (0x80020009): Address.mdb is read-only."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // remove_all copes with whatever the last case left, be it file, folder or link; for a
        // link it removes the link and not its target.
        fs::remove_all(book);
        c.make();
        // Both ways must give the same result: no display to show a message on, or --unattended
        // given in the usual test environment.
        for (const QString& way : {QStringLiteral("no display"), QStringLiteral("--unattended")}) {
            SCOPED_TRACE(way.toStdString());
            const QStringList args = {"add-user", "A", "1.2.3.4", "TCP/IP"};
            const HostRun run = way == QStringLiteral("no display")
                                    ? Unattended(*this, args)
                                    : Host(args + QStringList{"--unattended"});
            EXPECT_EQ(run.exitCode, 1);
            QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
            // Qt's own remarks about the runtime folder depend on the machine and would shift the
            // line numbers compared below.
            lines.removeIf([](const QString& line) { return line.startsWith("QStandardPaths"); });
            for (int i = 0; i < c.lines.size(); ++i) {
                // This must be an ASSERT: with too few lines, the next statement would index past
                // the end of the list.
                ASSERT_GT(lines.size(), i) << run.err.toStdString();
                EXPECT_EQ(lines[i], c.lines[i]);
            }
            // The control is registered, so advice to register it would lead the user away from
            // the book, which is the real trouble.
            EXPECT_FALSE(run.err.contains("register")) << run.err.toStdString();
        }
    }
}

TEST_F(HostTest, UnattendedRunsRefuseWhatWaitsForAPersonAndUsageErrorsExitTwo) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // With --unattended, asking for a window is a usage error and ends with 2. A plain dialog is a
    // proper command that fails only on finding no display, so it ends with 1.
    const Case cases[] = {
        {{"dialog", "--unattended"}, 2, "dialog waits for a person"},
        {{"about", "--unattended"}, 2, "about waits for a person"},
        {{"--unattended"}, 2, "the window waits for a person"},
        {{"dialog"}, 1, "no display"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"add-user", "Ann"}, 2, "usage: add-user"},
        {{"add-user", "A", "1", "Modem", "--no-such-option"}, 2, "no-such-option"},
        {{"add-user", "A", "1", "Modem", "--bandwidth", "x"}, 2, "16-bit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HostRun run = Unattended(*this, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // Adding a user needs nobody at the screen, so it succeeds in the same bare environment.
    const HostRun added = Unattended(*this, {"add-user", "Ann", "10.0.0.1", "TCP/IP"});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
}

TEST_F(HostTest, ConcurrentAddUsersTakeUniqueIDsAndLoseNothing) {
    ASSERT_EQ(Host({"register"}).exitCode, 0);
    constexpr int kWriters = 4;
    constexpr int kAdds = 50;
    // Each add is a process of its own, so the writers meet only at the book file. Names are
    // unique because i stays below 1000: writer 2 at i = 6 adds "2006". A failure is printed and
    // returned, not asserted, which leaves the checks to the main thread.
    const auto writer = [&](int index) {
        for (int i = 0; i < kAdds; ++i) {
            QProcess process;
            process.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
            process.start(QStringLiteral(VELMORA_HOST_PATH),
                          {"add-user", QString::number(index * 1000 + i), "10.0.0.1", "TCP/IP"});
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s\n", process.readAllStandardError().constData());
                return false;
            }
        }
        return true;
    };
    std::vector<std::thread> threads;
    // Counts writers that gave up, not single adds, since a writer stops at its first failure. It
    // is atomic because the threads add to it side by side.
    std::atomic<int> failed{0};
    for (int index = 0; index < kWriters; ++index)
        threads.emplace_back([&, index] { failed += writer(index) ? 0 : 1; });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);

    CAddresses book((m_dir / "address.mdb").string());
    ASSERT_TRUE(book.OpenOrCreate());
    std::set<std::string> names;
    // Four writers with 50 adds each must fill the IDs 1 to 200 without a gap. The set then has to
    // hold 200 different names, or one entry would have replaced or repeated another, and the next
    // free ID must be 201.
    for (std::int32_t id = 1; id <= kWriters * kAdds; ++id) {
        ASSERT_TRUE(book.SeekID(id)) << id;
        names.insert(book.GetName());
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters * kAdds));
    EXPECT_EQ(book.GetNextFreeID(), kWriters * kAdds + 1);
}

// Removes the two display variables and also QT_QPA_PLATFORM, since a platform such as offscreen
// chosen for the tests would let Qt start without a display.
HostRun Unattended(HostTest& test, const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return test.Host(args, environment);
}

TEST(HostAddressRule, AcceptsPhoneNumbersForModemAndAddressesOrHostNamesForTcp) {
    struct Case {
        const char* address;
        const char* type;
        bool usable;
    };
    const Case cases[] = {
        {"555-0100", "Modem", true},
        {"+1 (555) 010-0100", "Modem", true},
        {"*70,555#", "Modem", true},
        {"-()", "Modem", false},
        {"555 CALL", "Modem", false},
        {"", "Modem", false},
        {"10.0.0.1", "TCP/IP", true},
        {"255.255.255.255", "TCP", true},
        {"256.0.0.1", "TCP/IP", false},
        {"10.0.0", "TCP/IP", false},
        {"10.0.0.01", "TCP/IP", false},
        {"host.example.com", "TCP/IP", true},
        {"a-b.c1", "TCP", true},
        {"-bad.example", "TCP/IP", false},
        {"double..dot", "TCP/IP", false},
        {"ann@uls.example.com", "TCP/IP", false},
        {"caf\xc3\xa9.example", "TCP/IP", false},
        {"ann@uls.example.com", "Modem", false},
        {"10.0.0.1", "ISDN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.type);
        EXPECT_EQ(IsUsableAddress(c.address, c.type), c.usable);
    }
}

TEST(HostJsonLine, EscapesEverythingJsonNeedsAndKeepsValidUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"quote \" and \\ slash", "\"quote \\\" and \\\\ slash\""},
        {"tab\tline\nreturn\r", "\"tab\\tline\\nreturn\\r\""},
        {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
        {"Z\xc3\xbcrich \xe2\x82\xac", "\"Z\xc3\xbcrich \xe2\x82\xac\""},
        {"bad \xff byte \xc3", "\"bad \\ufffd byte \\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonLine::Quote(c.text), c.json);
        // A second opinion from Qt's parser: the quoted text must also form valid JSON inside a
        // whole object.
        const auto parsed = QJsonDocument::fromJson(
            QByteArray::fromStdString(JsonLine().Text("k", c.text).Finish()));
        EXPECT_TRUE(parsed.isObject());
    }
    // Comparing the text itself also fixes the order of the fields, which follows the order of the
    // calls; a parsed QJsonObject would not show it.
    EXPECT_EQ(JsonLine()
                  .Text("event", "CallUser")
                  .Bool("SendAudio", true)
                  .Number("MaxBandwidth", -3)
                  .Finish(),
              "{\"event\":\"CallUser\",\"SendAudio\":true,\"MaxBandwidth\":-3}");
}

}  // namespace
