/*
 * Checks the registry at three levels: the in-memory RegistryTree with its text form, the Registry
 * that keeps a tree in a file, and the functions that enter and remove OLE classes and type
 * libraries. A tree is turned into text by Serialize and read back by Parse, which refuses faulty
 * text, or by Salvage, which keeps what it can and lists the rest. Registry.Update reads the file,
 * lets a callback change the tree and writes it back, so most file tests run an update and then
 * read again. Refusals arrive as RegistryError, and the tests compare its text because users act
 * on it.
 */
#include "platform/registry/OleRegistration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryError.h"
#include "support/ChildProcesses.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Registry;
using platform::RegistryError;
using platform::RegistryTree;

TEST(RegistryTree, KeepsValuesThroughItsFileFormIgnoringCaseOfNames) {
    RegistryTree tree;
    tree.SetValue("CLSID\\{ABC}", "", "Velmora Control");
    tree.SetValue("CLSID\\{ABC}\\InprocServer32", "ThreadingModel", "Apartment");
    // The name holds the two characters that the file form must escape within quotes, and the
    // value adds a line break, a tab, a control character and letters outside ASCII.
    tree.SetValue("Odd", "quote\"back\\slash", std::string("line\nbreak\ttab\x01 ünï"));
    tree.SetValue("Odd", "number", std::uint32_t{0x20591});
    // Neither key has a value, so the file must still record the child, and reading it must bring
    // back the parent.
    tree.CreateKey("Empty\\Child");

    const RegistryTree read = RegistryTree::Parse(tree.Serialize());
    EXPECT_EQ(read, tree);
    EXPECT_EQ(read.GetString("clsid\\{abc}"), "Velmora Control");
    EXPECT_EQ(read.GetString("CLSID\\{ABC}\\INPROCSERVER32", "threadingmodel"), "Apartment");
    EXPECT_EQ(read.GetString("Odd", "QUOTE\"BACK\\SLASH"), "line\nbreak\ttab\x01 ünï");
    EXPECT_EQ(read.GetValue("Odd", "Number"), platform::RegistryValue(std::uint32_t{0x20591}));
    // A number is not turned into text: GetString finds nothing for a dword, although GetValue
    // returns it.
    EXPECT_FALSE(read.GetString("Odd", "number"));
    EXPECT_TRUE(read.KeyExists("Empty"));
    EXPECT_EQ(read.SubKeys("CLSID\\{ABC}"), std::vector<std::string>{"InprocServer32"});
}

TEST(RegistryTree, DeletesAKeyWithItsSubkeysOnly) {
    RegistryTree tree;
    tree.SetValue("A\\B\\C", "", "1");
    tree.SetValue("A\\B", "x", "2");
    // "A\BB" begins with the same letters as "A\B" but is a sibling. Deleting by bare prefix would
    // take it along, so the match has to end at a separator.
    tree.SetValue("A\\BB", "", "3");
    tree.SetValue("A", "", "4");
    EXPECT_TRUE(tree.DeleteKey("a\\b"));
    EXPECT_FALSE(tree.KeyExists("A\\B"));
    EXPECT_FALSE(tree.KeyExists("A\\B\\C"));
    EXPECT_EQ(tree.GetString("A\\BB"), "3");
    EXPECT_EQ(tree.GetString("A"), "4");
    // Deleting a key that is already gone returns false and does not throw.
    EXPECT_FALSE(tree.DeleteKey("A\\B"));
}

