#include "AddressRule.h"
#include "HostFixture.h"
#include "JsonLine.h"
#include "store/CAddresses.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST_F(HostTest, CreatesTheControlOnlyThroughWhatTheRegistryHolds) {
    HostRun run = Host({"add-user", "Ann Smith", "10.0.0.1", "TCP/IP"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("\"VELMORA.VelmoraCtrl.1\" is not registered"))
        << run.err.toStdString();

    run = Host({"register"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["registered"].toString().toStdString(),
              std::filesystem::path(VELMORA_HOST_PATH).parent_path() / "velmora.so");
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
    EXPECT_TRUE(book.GetRecord().SendAudio);
    EXPECT_EQ(book.GetRecord().Bandwidth, "128");
    EXPECT_EQ(book.GetNextFreeID(), 2);
    CAddresses other((m_dir / "other.mdb").string());
    ASSERT_TRUE(other.OpenOrCreate());
    ASSERT_TRUE(other.SeekID(1));
    EXPECT_EQ(other.GetRecord().Name, "Bob Jones");

    run = Host({"unregister"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Host({"add-user", "Carol White", "10.0.0.3", "TCP/IP"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("not registered")) << run.err.toStdString();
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HostRun run = Host(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    ASSERT_EQ(Host({"register"}).exitCode, 0);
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
    const std::string damaged = "Velmora registry 1\n\n[CLSID]\n@=\"open\n";
    testing_support::TempDir other;
    other.WriteFile("registry.txt", damaged);
    std::filesystem::copy_file(other / "registry.txt", registry);

    HostRun run = Host({"register"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QString::fromStdString(registry.string() + ": registry: line 4: unterminated text")))
        << run.err.toStdString();
    EXPECT_EQ(other.ReadFile("registry.txt"), damaged);

    // A configuration folder below a plain file cannot be made.
    std::filesystem::remove(registry);
    other.WriteFile("plain", "");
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
        const auto parsed = QJsonDocument::fromJson(
            QByteArray::fromStdString(JsonLine().Text("k", c.text).Finish()));
        EXPECT_TRUE(parsed.isObject());
    }
    EXPECT_EQ(JsonLine()
                  .Text("event", "CallUser")
                  .Bool("SendAudio", true)
                  .Number("MaxBandwidth", -3)
                  .Finish(),
              "{\"event\":\"CallUser\",\"SendAudio\":true,\"MaxBandwidth\":-3}");
}

}  // namespace
