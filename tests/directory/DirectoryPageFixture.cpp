/*
 * Gives the directory page tests a real directory server and a settings folder of their own. The
 * users are turned into LDIF text, written to a file in the server's folder and loaded as it
 * starts; that one server is shared by the tests of a suite through g_directory. Each test then
 * points the configuration variable at its own folder before the base fixture is set up, and takes
 * its windows down before the variable is set back.
 */
#include "DirectoryPageFixture.h"

#include <QByteArray>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace testing_support {
namespace {

std::unique_ptr<ScratchDirectory> g_directory;

// Writes one attribute line; the double colon is LDIF's mark for a Base64 value.
void Attribute(std::ostringstream& ldif, const char* name, const std::string& value) {
    // An empty value is left out, so the user has no such attribute at all. This is how users
    // without a name or an IP address come about.
    if (value.empty()) return;
    // Base64 keeps every byte as it is.
    ldif << name << ":: " << QByteArray::fromStdString(value).toBase64().toStdString() << '\n';
}

}  // namespace

std::string Ldif(const std::vector<DirectoryUser>& users) {
    std::ostringstream ldif;
    ldif << "dn: o=uls\nobjectClass: organization\no: uls\n";
    for (std::size_t i = 0; i < users.size(); ++i) {
        const DirectoryUser& user = users[i];
        // The ID comes from the position in the list, so users without a name still get entries of
        // their own.
        ldif << "\ndn: ulsId=t" << i << ",o=uls\nobjectClass: ulsUser\nulsId: t" << i << '\n';
        Attribute(ldif, "ulsName", user.name);
        Attribute(ldif, "ulsCity", user.city);
        Attribute(ldif, "ulsState", user.state);
        Attribute(ldif, "ulsCountry", user.country);
        Attribute(ldif, "ulsEmail", user.email);
        Attribute(ldif, "ulsIpAddress", user.ipAddress);
        Attribute(ldif, "ulsComments", user.comments);
        Attribute(ldif, "ulsStatus", user.status);
    }
    return ldif.str();
}

void StartDirectory(ScratchDirectory& directory, const std::vector<DirectoryUser>& users) {
    const auto ldif = directory.Folder() / "users.ldif";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the server reads it.
    std::ofstream(ldif, std::ios::binary) << Ldif(users);
    ASSERT_TRUE(directory.Start(ldif.string())) << "the directory did not start";
}

std::vector<DirectoryUser> DirectoryPageUsers() {
    std::vector<DirectoryUser> users;
    for (int i = 1; i <= 55; ++i) {
        char name[32];
        // The leading zero makes text order and number order agree: 02 sorts before 10.
        std::snprintf(name, sizeof name, "Page User %02d", i);
        char email[32];
        std::snprintf(email, sizeof email, "p%02d@page.example", i);
        users.push_back(
            {name, "Lyon", "", "France", email, "10.9.0." + std::to_string(i), "", "s=a"});
    }
    // Names in mixed case, two users without a name.
    for (const char* name : {"delta", "Alpha", "", "charlie", "", "Bravo"}) {
        // The list's size keeps the two nameless users apart: they become nobody57 and nobody59.
        const std::string local = *name != '\0' ? name : "nobody" + std::to_string(users.size());
        users.push_back(
            {name, "Oslo", "", "Norway", local + "@sort.example", "10.8.0.1", "", "s=a"});
    }
    users.push_back({"Busy One", "", "", "", "one@busy.example", "10.7.0.1", "", "v=1 s=b"});
    users.push_back({"Busy Caps", "", "", "", "caps@busy.example", "10.7.0.2", "", "S=B"});
    users.push_back({"Idle Ida", "", "", "", "ida@busy.example", "10.7.0.3", "", "s=a"});
    users.push_back({"Wide Comment", "", "", "", "w@wide.example", "10.6.0.1",
                     "A comment far wider than the column it is shown in, so the column grows",
                     "s=a"});
    // The lookup tests call this user and check the name and address given here, so a change has
    // to be made in both places.
    users.push_back({"Ann", "Austin", "TX", "USA", "ann@call.example", "10.1.2.3", "Hi", "s=a"});
    users.push_back({"Nemo Noaddress", "", "", "", "nemo@call.example", "", "", "s=a"});
    users.push_back(
        {"An Overly Long Directory Name That The Address B\xc3\xb6\xc3\xb6\xc3\xb6k Cannot Hold",
         "", "", "", "long@call.example", "10.1.2.4", "", "s=a"});
    users.push_back({"Mail Too Long", "", "", "",
                     "a.directory.user.with.a.very.long.address@call.example", "10.1.2.5", "",
                     "s=a"});
    return users;
}

void DirectoryPageTest::SetUpTestSuite() {
    g_directory = std::make_unique<ScratchDirectory>();
    StartDirectory(*g_directory, DirectoryPageUsers());
}

void DirectoryPageTest::TearDownTestSuite() { g_directory.reset(); }

ScratchDirectory& DirectoryPageTest::Directory() { return *g_directory; }

void DirectoryPageTest::SetUp() {
    ASSERT_TRUE(g_directory && g_directory->Port() != 0) << "the directory did not start";
    // getenv gives null for an unset variable, which must not be assigned to a string.
    if (const char* previous = std::getenv("VELMORA_CONFIG_DIR")) m_previousConfig = previous;
    // Each test starts with settings of its own.
    ::setenv("VELMORA_CONFIG_DIR", (folder / "config").c_str(), 1);
    AddressBookTest::SetUp();
}

void DirectoryPageTest::TearDown() {
    // Windows and connections go before the settings folder is given back.
    sheet.reset();
    ::setenv("VELMORA_CONFIG_DIR", m_previousConfig.c_str(), 1);
}

void DirectoryPageTest::WriteServers(const std::vector<std::pair<std::string, int>>& servers) {
    std::string bytes;
    for (const auto& [name, port] : servers)
        bytes += UlsDatRecord(name, static_cast<std::uint16_t>(port));
    folder.WriteFile("uls.dat", bytes);
}

bool DirectoryPageTest::WaitFor(const std::function<bool()>& done, int milliseconds) {
    return QTest::qWaitFor(done, milliseconds);
}

void DirectoryPageTest::Settle(int milliseconds) { QTest::qWait(milliseconds); }

}  // namespace testing_support
