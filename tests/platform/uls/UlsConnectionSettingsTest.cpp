// Per-server connection settings from Uls.ini, the attribute mappings' filters and the bind's
// password file.
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsPasswordFile.h"
#include "platform/uls/UlsSchemaMapping.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using platform::uls::UlsConnectionSettings;
using platform::uls::UlsPasswordFile;
using platform::uls::UlsQuery;
using platform::uls::UlsSchemaMapping;
using testing_support::TempDir;

namespace {

using Tls = UlsConnectionSettings::Tls;
using Schema = UlsConnectionSettings::Schema;

}  // namespace

// The file has two layers: [Mirabold_Server] holds the defaults, and a section headed with a host
// and port replaces just the keys it sets. So ldap.corp.example:389 keeps ULS_TLS=require and the
// CA file from the defaults, while its own ULS_BASE_DN wins over o=uls.
TEST(UlsConnectionSettingsTest, TheServersSectionOverridesTheDefaultsKeyByKey) {
    TempDir dir;
    const auto ini = dir.WriteFile("Uls.ini",
                                   "[Mirabold_Server]\n"
                                   "ULS_TLS=require\n"
                                   "ULS_CA_FILE=/etc/corp-ca.pem\n"
                                   "ULS_BASE_DN=o=uls\n"
                                   "[Uls ldap.corp.example:389]\n"
                                   "ULS_SCHEMA=inetOrgPerson\n"
                                   "ULS_BASE_DN=dc=corp,dc=example\n"
                                   "ULS_BIND_DN=cn=reader,dc=corp,dc=example\n"
                                   "ULS_PASSWORD_FILE=/home/ann/.uls-password\n"
                                   "[Uls plain.example:1002]\n"
                                   "ULS_TLS=never\n");
    const auto corp = UlsConnectionSettings::Read("ldap.corp.example", 389, ini);
    EXPECT_EQ(corp.tls, Tls::Require);
    // Requiring TLS does not by itself mean LDAPS: on port 389 the flag stays false, and the same
    // host on 636 turns it on at the end of this test.
    EXPECT_FALSE(corp.ldaps);
    EXPECT_EQ(corp.caFile, "/etc/corp-ca.pem");
    EXPECT_EQ(corp.schema, Schema::InetOrgPerson);
    EXPECT_EQ(corp.baseDn, "dc=corp,dc=example");
    EXPECT_EQ(corp.bindDn, "cn=reader,dc=corp,dc=example");
    EXPECT_EQ(corp.passwordFile, "/home/ann/.uls-password");
    EXPECT_EQ(corp.problem, "");

    const auto plain = UlsConnectionSettings::Read("plain.example", 1002, ini);
    EXPECT_EQ(plain.tls, Tls::Never);
    // Neither section that applies to this server names a schema, so the built-in one remains; the
    // base still comes from [Mirabold_Server].
    EXPECT_EQ(plain.schema, Schema::Uls);
    EXPECT_EQ(plain.baseDn, "o=uls");
    // The section names one port: the same host on another one takes the defaults.
    EXPECT_EQ(UlsConnectionSettings::Read("plain.example", 1003, ini).tls, Tls::Require);
    // Port 636 is LDAPS, unless TLS is never used.
    EXPECT_TRUE(UlsConnectionSettings::Read("ldap.corp.example", 636, ini).ldaps);
}

// Nothing is written to the directory, so the path names a file that does not exist. Reading it
// must give the same settings as a default-constructed object with the server and port filled in.
TEST(UlsConnectionSettingsTest, WithoutSettingsTlsIsTriedAndTheBaseComesFromTheServer) {
    TempDir dir;
    const auto settings = UlsConnectionSettings::Read("uls.example", 389, dir / "Uls.ini");
    UlsConnectionSettings defaults;
    defaults.server = "uls.example";
    defaults.port = 389;
    EXPECT_EQ(settings, defaults);
    // The comparison above would still hold if a default changed, since both sides would change
    // together; these two checks pin the values themselves. An empty base leaves it to be found on
    // the server.
    EXPECT_EQ(settings.tls, Tls::Try);
    EXPECT_EQ(settings.baseDn, "");
}

