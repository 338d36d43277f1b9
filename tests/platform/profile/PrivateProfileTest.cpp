/*
 * Checks reading and writing single values of INI files, using real files in temporary folders.
 * Tables of small files fix the parsing rules and the exact bytes a write leaves, and the written
 * values are read back through the same Read helper. Further tests cover refused input, leftovers
 * of killed writers, special files, permissions and the configuration folder. Two tests start
 * writers in child processes and then look for every key, because a write rewrites the file around
 * one key and would drop another's work without a lock.
 */
#include "platform/profile/PrivateProfile.h"

#include "support/ChildProcesses.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

// One lookup and its result. The size counts characters including the terminating one, as in the
// Windows call, so at most size - 1 characters come back.
struct ReadCase {
    const char* title;
    std::string file;  // empty: no file at all
    const char* section;
    const char* key;
    std::size_t size;
    std::string expected;
};

// The value starts as "stale", so a call that leaves its output untouched shows up even where an
// empty result is expected. The default is "dflt" throughout, which makes a failed lookup easy to
// tell from a found value.
std::string Read(const std::filesystem::path& file, const char* section, const char* key,
                 std::size_t size, std::size_t* count = nullptr) {
    std::string value = "stale";
    const std::size_t copied =
        platform::GetPrivateProfileString(section, key, "dflt", value, size, file);
    if (count != nullptr) *count = copied;
    return value;
}