TEST(RegistryTree, KeysThatFoldAlikeKeepTheirFirstSpellingThroughTheFile) {
    struct Case {
        // Two spellings of one key. The first one used is the one that must be kept.
        std::string first, second;
    };
    // Folding can change the length, so comparing byte by byte or letter by letter is not enough:
    // sharp s equals "SS", and the single letter U+01F0 equals J followed by a combining caron.
    // The literal of the second case is split because the "e" would otherwise be read as another
    // hex digit of \x9F.
    const Case cases[] = {
        {"Foo", "FOO"},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE"},
        // Windows-1252 bytes fold as the characters they stand for, one byte to two.
        {"\xC4pfel", "\xC3\xA4PFEL"},
        {"\xC7\xB0ump", "J\xCC\x8CUMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        RegistryTree tree;
        tree.SetValue(c.first + "\\One", "", "1");
        tree.SetValue(c.second + "\\Two", "", "2");
        // Creating a key that exists under another spelling must change neither its spelling nor
        // its subkeys.
        tree.CreateKey(c.second);
        const RegistryTree read = RegistryTree::Parse(tree.Serialize());
        EXPECT_EQ(read, tree);
        // The tree in memory and the one read back have to answer alike. as_const gives both
        // pointers the same type, which the braced list needs.
        for (const RegistryTree* t : {&std::as_const(tree), &read}) {
            EXPECT_EQ(t->SubKeys(c.second), (std::vector<std::string>{"One", "Two"}));
            EXPECT_EQ(t->GetString(c.first + "\\two"), "2");
        }
        // "Two" was set through the second spelling, yet its line in the file carries the first
        // one.
        EXPECT_NE(tree.Serialize().find("[" + c.first + "\\Two]"), std::string::npos)
            << tree.Serialize();
    }
}

TEST(RegistryTree, WritesEachKeyOnceSoADeepPathStaysSmall) {
    std::string path = "Deep";
    // The path gets exactly as many levels as allowed. With the limit of 512 it is "Deep" and 511
    // times "\Level", 4 + 511 * 6 = 3070 characters.
    for (std::size_t level = 1; level < RegistryTree::kMaxDepth; ++level) path += "\\Level";
    RegistryTree tree;
    tree.SetValue(path, "", "leaf");
    tree.SetValue("Deep", "", "top");
    const std::string text = tree.Serialize();
    // Only "Deep", which has a value, and the leaf need lines of their own, so the text stays
    // below 2 * 3070 + 100 = 6240 bytes. Writing a line for every ancestor would take about
    // 787,000 bytes and grow with the square of the depth.
    EXPECT_LT(text.size(), 2 * path.size() + 100);
    const RegistryTree read = RegistryTree::Parse(text);
    EXPECT_EQ(read, tree);
    EXPECT_EQ(read.GetString(path), "leaf");
    // Cutting six characters removes one "\Level". This parent has no line in the file and exists
    // because its child does.
    EXPECT_TRUE(read.KeyExists(path.substr(0, path.size() - 6)));

    // The limits hold when a tree is changed as well as when it is parsed; otherwise a tree could
    // be saved that cannot be read again. A name of 255 characters is the longest accepted, and
    // 256 is one too many.
    EXPECT_THROW(tree.CreateKey(path + "\\OneTooMany"), RegistryError);
    EXPECT_THROW(tree.SetValue(std::string(256, 'k'), "", "x"), RegistryError);
    tree.CreateKey(std::string(255, 'k'));
    EXPECT_THROW(tree.SetValue("K", "", std::string(RegistryTree::kMaxValueBytes + 1, 'v')),
                 RegistryError);
}

TEST(RegistryTree, RefusesMalformedTextNamingTheLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    std::string tooDeep = "Velmora registry 1\n\n[A";
    for (int level = 0; level < 2000; ++level) tooDeep += "\\A";
    tooDeep += "]\n";
    // With the quotes and "@=" around it, this text makes a line just over the limit. It is also
    // over the limit for values, and the expected message shows that the length of the line is
    // checked first.
    const std::string longLine(RegistryTree::kMaxLineBytes, 'x');
    const Case cases[] = {
        {tooDeep, "line 3: registry: key path deeper than 512 levels"},
        {"Velmora registry 1\n[" + std::string(256, 'k') + "]\n",
         "line 2: registry: key name longer than 255 characters"},
        {"Velmora registry 1\n[A]\n@=\"" + longLine + "\"\n", "line 3: line longer than 1 MiB"},
        {"Velmora registry 1\n[A]\n@=\"" + std::string(RegistryTree::kMaxValueBytes + 1, 'x') +
             "\"\n",
         "line 3: registry: value larger than 128 KiB"},
        {"Velmora registry 1\n" + std::string(RegistryTree::kMaxFileBytes, '\n'),
         "file larger than 16 MiB"},
        {"Velmora registry 1\n[A]\n[A\\B]\n[a\\b]\n", "line 4: key given twice"},
        {"", "empty file"},
        {"REGEDIT4\n", "not a Velmora registry"},
        {"Velmora registry 2\n", "unsupported registry version"},
        {"Velmora registry 1\n@=\"x\"\n", "line 2: value before any key"},
        {"Velmora registry 1\n[A\n", "line 2: key line without ']'"},
        {"Velmora registry 1\n[A\\\\B]\n", "line 2: registry: empty component"},
        {"Velmora registry 1\n[A]\n@=\"open\n", "line 3: unterminated text"},
        {"Velmora registry 1\n[A]\n@=\"a\\qb\"\n", "line 3: unknown escape"},
        {"Velmora registry 1\n[A]\n@=\"a\\x4\"\n", "line 3: bad \\x escape"},
        {"Velmora registry 1\n[A]\n\"n\"=dword:12\n", "line 3: bad dword value"},
        {"Velmora registry 1\n[A]\n\"n\"=dword:0000001G\n", "line 3: bad dword value"},
        {"Velmora registry 1\n[A]\n@=\"a\" junk\n", "line 3: unexpected text"},
        {"Velmora registry 1\n[A]\n\"n\"\n", "line 3: expected '='"},
        {"Velmora registry 1\n[A]\n@=\"1\"\n@=\"2\"\n", "line 4: value given twice"},
        {"Velmora registry 1\n[A]\n[a]\n", "line 3: key given twice"},
    };
    for (const auto& c : cases) {
        // Some texts run to megabytes, so only the first 80 characters go into the trace.
        SCOPED_TRACE(c.text.substr(0, 80));
        try {
            RegistryTree::Parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const RegistryError& error) {
            // The message is searched for and not compared whole, since the error puts its own
            // words around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(RegistryTree, ReadsByteOrderMarksAndEveryLineEnd) {
    // The expected tree is built by calls and not by parsing, so a mistake in the parser cannot be
    // on both sides of the comparison.
    RegistryTree expected;
    expected.SetValue("CLSID\\{A}", "", "Velmora");
    expected.SetValue("CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment");
    const std::string lines[] = {"Velmora registry 1",
                                 "",
                                 "[CLSID\\{A}]",
                                 "@=\"Velmora\"",
                                 "[CLSID\\{A}\\InprocServer32]",
                                 "\"ThreadingModel\"=\"Apartment\""};
    // Two beginnings and three line ends give six texts, and each is parsed twice, with and
    // without its last line end. A byte-order mark that was not skipped would spoil the header
    // line, and a "\r\n" taken as two ends would only add blank lines.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::to_string(bom.size()) + " " + std::to_string(end.size()));
            std::string text = bom;
            for (const std::string& line : lines) text += line + end;
            EXPECT_EQ(RegistryTree::Parse(text), expected);
            // And without an end on the last line.
            EXPECT_EQ(RegistryTree::Parse(text.substr(0, text.size() - end.size())), expected);
        }
    }
}

// Keys are put in order after reading; the spelling kept is still that of the first line.
TEST(RegistryTree, KeysInAnyOrderKeepTheSpellingFirstWritten) {
    // "[ZED\Two]" comes first and so fixes the spelling of the parent, although "[Zed\One]" and
    // "[zed]" follow. A later "[zed]" is no duplicate, because until then the key was only implied
    // by its subkeys.
    const RegistryTree tree = RegistryTree::Parse(
        "Velmora registry 1\n[ZED\\Two]\n[b]\n[Zed\\One]\n[A]\n[a\\x]\n[zed]\n@=\"z\"\n");
    EXPECT_EQ(tree.SubKeys("zed"), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(tree.GetString("zed"), "z");
    // Keys come out sorted without regard to case, a parent before its children. "[A]" has no line
    // of its own, as it has no value and "[A\x]" already implies it, while "[ZED]" needs one for
    // its value.
    EXPECT_EQ(tree.Serialize(),
              "Velmora registry 1\n\n[A\\x]\n\n[b]\n\n[ZED]\n@=\"z\"\n\n[ZED\\One]\n\n"
              "[ZED\\Two]\n");
}

TEST(RegistryTree, SalvageKeepsEveryKeyThatCanBeRead) {
    std::string tooDeep = "[Deep";
    for (int level = 0; level < 2000; ++level) tooDeep += "\\A";
    tooDeep += "]";
    const std::string text =
        "Velmora registry 1\n"
        "[Good]\n@=\"1\"\n\"bad\"=\"open\n\"n\"=dword:00000002\n" +
        tooDeep + "\n@=\"lost with its key\"\n" + "[Long]\n@=\"" +
        std::string(RegistryTree::kMaxLineBytes, 'x') +
        "\"\n\"after\"=\"kept\"\n"
        "[good]\n@=\"second\"\n\"more\"=\"m\"\n"
        "[Also\\Fine]\n@=\"2\"\n";
    std::vector<std::string> passedOver;
    const RegistryTree tree = RegistryTree::Salvage(text, passedOver);
    EXPECT_EQ(tree.GetString("Good"), "1");
    EXPECT_EQ(tree.GetValue("Good", "n"), platform::RegistryValue(std::uint32_t{2}));
    EXPECT_EQ(tree.GetString("Good", "more"), "m");
    // Only the overlong line is lost, not the key it stands in.
    EXPECT_EQ(tree.GetString("Long", "after"), "kept");
    EXPECT_EQ(tree.GetString("Also\\Fine"), "2");
    EXPECT_FALSE(tree.KeyExists("Deep"));
    EXPECT_EQ(passedOver, (std::vector<std::string>{
                              "line 4: unterminated text",
                              "line 6: registry: key path deeper than 512 levels",
                              "line 7: value before any key",
                              "line 9: line longer than 1 MiB",
                              "line 11: key given twice",
                          }));
    // What is salvaged reads back whole.
    EXPECT_EQ(RegistryTree::Parse(tree.Serialize()), tree);

    passedOver.clear();
    // Empty text gives an empty tree instead of an error, and an unknown header counts as one
    // fault while the keys after it are kept. An unsupported version still throws, because its
    // lines may mean something else.
    EXPECT_EQ(RegistryTree::Salvage("", passedOver), RegistryTree());
    EXPECT_EQ(RegistryTree::Salvage("REGEDIT4\n[K]\n@=\"v\"\n", passedOver).GetString("K"), "v");
    EXPECT_EQ(passedOver, std::vector<std::string>{"line 1: not a Velmora registry file"});
    EXPECT_THROW(RegistryTree::Salvage("Velmora registry 2\n[K]\n", passedOver), RegistryError);
}

TEST(Registry, UpdatesTheFileAndNeverWipesAMalformedOne) {
    testing_support::TempDir dir;
    const Registry registry(dir / "registry.txt");
    // A file that does not exist reads as an empty tree, so the first update needs no special
    // case.
    EXPECT_EQ(registry.Read(), RegistryTree());
    registry.Update([](RegistryTree& tree) { tree.SetValue("Key", "", "value"); });
    // A second object on the same path sees the value, which proves that it reached the file and
    // is not just held by the first object.
    EXPECT_EQ(Registry(dir / "registry.txt").Read().GetString("Key"), "value");

    const std::string broken = "Velmora registry 1\n[Key]\n@=\"unterminated\n";
    dir.WriteFile("registry.txt", broken);
    EXPECT_THROW(registry.Read(), RegistryError);
    try {
        // An update starts by reading, so a malformed file stops it before anything is written.
        // Going on from an empty tree would wipe out the other entries.
        registry.Update([](RegistryTree& tree) { tree.SetValue("Other", "", "x"); });
        ADD_FAILURE() << "updated a malformed file";
    } catch (const RegistryError& error) {
        // The whole message is compared here, as it has to name the file as well as the line for
        // the user to find the fault.
        EXPECT_EQ(std::string(error.what()),
                  (dir / "registry.txt").string() + ": registry: line 3: unterminated text");
    }
    EXPECT_EQ(dir.ReadFile("registry.txt"), broken);

    // A file far too big is refused without being read.
    dir.WriteFile("huge.txt", "Velmora registry 1\n");
    // The first line stays valid and only the size is wrong, one byte over the limit, so the
    // refusal cannot come from the contents.
    std::filesystem::resize_file(dir / "huge.txt", RegistryTree::kMaxFileBytes + 1);
    EXPECT_THROW(Registry(dir / "huge.txt").Read(), RegistryError);
}

TEST(Registry, SaysWhyItCannotWriteAndClearsAKilledWritersTemporaries) {
    testing_support::TempDir dir;
    dir.WriteFile("file", "");
    try {
        // The path leads through a regular file, so the folder cannot be made. This fails for root
        // as well, unlike a test that relies on missing permissions.
        Registry(dir / "file" / "registry.txt").Update([](RegistryTree& tree) {
            tree.CreateKey("Key");
        });
        ADD_FAILURE() << "wrote below a file";
    } catch (const RegistryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("cannot write " + (dir / "file" / "registry.txt").string() + ": "),
                  std::string::npos)
            << message;
        // The system's own reason has to be part of the message, not only the path.
        EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    }

    // The name has the form of a temporary file: a dot, the file's name, a dot and six characters.
    // The next successful update removes it and does not read its half-written text.
    dir.WriteFile(".registry.txt.a1B2c3", "Velmora registry 1\n[Half");
    Registry(dir / "registry.txt").Update([](RegistryTree& tree) { tree.CreateKey("Key"); });
    EXPECT_FALSE(std::filesystem::exists(dir / ".registry.txt.a1B2c3"));
    EXPECT_TRUE(Registry(dir / "registry.txt").Read().KeyExists("key"));
}

TEST(Registry, SpecialFilesAreRefusedNamingTheFile) {
    testing_support::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    for (const char* name : {"fifo.txt", "zero.txt"}) {
        SCOPED_TRACE(name);
        // Reading and updating are tried separately, since an update that skipped the check could
        // replace the special file with a regular one. Opening the FIFO must not wait for a writer
        // either, or the test would hang.
        for (const bool update : {false, true}) {
            try {
                if (update)
                    Registry(dir / name).Update([](RegistryTree& tree) { tree.CreateKey("K"); });
                else
                    Registry(dir / name).Read();
                ADD_FAILURE() << "accepted";
            } catch (const RegistryError& error) {
                EXPECT_NE(
                    std::string(error.what()).find((dir / name).string() + ": not a regular file"),
                    std::string::npos)
                    << error.what();
            }
        }
    }
    EXPECT_EQ(std::filesystem::status(dir / "fifo.txt").type(), std::filesystem::file_type::fifo);
}

// Whoever may write the registry chooses the module a host loads.
TEST(Registry, AFileOrFolderOthersMayWriteIsNotTrusted) {
    testing_support::TempDir dir;
    const auto folder = dir / "velmora";
    const Registry registry(folder / "registry.txt");
    // A umask of 0 lets through whatever mode is asked for, so 0700 and 0600 below are the
    // registry's own choice. It is put back at once, as it applies to the whole process.
    const mode_t previous = ::umask(0);
    registry.Update([](RegistryTree& tree) { tree.SetValue("Key", "", "v"); });
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(registry.File().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // The one entry is the registry file, so the update leaves no lock file or temporary beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    using std::filesystem::perms;
    // A path and the mode that must make the registry refuse to work.
    struct Case {
        std::filesystem::path path;
        perms mode;
    };
    // Write permission for the group alone is enough for a refusal. The folder counts as much as
    // the file, because whoever may write in it can rename another file into place without
    // touching the original.
    const Case cases[] = {
        {registry.File(), perms::owner_read | perms::owner_write | perms::group_write},
        {registry.File(), perms::all},
        {folder, perms::owner_all | perms::others_write | perms::others_exec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The old mode is put back after each case, so that only one path is wrong at a time and
        // the error can be pinned to it.
        const auto before = std::filesystem::status(c.path).permissions();
        std::filesystem::permissions(c.path, c.mode);
        for (const bool update : {false, true}) {
            try {
                if (update)
                    registry.Update([](RegistryTree& tree) { tree.CreateKey("Other"); });
                else
                    registry.Read();
                ADD_FAILURE() << "trusted";
            } catch (const RegistryError& error) {
                EXPECT_EQ(error.GetKind(), RegistryError::Kind::Untrusted);
                // The advice has to name the path at fault: the folder when the folder is open to
                // others, and not the file inside it.
                EXPECT_NE(std::string(error.what()).find("chmod go-w " + c.path.string()),
                          std::string::npos)
                    << error.what();
            }
        }
        std::filesystem::permissions(c.path, before);
    }
    // The refused updates would have created "Other". Its absence and the old value show that they
    // wrote nothing.
    EXPECT_EQ(registry.Read().GetString("Key"), "v");
    EXPECT_FALSE(registry.Read().KeyExists("Other"));

    // Through a link: the target and its folder count, and an update keeps the link.
    std::filesystem::create_directories(dir / "shared");
    std::filesystem::rename(registry.File(), dir / "shared" / "registry.txt");
    std::filesystem::create_symlink(dir / "shared" / "registry.txt", registry.File());
    // The link has to survive the update. Renaming a new file over the link itself would cut it
    // off from its target and leave the target with old contents.
    registry.Update([](RegistryTree& tree) { tree.SetValue("Linked", "", "l"); });
    EXPECT_TRUE(std::filesystem::is_symlink(registry.File()));
    EXPECT_EQ(Registry(dir / "shared" / "registry.txt").Read().GetString("Linked"), "l");
    // The folder holding the link is still private, and only the target's folder is open. Checking
    // just the path that was given would miss this.
    std::filesystem::permissions(dir / "shared", perms::all);
    try {
        registry.Read();
        ADD_FAILURE() << "trusted a target in a folder anyone may write";
    } catch (const RegistryError& error) {
        EXPECT_NE(std::string(error.what()).find("chmod go-w " + (dir / "shared").string()),
                  std::string::npos)
            << error.what();
    }
    // The folder is closed again so that the next refusal can only come from the file's owner.
    std::filesystem::permissions(dir / "shared", perms::owner_all);

    // Another user's file, unless it is root's; only root can give a file away.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    // chown follows the link, so it is the target that changes hands. Its mode is unchanged, which
    // leaves ownership as the only reason to refuse.
    ASSERT_EQ(::chown(registry.File().c_str(), 65534, 65534), 0);
    try {
        registry.Read();
        ADD_FAILURE() << "trusted another user's file";
    } catch (const RegistryError& error) {
        EXPECT_EQ(error.GetKind(), RegistryError::Kind::Untrusted);
        EXPECT_NE(std::string(error.what()).find("belongs to another user (uid 65534)"),
                  std::string::npos)
            << error.what();
    }
}

TEST(Registry, ADamagedFileIsKeptAsideAndReplacedByWhatCouldBeRead) {
    testing_support::TempDir dir;
    const Registry registry(dir / "registry.txt");
    // An absent file is not damage: nothing is returned and no file is created.
    EXPECT_FALSE(registry.SetAsideIfDamaged());
    EXPECT_FALSE(std::filesystem::exists(registry.File()));
    registry.Update([](RegistryTree& tree) { tree.SetValue("Key", "", "v"); });
    const std::string whole = dir.ReadFile("registry.txt");
    // A file that reads without fault stays where it is, byte for byte.
    EXPECT_FALSE(registry.SetAsideIfDamaged());
    EXPECT_EQ(dir.ReadFile("registry.txt"), whole);

    const std::string damaged = whole + "\n[Broken\n[Other]\n@=\"o\"\n";
    dir.WriteFile("registry.txt", damaged);
    // The same damage is repaired twice in quick succession, so both copies may get the same time
    // in their names. The second must not overwrite the first.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) dir.WriteFile("registry.txt", damaged);
        const auto recovery = registry.SetAsideIfDamaged();
        ASSERT_TRUE(recovery);
        EXPECT_EQ(recovery->fault, "line 6: key line without ']'");
        EXPECT_EQ(recovery->passedOver.size(), 1u);
        EXPECT_EQ(recovery->setAside.parent_path(), dir.Path());
        EXPECT_TRUE(recovery->setAside.filename().string().starts_with("registry.txt.damaged-"))
            << recovery->setAside;
        // The copy set aside keeps the damaged text unchanged, so what was passed over can still
        // be recovered by hand.
        EXPECT_EQ(dir.ReadFile(recovery->setAside.filename().string()), damaged);
        // The file in the old place reads without error and holds the keys from before and after
        // the broken line.
        const RegistryTree fresh = registry.Read();
        EXPECT_EQ(fresh.GetString("Key"), "v");
        EXPECT_EQ(fresh.GetString("Other"), "o");
    }
    // Two in the same second keep two names.
    std::size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        kept += entry.path().filename().string().starts_with("registry.txt.damaged-");
    EXPECT_EQ(kept, 2u);

    // A file that is not trusted is not touched.
    dir.WriteFile("registry.txt", damaged);
    std::filesystem::permissions(registry.File(), std::filesystem::perms::all);
    // Permissions are checked before any repair. Salvaging this file would turn contents that
    // others could have written into a registry that is accepted.
    EXPECT_THROW(registry.SetAsideIfDamaged(), RegistryError);
    EXPECT_EQ(dir.ReadFile("registry.txt"), damaged);
}

// Sets environment variables (nullptr unsets one) while it lives, then puts back what was.
class ScopedEnvironment {
  public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may no longer hold after setenv. Give each name only once: the destructor restores in
    // the same order, so a repeated name would end up with the first new value and not the
    // original.
    explicit ScopedEnvironment(std::vector<std::pair<std::string, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~ScopedEnvironment() {
        // A variable that was not set before is removed again and not left as an empty one, which
        // programs may treat differently.
        for (const auto& [name, value] : m_saved) Set(name, value ? value->c_str() : nullptr);
    }
    // A copy would restore the same variables a second time, possibly after a later object had
    // changed them.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static void Set(const std::string& name, const char* value) {
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // Names with their former values; nullopt marks a variable that did not exist.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(Registry, DefaultsToTheConfigurationFolder) {
    // Every variable the folder comes from points into the test's own folder, so that the
    // user's configuration is never in question, however the test is started.
    testing_support::TempDir dir;
    // The table below holds pointers into these strings, so they have to live as long as it does.
    const std::string own = (dir / "own").string();
    const std::string xdg = (dir / "xdg").string();
    const std::string home = (dir / "home").string();
    struct Case {
        const char* velmora;
        const char* xdgConfigHome;
        std::filesystem::path folder;
    };
    // VELMORA_CONFIG_DIR comes first and is used as it stands, without "velmora" added. An empty
    // value counts as unset, so the second case falls through to XDG_CONFIG_HOME. A relative
    // XDG_CONFIG_HOME is ignored, as the XDG specification demands, and the folder then comes from
    // HOME.
    const Case cases[] = {
        {own.c_str(), xdg.c_str(), dir / "own"},
        {"", xdg.c_str(), dir / "xdg" / "velmora"},
        {nullptr, xdg.c_str(), dir / "xdg" / "velmora"},
        {nullptr, "relative", dir / "home" / ".config" / "velmora"},
        {nullptr, nullptr, dir / "home" / ".config" / "velmora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const ScopedEnvironment environment({{"VELMORA_CONFIG_DIR", c.velmora},
                                             {"XDG_CONFIG_HOME", c.xdgConfigHome},
                                             {"HOME", home.c_str()}});
        // The object is made while the changed environment is in force, because the scope ends
        // with the loop body and the old values return.
        EXPECT_EQ(Registry().File(), c.folder / "registry.txt");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "finding the file creates nothing";
}

TEST(Registry, TwoProcessesUpdatingAtOnceBothLand) {
    testing_support::TempDir dir;
    const auto file = dir / "registry.txt";
    constexpr int kUpdates = 40;
    // Two processes make 40 updates each on the same file. The lock has to cover the reading as
    // well as the writing: if both read the same tree, the one that writes last would drop the
    // other's value.
    ASSERT_NO_FATAL_FAILURE(testing_support::RunInChildProcesses(2, [&](int child) {
        for (int i = 0; i < kUpdates; ++i) {
            // A new object for each update means that nothing is remembered between rounds, so
            // every value has to survive in the file.
            Registry(file).Update([&](RegistryTree& tree) {
                tree.SetValue("P" + std::to_string(child), std::to_string(i), "v");
            });
        }
        return true;
    }));
    const RegistryTree tree = Registry(file).Read();
    for (int child = 0; child < 2; ++child) {
        // Each child has its own key and numbers its values, so a lost update is reported with its
        // process and round.
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_TRUE(tree.GetString("P" + std::to_string(child), std::to_string(i)));
    }
}

constexpr const char* kClsid = "{D07CBB06-9455-11CF-8205-0800099F18CA}";
constexpr const char* kPageClsid = "{D07CBB07-9455-11CF-8205-0800099F18CA}";
constexpr const char* kLibid = "{D07CBB03-9455-11CF-8205-0800099F18CA}";

// The values are given by position, so their order has to follow the struct. The 1 ends up after
// the comma in ToolboxBitmap32, and 0x20591 is stored as decimal text: 2 * 65536 + 1425 = 132497.
platform::ControlClassEntries ControlEntries() {
    return {kClsid,
            "VELMORA.VelmoraCtrl.1",
            "Velmora Control",
            "/opt/velmora.so",
            1,
            true,
            0x20591,
            kLibid,
            "1.0"};
}

// The two interfaces are pairs of an identifier and a name. The same list is passed again when the
// library is unregistered, so that their keys can be found.
platform::TypeLibEntries LibraryEntries() {
    return {kLibid,
            "1.0",
            "Velmora OLE Control module",
            "/opt/velmora.so",
            "/opt",
            {{"{D07CBB04-9455-11CF-8205-0800099F18CA}", "_DVelmora"},
             {"{D07CBB05-9455-11CF-8205-0800099F18CA}", "_DVelmoraEvents"}}};
}

// Used for registering the first time and for repeating it, so both runs make the same calls with
// the same data.
void RegisterAll(RegistryTree& tree) {
    platform::RegisterTypeLib(tree, LibraryEntries());
    platform::RegisterControlClass(tree, ControlEntries());
    platform::RegisterPropertyPageClass(tree,
                                        {kPageClsid, "Velmora Property Page", "/opt/velmora.so"});
}

TEST(OleRegistration, WritesTheStandardEntriesOnceHoweverOftenRegistered) {
    RegistryTree tree;
    RegisterAll(tree);
    const std::string c = std::string("CLSID\\") + kClsid;
    const std::string l = std::string("TypeLib\\") + kLibid + "\\1.0";
    const std::string i = "Interface\\{D07CBB04-9455-11CF-8205-0800099F18CA}";
    struct Entry {
        std::string key, name, value;
    };
    // The version-independent ProgID is not among the input: it is "VELMORA.VelmoraCtrl.1" without
    // its last part. The two names point at each other through the class and through CurVer.
    const Entry entries[] = {
        {c, "", "Velmora Control"},
        {c + "\\InprocServer32", "", "/opt/velmora.so"},
        {c + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {c + "\\ProgID", "", "VELMORA.VelmoraCtrl.1"},
        {c + "\\VersionIndependentProgID", "", "VELMORA.VelmoraCtrl"},
        {c + "\\ToolboxBitmap32", "", "/opt/velmora.so, 1"},
        {c + "\\MiscStatus", "", "0"},
        {c + "\\MiscStatus\\1", "", "132497"},
        {c + "\\TypeLib", "", kLibid},
        {c + "\\Version", "", "1.0"},
        {"VELMORA.VelmoraCtrl.1", "", "Velmora Control"},
        {"VELMORA.VelmoraCtrl.1\\CLSID", "", kClsid},
        {"VELMORA.VelmoraCtrl\\CLSID", "", kClsid},
        {"VELMORA.VelmoraCtrl\\CurVer", "", "VELMORA.VelmoraCtrl.1"},
        {std::string("CLSID\\") + kPageClsid, "", "Velmora Property Page"},
        {std::string("CLSID\\") + kPageClsid + "\\InprocServer32", "", "/opt/velmora.so"},
        {l, "", "Velmora OLE Control module"},
        {l + "\\0\\linux", "", "/opt/velmora.so"},
        {l + "\\FLAGS", "", "0"},
        {l + "\\HELPDIR", "", "/opt"},
        {i, "", "_DVelmora"},
        {i + "\\TypeLib", "", kLibid},
        {i + "\\TypeLib", "Version", "1.0"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.key + " " + e.name);
        EXPECT_EQ(tree.GetString(e.key, e.name), e.value);
    }
    // This key is a mark without a value, so only its existence can be checked.
    EXPECT_TRUE(tree.KeyExists(c + "\\Control"));

    RegistryTree twice = tree;
    RegisterAll(twice);
    // Comparing whole trees also catches entries that a second registration would add under keys
    // not listed above.
    EXPECT_EQ(twice, tree);
}

TEST(OleRegistration, UnregisteringRemovesExactlyWhatWasWritten) {
    RegistryTree before;
    // These neighbours share parent keys with what is registered: another class, another
    // interface, and another version of the same library. Removing "TypeLib" with its whole
    // library key would lose version 2.0.
    before.SetValue("CLSID\\{11111111-2222-3333-4444-555555555555}", "", "Someone else");
    before.SetValue("Interface\\{00020400-0000-0000-C000-000000000046}", "", "IDispatch");
    before.SetValue("TypeLib\\" + std::string(kLibid) + "\\2.0", "", "A later version");
    RegistryTree tree = before;
    RegisterAll(tree);

    platform::UnregisterTypeLib(tree, kLibid, "1.0", LibraryEntries().interfaces);
    platform::UnregisterClass(tree, kClsid, "VELMORA.VelmoraCtrl.1");
    platform::UnregisterClass(tree, kPageClsid, "");
    // Equality with the earlier tree works both ways: nothing of ours is left, not even an empty
    // key, and nothing of the others is gone.
    EXPECT_EQ(tree, before);

    // A version-independent ProgID that another class has taken over stays.
    RegisterAll(tree);
    // Now the name without a version leads to a different class, while the one with the version
    // still belongs to ours. Unregistering has to look at the stored CLSID before it removes the
    // shared name, or it would break the other class.
    tree.SetValue("VELMORA.VelmoraCtrl\\CLSID", "", "{11111111-2222-3333-4444-555555555555}");
    platform::UnregisterClass(tree, kClsid, "VELMORA.VelmoraCtrl.1");
    EXPECT_FALSE(tree.KeyExists("VELMORA.VelmoraCtrl.1"));
    EXPECT_TRUE(tree.KeyExists("VELMORA.VelmoraCtrl"));
}

}  // namespace