// A bad value must show up in `problem`, because falling back in silence could leave a user who
// wrote ULS_TLS=yes with TLS that is merely tried. The third row has a valid value but half of a
// pair: a bind DN without its password file.
TEST(UlsConnectionSettingsTest, AMisspelledValueIsAProblemNotAWeakerDefault) {
    struct Case {
        const char* lines;
        const char* problem;
    };
    const Case cases[] = {
        {"ULS_TLS=yes\n", "Uls.ini: ULS_TLS must be never, try or require, not \"yes\""},
        {"ULS_SCHEMA=ldap\n", "Uls.ini: ULS_SCHEMA must be uls or inetorgperson, not \"ldap\""},
        {"ULS_BIND_DN=cn=x\n", "Uls.ini: ULS_BIND_DN needs ULS_PASSWORD_FILE"},
    };
    for (const Case& c : cases) {
        // A new directory for each row keeps one row's setting out of the next.
        TempDir dir;
        const auto ini = dir.WriteFile("Uls.ini", std::string("[Mirabold_Server]\n") + c.lines);
        // No section is named for server "a" on port 1, so the line under test is read from the
        // defaults.
        EXPECT_EQ(UlsConnectionSettings::Read("a", 1, ini).problem, c.problem) << c.lines;
    }
}

TEST(UlsSchemaMappingTest, FiltersCoverNameAndAddressWithEveryValueEscaped) {
    UlsQuery keyword;
    // Put into a filter as it is, this would close its own clause and add (objectClass=*), which
    // matches every entry. The kind is left at its default, a keyword.
    keyword.value = "*)(objectClass=*";
    UlsQuery email;
    email.kind = UlsQuery::Kind::Email;
    email.value = "a*@b";
    // The outer stars are the filter's own wildcards and stay bare; those from the keyword become
    // \2a, and its parentheses \29 and \28. An e-mail address gets no outer stars, as it is
    // matched whole.
    const std::string hostile = "*\\2a\\29\\28objectClass=\\2a*";
    struct Case {
        Schema schema;
        // A reference is enough even for the rows built from UlsQuery{}: brace initialization of
        // an aggregate makes such a temporary live as long as the array.
        const UlsQuery& query;
        std::string filter;
    };
    const Case cases[] = {
        {Schema::Uls, keyword,
         "(&(objectClass=ulsUser)(|(ulsName=" + hostile + ")(ulsEmail=" + hostile + ")))"},
        {Schema::Uls, email, "(&(objectClass=ulsUser)(ulsEmail=a\\2a@b))"},
        {Schema::Uls, UlsQuery{}, "(objectClass=ulsUser)"},
        {Schema::InetOrgPerson, keyword,
         "(&(objectClass=inetOrgPerson)(|(displayName=" + hostile + ")(cn=" + hostile +
             ")(mail=" + hostile + ")))"},
        {Schema::InetOrgPerson, email, "(&(objectClass=inetOrgPerson)(mail=a\\2a@b))"},
        {Schema::InetOrgPerson, UlsQuery{}, "(objectClass=inetOrgPerson)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UlsSchemaMapping::For(c.schema).Filter(c.query), c.filter);
    }
}

// Where every user carries their characters, a keyword of one ASCII character is also asked
// among them; nothing else changes.
TEST(UlsSchemaMappingTest, OneAsciiCharacterIsAskedAmongTheCharactersWhereTheyAreKept) {
    const auto keyword = [](std::string value) {
        UlsQuery query;
        query.value = std::move(value);
        return query;
    };
    // One ASCII character too, but of the e-mail kind, so it must not get the clause on
    // characters.
    UlsQuery email = keyword("@");
    email.kind = UlsQuery::Kind::Email;
    // Builds the keyword part of the expected filter for the Uls schema. The value goes in as
    // given, so a row with a special character passes it already escaped, as "\\2a" for "*".
    const auto any = [](const std::string& v) {
        return "(|(ulsName=*" + v + "*)(ulsEmail=*" + v + "*))";
    };
    struct Case {
        Schema schema;
        UlsQuery query;
        std::string filter;
    };
    // The rows mark the edges of the rule: "qu" is too long, \xC3\xA9 is one character but two
    // bytes outside ASCII, and \x7f is ASCII but a control character. The InetOrgPerson row shows
    // that its filter stays the same even with the flag set.
    const Case cases[] = {
        {Schema::Uls, keyword("q"), "(&(objectClass=ulsUser)(ulsCharacters=q)" + any("q") + ")"},
        {Schema::Uls, keyword("*"),
         "(&(objectClass=ulsUser)(ulsCharacters=\\2a)" + any("\\2a") + ")"},
        {Schema::Uls, keyword("qu"), "(&(objectClass=ulsUser)" + any("qu") + ")"},
        {Schema::Uls, keyword("\xC3\xA9"), "(&(objectClass=ulsUser)" + any("\xC3\xA9") + ")"},
        {Schema::Uls, keyword("\x7f"), "(&(objectClass=ulsUser)" + any("\x7f") + ")"},
        {Schema::Uls, keyword(""), "(objectClass=ulsUser)"},
        {Schema::Uls, email, "(&(objectClass=ulsUser)(ulsEmail=@))"},
        {Schema::InetOrgPerson, keyword("q"),
         "(&(objectClass=inetOrgPerson)(|(displayName=*q*)(cn=*q*)(mail=*q*)))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UlsSchemaMapping::For(c.schema).Filter(c.query, true), c.filter) << c.query.value;
    }
    // Without the second argument the clause is left out, so a directory not known to keep the
    // characters gets the plain keyword filter.
    EXPECT_EQ(UlsSchemaMapping::For(Schema::Uls).Filter(keyword("q")),
              "(&(objectClass=ulsUser)" + any("q") + ")");
}

TEST(UlsPasswordFileTest, OnlyAFileOfItsOwnerAloneGivesThePassword) {
    TempDir dir;
    const auto path = dir.WriteFile("password", "s3cret pass\nsecond line\n");
    std::string password;
    std::string problem;

    // The mode is set explicitly before each read, so the result does not hang on the umask or on
    // how the file was created.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(UlsPasswordFile::Read(path, password, problem));
    EXPECT_EQ(problem, "the password file " + path.string() +
                           " must be mode 0600 and owned by you (chmod 600 " + path.string() + ")");
    // A refused file must not leak its content to the caller through the output argument.
    EXPECT_EQ(password, "");

    chmod(path.c_str(), 0600);
    EXPECT_TRUE(UlsPasswordFile::Read(path, password, problem));
    // The password is the first line without its newline; the blank inside it is kept and the
    // second line ignored.
    EXPECT_EQ(password, "s3cret pass");

    EXPECT_FALSE(UlsPasswordFile::Read(dir.Path().string(), password, problem));
    EXPECT_EQ(problem, "the password file " + dir.Path().string() + " is not a regular file");

    // The mode and owner of this FIFO are right, so its type alone is the reason to refuse it.
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so the
    // read must return without waiting for one.
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(UlsPasswordFile::Read(fifo, password, problem));
    EXPECT_EQ(problem, "the password file " + fifo.string() + " is not a regular file");

    // Just the start of the message is compared, which leaves the wording after the path free.
    EXPECT_FALSE(UlsPasswordFile::Read((dir / "missing").string(), password, problem));
    EXPECT_NE(problem.find("cannot read the password file " + (dir / "missing").string()),
              std::string::npos);
}