TEST(PrivateProfileTest, ReadsValuesAsWindowsDoes) {
    // One mebibyte on a single line, used both as a value to be cut to 511 characters and as junk
    // that must be skipped.
    const std::string longLine(1 << 20, 'x');
    // Cutting goes by characters: with size 3 the value of three two-byte letters keeps two
    // letters, which are four bytes. Strings holding a NUL are built with an explicit length,
    // since the literal alone would end at the NUL. The Windows-1252 byte E9 is no valid UTF-8
    // there and comes back as the two bytes C3 A9.
    const std::vector<ReadCase> cases = {
        {"absent file", "", "s", "k", 512, "dflt"},
        {"absent section", "[t]\nk=v\n", "s", "k", 512, "dflt"},
        {"absent key", "[s]\nj=v\n", "s", "k", 512, "dflt"},
        {"key of another section", "[s]\n[t]\nk=v\n", "s", "k", 512, "dflt"},
        {"names ignore case", "[SeCtIoN]\nKeY=v\n", "section", "kEy", 512, "v"},
        {"blanks around everything", "  [ s ]  \n \t k \t=  v  w \t\n", "s", "k", 512, "v  w"},
        {"present but empty", "[s]\nk=\n", "s", "k", 512, ""},
        {"double quotes stripped", "[s]\nk= \"  v \" \n", "s", "k", 512, "  v "},
        {"lone quote kept", "[s]\nk=\"\n", "s", "k", 512, "\""},
        {"single quotes kept", "[s]\nk='v'\n", "s", "k", 512, "'v'"},
        {"cut to size - 1", "[s]\nk=abcdef\n", "s", "k", 4, "abc"},
        {"default cut too", "", "s", "k", 3, "df"},
        {"size 1 gives nothing", "[s]\nk=abc\n", "s", "k", 1, ""},
        {"size 0 gives nothing", "[s]\nk=abc\n", "s", "k", 0, ""},
        {"characters, not bytes", "[s]\nk=\xC3\xA4\xC3\xB6\xC3\xBC\n", "s", "k", 3,
         "\xC3\xA4\xC3\xB6"},
        {"first of two keys", "[s]\nk=1\nk=2\n", "s", "k", 512, "1"},
        {"second section of the name", "[s]\na=1\n[t]\n[S]\nk=2\n", "s", "k", 512, "2"},
        {"comment is no key", "[s]\n;k=1\n", "s", "k", 512, "dflt"},
        {"lines without = skipped", "[s]\nk\nnothing here\nk=v\n", "s", "k", 512, "v"},
        {"CRLF line ends", "[s]\r\nk=v\r\n", "s", "k", 512, "v"},
        {"no trailing newline", "[s]\nk=v", "s", "k", 512, "v"},
        {"NUL ends the value", std::string("[s]\nk=ab\0cd\n", 12), "s", "k", 512, "ab"},
        {"NUL elsewhere", std::string("[s]\n\0\0junk\n\0=x\nk=v\n", 19), "s", "k", 512, "v"},
        {"binary garbage before", "\xFF\xFE\x01\x02[[[===\n\x80\x81\n[s]\nk=v\n", "s", "k", 512,
         "v"},
        {"Windows-1252 value", "[s]\nk=caf\xE9\n", "s", "k", 512, "caf\xC3\xA9"},
        {"1 MB value cut", "[s]\nk=" + longLine + "\n", "s", "k", 512, std::string(511, 'x')},
        {"1 MB line before", longLine + "\n[s]\nk=v\n", "s", "k", 512, "v"},
        {"section without ]", "[s\nk=v\n", "s", "k", 512, "v"},
        {"byte-order mark before the first section", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", 512, "v"},
        {"last line ends in a bare CR", "[s]\r\nk=v\r", "s", "k", 512, "v"},
        {"CR line ends", "[t]\rk=t\r[s]\rk=v\rj=w\r", "s", "k", 512, "v"},
        {"byte-order mark and CR line ends", "\xEF\xBB\xBF[s]\rk=v", "s", "k", 512, "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        // An empty text stands for an absent file, so a file that exists with no bytes cannot be
        // expressed in this table.
        if (!c.file.empty()) dir.WriteFile("a.ini", c.file);
        std::size_t count = 0;
        EXPECT_EQ(Read(dir / "a.ini", c.section, c.key, c.size, &count), c.expected);
        // The count is in characters: every byte that does not continue a UTF-8 sequence.
        std::size_t characters = 0;
        // Masking with 0xC0 keeps the top two bits, and continuation bytes have 10 there. For
        // "caf\xC3\xA9" the five bytes give a count of 4. The mask also makes the test independent
        // of whether char is signed.
        for (const char byte : c.expected) characters += (byte & 0xC0) != 0x80;
        EXPECT_EQ(count, characters);
    }
}

// The file before and after one write. Both are compared as raw bytes, so line ends, blanks and
// byte-order marks count.
struct WriteCase {
    const char* title;
    std::string before;  // empty: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(PrivateProfileTest, WritesOneKeyAndKeepsEverythingElse) {
    // A replaced line keeps its text up to and including "=", and what follows is rewritten: "  k
    // = old " becomes "  k =new". A new key goes after the last line of its section that is not
    // blank, so the blank line before the next section stays where it was. New lines take the
    // file's own line end. The garbage case counts 18 bytes, one short of the literal's last
    // newline, so it also has an open last line to be ended.
    const std::vector<WriteCase> cases = {
        {"creates the file", "", "s", "k", "v", "[s]\nk=v\n"},
        {"replaces in place", "; note\n[a]\nk=1\n[s]\n  k = old \nz=2\n", "s", "k", "new",
         "; note\n[a]\nk=1\n[s]\n  k =new\nz=2\n"},
        {"names ignore case", "[S]\nK=old\n", "s", "k", "new", "[S]\nK=new\n"},
        {"empty value", "[s]\nk=old\n", "s", "k", "", "[s]\nk=\n"},
        {"adds at the end of its section", "[s]\na=1\n\n[t]\nb=2\n", "s", "k", "v",
         "[s]\na=1\nk=v\n\n[t]\nb=2\n"},
        {"adds after the header of an empty section", "[s]\n[t]\nb=2\n", "s", "k", "v",
         "[s]\nk=v\n[t]\nb=2\n"},
        {"appends a missing section", "[t]\nb=2\n", "s", "k", "v", "[t]\nb=2\n\n[s]\nk=v\n"},
        {"keeps CRLF", "[s]\r\na=1\r\n", "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
        {"ends an open last line", "[s]\na=1", "s", "k", "v", "[s]\na=1\nk=v\n"},
        {"section after an open last line", "x=1", "s", "k", "v", "x=1\n\n[s]\nk=v\n"},
        {"keeps a byte-order mark", "\xEF\xBB\xBF[Mirabold_Server]\r\nk=old\r\n", "mirabold_server",
         "k", "new", "\xEF\xBB\xBF[Mirabold_Server]\r\nk=new\r\n"},
        {"adds to the first section after a byte-order mark", "\xEF\xBB\xBF[s]\na=1\n", "s", "k",
         "v", "\xEF\xBB\xBF[s]\na=1\nk=v\n"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", "s", "k", "v", "\xEF\xBB\xBF[s]\nk=v\n"},
        {"keeps CR line ends", "[s]\ra=1\r", "s", "k", "v", "[s]\ra=1\rk=v\r"},
        {"replaces in a file of CR line ends", "[s]\rk=1\rz=2", "s", "k", "v", "[s]\rk=v\rz=2"},
        {"completes a bare CR at the end", "[s]\r\na=1\r", "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
        {"section after a bare CR at the end", "[t]\r\na=1\r", "s", "k", "v",
         "[t]\r\na=1\r\n\r\n[s]\r\nk=v\r\n"},
        {"keeps garbage byte for byte", std::string("\x01\xFF\0zz\n[s]\nnoequals\n", 18), "s", "k",
         "v", std::string("\x01\xFF\0zz\n[s]\nnoequals\nk=v\n", 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        if (!c.before.empty()) dir.WriteFile("a.ini", c.before);
        EXPECT_TRUE(platform::WritePrivateProfileString(c.section, c.key, c.value, dir / "a.ini"));
        EXPECT_EQ(dir.ReadFile("a.ini"), c.after);
        // Reading back shows that the writer and the reader agree on the section and key, beyond
        // the bytes being as expected.
        EXPECT_EQ(Read(dir / "a.ini", c.section, c.key, 512), c.value);
    }
}

TEST(PrivateProfileTest, RefusesWritesThatWouldAddLinesOrCannotBeMade) {
    struct Refused {
        const char* title;
        // These are std::string rather than char pointers so that the value with a NUL reaches the
        // call at its full length of 3.
        std::string section, key, value;
    };
    // A line break would let a value start lines of its own, here a whole section "evil". A "=" in
    // a key or a "]" in a section would end the name early, so a later read could not find the key
    // under the name that was written.
    const std::vector<Refused> cases = {
        {"line break in value", "s", "k", "v\n[evil]\nx=1"},
        {"carriage return in value", "s", "k", "v\rx"},
        {"NUL in value", "s", "k", std::string("v\0x", 3)},
        {"line break in key", "s", "k\nx", "v"},
        {"= in key", "s", "k=x", "v"},
        {"] in section", "s]x", "k", "v"},
    };
    const std::string before = "[s]\nk=old\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        dir.WriteFile("a.ini", before);
        EXPECT_FALSE(platform::WritePrivateProfileString(c.section, c.key, c.value, dir / "a.ini"));
        // A refusal leaves the old file byte for byte, not merely its old value.
        EXPECT_EQ(dir.ReadFile("a.ini"), before);
    }

    TempDir dir;
    // A folder in the file's place makes the write fail, and the folder must neither be removed
    // nor replaced.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(platform::WritePrivateProfileString("s", "k", "v", dir / "folder.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
}

TEST(PrivateProfileTest, WriterRemovesTemporariesThatAKilledWriterLeft) {
    TempDir dir;
    dir.WriteFile("a.ini", "[s]\nk=1\n");
    // Names as a writer killed before its rename leaves them, and names that are no such thing.
    const std::vector<std::string> stale = {".a.ini.Xy12Zw", ".a.ini.000000"};
    // A leftover is recognised by a leading dot, the file's own name, a dot and six characters.
    // ".a.ini.short" has five characters at the end, ".b.ini.Xy12Zw" belongs to another file and
    // may be in use by its writer, and the last name has no leading dot.
    const std::vector<std::string> kept = {".a.ini.short", ".b.ini.Xy12Zw", "a.ini.lock.Xy12Zw"};
    for (const auto& name : stale) dir.WriteFile(name, "[s]\nk=half");
    for (const auto& name : kept) dir.WriteFile(name, "other");

    EXPECT_TRUE(platform::WritePrivateProfileString("s", "k", "2", dir / "a.ini"));
    // The leftovers held "k=half". The write removes them without taking anything from them, and
    // the key in the real file goes from 1 to 2.
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(dir.ReadFile(name), "other") << name;
    EXPECT_EQ(dir.ReadFile("a.ini"), "[s]\nk=2\n");
}

TEST(PrivateProfileTest, NameWithoutDirectoryLivesInConfigurationFolderCreatedOnFirstWrite) {
    TempDir dir;
    // Neither this folder nor its parent "config" exists yet, so the first write has to create two
    // levels.
    const auto folder = dir / "config" / "velmora";
    ::setenv("VELMORA_CONFIG_DIR", folder.c_str(), 1);
    EXPECT_EQ(Read("Uls.ini", "s", "k", 512), "dflt");
    // Reading a setting must not create the folder as a side effect; only the write below may.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(platform::WritePrivateProfileString("s", "k", "v", "Uls.ini"));
    EXPECT_EQ(dir.ReadFile("config/velmora/Uls.ini"), "[s]\nk=v\n");
    EXPECT_EQ(Read("Uls.ini", "S", "K", 512), "v");
    ::unsetenv("VELMORA_CONFIG_DIR");
}

// Four processes write 40 keys each into one file, 160 in all, spread over three sections so that
// insertions fall in the middle of the file as well as at its end. If two writers read the same
// old contents, the later one would drop the other's key.
TEST(PrivateProfileTest, ConcurrentWritersInOtherProcessesLoseNoKey) {
    TempDir dir;
    const auto file = dir / "shared.ini";
    constexpr int kProcesses = 4;
    constexpr int kKeys = 40;
    // A fatal failure inside a helper only returns from that helper, so this macro is needed to
    // stop the test before it looks for keys that were never written.
    ASSERT_NO_FATAL_FAILURE(testing_support::RunInChildProcesses(kProcesses, [&](int p) {
        bool ok = true;
        for (int k = 0; k < kKeys; ++k) {
            const std::string section = "s" + std::to_string(k % 3);
            const std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
            // The write stands before "&& ok" so that it still runs after an earlier failure. With
            // the operands swapped, one failure would skip the rest.
            ok = platform::WritePrivateProfileString(section, key, key, file) && ok;
        }
        return ok;
    }));
    for (int p = 0; p < kProcesses; ++p) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
            // The value equals the key, so a value stored under the wrong key is noticed too. For
            // example p0k5 is looked up in section s2, as 5 % 3 is 2.
            EXPECT_EQ(Read(file, ("s" + std::to_string(k % 3)).c_str(), key.c_str(), 512), key);
        }
    }
}

}  // namespace

// What other programs may leave in a settings file's place is never waited on, read without
// bound or written.
TEST(PrivateProfileTest, SpecialFilesGiveTheDefaultAndAreLeftAlone) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.ini");
    dir.WriteFile("huge.ini", "[s]\nk=v\n");
    // Growing the file to one byte over 16 MiB leaves the valid "k=v" at its start. The default
    // must still be returned, which shows that an oversized file is refused whole and not read up
    // to the bound.
    std::filesystem::resize_file(dir / "huge.ini", 16 * 1024 * 1024 + 1);
    for (const char* name : {"fifo.ini", "zero.ini", "huge.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Read(dir / name, "s", "k", 512), "dflt");
        EXPECT_FALSE(platform::WritePrivateProfileString("s", "k", "v", dir / name));
    }
    // A writer that renamed its new file over these names would have turned them into regular
    // files.
    EXPECT_EQ(std::filesystem::status(dir / "fifo.ini").type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "zero.ini"));
}

TEST(PrivateProfileTest, MakesItsFolderAndFilePrivateWhateverTheUmaskAndNoLockFile) {
    TempDir dir;
    const auto folder = dir / "config" / "velmora";
    // With a umask of 0 nothing is masked out, so the modes below come from the code itself and
    // not from the user's settings. The old umask returns before any assertion can end the test.
    const mode_t previous = ::umask(0);
    const bool written = platform::WritePrivateProfileString("s", "k", "v", folder / "Uls.ini");
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // The parent created on the way has to be private as well, not only the last folder.
    ASSERT_EQ(::stat((dir / "config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((folder / "Uls.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The folder holds the settings file and nothing else, so a finished write leaves neither a
    // lock file nor a temporary behind.
    EXPECT_EQ(names, std::vector<std::string>{"Uls.ini"});

    // An old lock file's name holding a planted link: nothing is made at its target.
    std::filesystem::create_symlink(dir / "planted", folder / "Uls.ini.lock");
    EXPECT_TRUE(platform::WritePrivateProfileString("s", "k", "w", folder / "Uls.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "planted"));
    EXPECT_EQ(Read(folder / "Uls.ini", "s", "k", 512), "w");
}

// The lock is held on the file itself, so writers running as different users, who share no
// configuration folder, still never lose each other's keys.
TEST(PrivateProfileTest, WritersOfTwoUsersLoseNoKey) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a writer as another user";
    TempDir dir;
    using std::filesystem::perms;
    // Others may pass through the temporary folder but not list it, which is enough for the second
    // user to reach "shared" by its path.
    std::filesystem::permissions(dir.Path(), perms::owner_all | perms::others_exec);
    std::filesystem::create_directory(dir / "shared");
    // Both users need write permission on the folder itself, since a new file is made there and
    // renamed into place.
    std::filesystem::permissions(dir / "shared", perms::all);
    const auto file = dir / "shared" / "shared.ini";
    // The file exists before the writers start, with read and write permission for both, so
    // neither child depends on how the other would have created it.
    dir.WriteFile("shared/shared.ini", "");
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read |
                                           perms::group_write | perms::others_read |
                                           perms::others_write);
    constexpr int kKeys = 40;
    ASSERT_NO_FATAL_FAILURE(testing_support::RunInChildProcesses(2, [&](int p) {
        // The group has to change first: after setuid the process is no longer root and may not
        // change it. Returning false reports a child that could not switch, instead of quietly
        // testing one user against itself.
        if (p == 1 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
        bool ok = true;
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "u" + std::to_string(p) + "k" + std::to_string(k);
            ok = platform::WritePrivateProfileString("s", key, key, file) && ok;
        }
        return ok;
    }));
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "u" + std::to_string(p) + "k" + std::to_string(k);
            EXPECT_EQ(Read(file, "s", key.c_str(), 512), key);
        }
    }
}
