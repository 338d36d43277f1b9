// The shell layer: desktop command lines, the desktop's associations in a fake XDG folder, the
// classes root that combines them with our registry, and starting programs without a shell.
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryError.h"
#include "platform/shell/ClassesRoot.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/DesktopAssociation.h"
#include "platform/shell/KeyFile.h"
#include "platform/shell/StartProgram.h"
#include "support/FakeDesktop.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::shell::ClassesRoot;
using platform::shell::CommandFromExec;
using platform::shell::FindApplicationFor;
using platform::shell::JoinCommandLine;
using platform::shell::SplitCommandLine;
using platform::shell::StartDetached;
using testing_support::FakeDesktop;
using Words = std::vector<std::string>;

// Double quotes only group characters, so they can open in the middle of a word: pre"fix
// suffix"post is one word, prefix suffixpost. Inside them a backslash escapes a quote, a dollar
// sign, a backtick or another backslash, while \n keeps both its characters. Single quotes and
// shell operators are ordinary text. An unclosed quote gives nullopt, which differs from the empty
// list of an empty line.
TEST(CommandLine, SplitsByTheDesktopQuotingRules) {
    struct Case {
        const char* line;
        std::optional<Words> words;
    };
    const Case cases[] = {
        {"prog", Words{"prog"}},
        {"  /usr/bin/prog   --new-window\t%1 ", Words{"/usr/bin/prog", "--new-window", "%1"}},
        {"\"/opt/My Browser/b\" --x", Words{"/opt/My Browser/b", "--x"}},
        {"prog \"a \\\"b\\\" \\$HOME \\` \\\\ \\n\"", Words{"prog", "a \"b\" $HOME ` \\ \\n"}},
        {"prog \"\" x", Words{"prog", "", "x"}},
        {"pre\"fix suffix\"post", Words{"prefix suffixpost"}},
        {"prog ;&|<>$(x) 'q'", Words{"prog", ";&|<>$(x)", "'q'"}},
        {"prog \"open", std::nullopt},
        {"", Words{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
        // A joined line need not match the original text, but it must split back into the same
        // words, including empty words and ones with spaces or backslashes. The unclosed quote has
        // no words to join and is left out.
        if (c.words) {
            EXPECT_EQ(SplitCommandLine(JoinCommandLine(*c.words)), c.words) << c.line;
        }
    }
}

// The codes %u, %U, %f and %F each turn into %1, and %% into a single percent sign. Other codes
// vanish, along with a word that held nothing else, so "%i %c --name=%c" leaves only "--name=".
// Codes inside quotes stay as text. The result is quoted afresh, which is why /usr/bin/browser
// loses quotes it does not need. With no program word left, or an open quote, there is no command.
TEST(CommandLine, ExecLineBecomesACommandWithPercentOne) {
    struct Case {
        const char* exec;
        std::optional<std::string> command;
    };
    const Case cases[] = {
        {"browser %u", "browser %1"},
        {"/usr/bin/browser --new-window %U", "/usr/bin/browser --new-window %1"},
        {"browser %F", "browser %1"},
        {"browser %f", "browser %1"},
        {"\"/opt/My Browser/browser\" %u", "\"/opt/My Browser/browser\" %1"},
        {"browser %i %c %k --name=%c %d %D %n %N %v %m %u", "browser --name= %1"},
        {"browser --rate=50%% %u", "browser --rate=50% %1"},
        {"browser", "browser"},
        {"\"/usr/bin/browser\" %u", "/usr/bin/browser %1"},
        {"browser \"not %u a code\"", "browser \"not %u a code\""},
        {"%u", std::nullopt},
        {"%i", std::nullopt},
        {"browser \"open %u", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandFromExec(c.exec), c.command) << c.exec;
}

TEST(KeyFile, GroupsKeysEscapesAndLists) {
    const auto file = platform::shell::KeyFile::Parse(
        "# comment\n[Desktop Entry]\nName = Web  \nName[de]=Netz\nExec=a\\sb \\\\\\\\ \\t \\$\n"
        "Name=second\nList=a.desktop; b.desktop;;\n[Other]\nName=other\n[Desktop Entry]\n"
        "Late=ignored\n");
    EXPECT_EQ(file.String("Desktop Entry", "Name"), "Web");
    EXPECT_EQ(file.String("Desktop Entry", "Name[de]"), "Netz");
    // String undoes one layer of escapes: \s becomes a space, \t a tab, and four backslashes
    // become two. The unknown escape \$ keeps its backslash, so the quoting of the Exec line
    // itself survives for the command-line splitter.
    EXPECT_EQ(file.String("Desktop Entry", "Exec"), "a b \\\\ \t \\$");
    // Spaces around an item are trimmed and the empty items made by the closing ";;" are dropped.
    EXPECT_EQ(file.List("Desktop Entry", "List"), (Words{"a.desktop", "b.desktop"}));
    EXPECT_EQ(file.String("Other", "Name"), "other");
    // A repeated group is ignored as a whole rather than merged with the first, just as the
    // repeated Name key above did not replace "Web".
    EXPECT_EQ(file.Raw("Desktop Entry", "Late"), std::nullopt);
    EXPECT_EQ(file.Raw("Missing", "Name"), std::nullopt);
    EXPECT_FALSE(file.HasGroup("Missing"));
}

class DesktopAssociationTest : public ::testing::Test {
  protected:
    // The order of the types matters: text/html is the first choice and the http handler the
    // second. Only the id is returned, so the tests can compare it with a plain string or nullopt.
    std::optional<std::string> Found() {
        const auto application = FindApplicationFor({"text/html", "x-scheme-handler/http"});
        return application ? std::optional<std::string>(application->id) : std::nullopt;
    }
    void Defaults(const std::filesystem::path& list, const std::string& lines) {
        desktop.Write(list, "[Default Applications]\n" + lines);
    }

    FakeDesktop desktop;
};

// The lists are written from the weakest to the strongest and stay in place, so each new answer
// shows that its list outranks all those before it. In the opposite order the strongest list would
// hide the rest.
TEST_F(DesktopAssociationTest, DefaultsInTheStandardOrder) {
    for (const char* id : {"one.desktop", "two.desktop", "three.desktop", "four.desktop"})
        desktop.WriteApplication(id, std::string(id) + " %u");
    const auto user = desktop.ConfigHome() / "mimeapps.list";
    const auto userDesktop = desktop.ConfigHome() / "test-mimeapps.list";
    const auto system = desktop.ConfigSystem() / "mimeapps.list";
    const auto data = desktop.DataSystem() / "applications" / "mimeapps.list";

    Defaults(data, "text/html=four.desktop\n");
    EXPECT_EQ(Found(), "four.desktop");
    Defaults(system, "text/html=three.desktop\n");
    EXPECT_EQ(Found(), "three.desktop");
    // The next entry of the same list is tried before any weaker list, so the answer is
    // two.desktop and not three.desktop.
    Defaults(user, "text/html=missing.desktop;two.desktop\n");
    EXPECT_EQ(Found(), "two.desktop") << "an entry that is not installed is passed over";
    Defaults(userDesktop, "text/html=one.desktop\n");
    EXPECT_EQ(Found(), "one.desktop");

    const auto application = FindApplicationFor({"text/html"});
    ASSERT_TRUE(application);
    EXPECT_EQ(application->name, "Test Browser");
    EXPECT_EQ(application->command, "one.desktop %1");
    EXPECT_EQ(application->file, desktop.DataHome() / "applications" / "one.desktop");
}

TEST_F(DesktopAssociationTest, HttpHandlerCachesAndUnusableEntries) {
    const auto user = desktop.ConfigHome() / "mimeapps.list";
    EXPECT_EQ(Found(), std::nullopt) << "no association at all";

    // The id comes from the path below the applications folder with the slash turned into a dash,
    // so vendor/web.desktop is known as vendor-web.desktop.
    desktop.WriteApplication("vendor/web.desktop", "web %u");
    desktop.Write(desktop.DataSystem() / "applications" / "mimeinfo.cache",
                  "[MIME Cache]\ntext/html=gone.desktop;vendor-web.desktop;\n");
    EXPECT_EQ(Found(), "vendor-web.desktop") << "a desktop with only mimeinfo.cache";

    // A removal in the user's list also cancels what the cache in the system data folder offers.
    desktop.Write(user, "[Removed Associations]\ntext/html=vendor-web.desktop\n");
    EXPECT_EQ(Found(), std::nullopt) << "a removed association is not used";

    desktop.WriteApplication("http.desktop", "http-browser %u");
    // This list takes the place of the one with the removal, so the cache offers
    // vendor-web.desktop for text/html again. The http default still wins, because defaults of
    // both types are looked at before mere associations.
    desktop.Write(user, "[Default Applications]\nx-scheme-handler/http=http.desktop\n");
    EXPECT_EQ(Found(), "http.desktop") << "the http handler when text/html has no default";

    desktop.WriteApplication("added.desktop", "added %u");
    // With the http default gone from the list, the user's added association comes ahead of the
    // cache entry for the same type.
    desktop.Write(user, "[Added Associations]\ntext/html=added.desktop\n");
    EXPECT_EQ(Found(), "added.desktop");

    struct Unusable {
        const char* why;
        std::string entry;
    };
    const Unusable unusable[] = {
        {"hidden", "[Desktop Entry]\nType=Application\nExec=b %u\nHidden=true\n"},
        {"a link", "[Desktop Entry]\nType=Link\nURL=http://example.com/\nExec=b %u\n"},
        {"no Exec", "[Desktop Entry]\nType=Application\n"},
        {"open quote", "[Desktop Entry]\nType=Application\nExec=\"b %u\n"},
        {"TryExec missing", "[Desktop Entry]\nType=Application\nExec=b %u\nTryExec=/no/such\n"},
        {"no entry group", "[Something]\nExec=b %u\n"},
    };
    for (const Unusable& u : unusable) {
        desktop.Write(desktop.DataHome() / "applications" / "bad.desktop", u.entry);
        // The removal is needed because the cache still names vendor-web.desktop for text/html.
        // Without it the search would pass over the bad entry and find that one, and the test
        // could not expect nullopt.
        desktop.Write(user,
                      "[Default Applications]\ntext/html=bad.desktop\n"
                      "[Removed Associations]\ntext/html=vendor-web.desktop\n");
        EXPECT_EQ(Found(), std::nullopt) << u.why;
    }
}

class ClassesRootTest : public ::testing::Test {
  protected:
    // The file does not exist until a test writes it, and a registry without its file has to act
    // as one with no keys.
    std::filesystem::path RegistryFile() const { return desktop.Folder() / "registry.txt"; }

    FakeDesktop desktop;
};

// The lookup goes in steps, as a caller would take it: the extension gives the application's id,
// which serves as the class name, and the class holds the command under shell\open\command.
// Extensions match in any letter case.
TEST_F(ClassesRootTest, HtmAnsweredFromTheDesktop) {
    desktop.WriteApplication("web.desktop", "\"/opt/Web Browser/web\" --new-window %u");
    desktop.Write(desktop.ConfigHome() / "mimeapps.list",
                  "[Default Applications]\ntext/html=web.desktop\n");
    const ClassesRoot root{platform::Registry(RegistryFile())};
    EXPECT_EQ(root.DefaultValue(".htm"), "web.desktop");
    EXPECT_EQ(root.DefaultValue(".HTM"), "web.desktop");
    EXPECT_EQ(root.DefaultValue("web.desktop"), "Test Browser");
    EXPECT_TRUE(root.KeyExists("web.desktop\\shell"));
    // An empty string means that the key exists without a default value, while nullopt, as for
    // ".txt" below, means that there is nothing to return.
    EXPECT_EQ(root.DefaultValue("web.desktop\\shell\\open"), "");
    EXPECT_EQ(root.DefaultValue("web.desktop\\shell\\open\\command"),
              "\"/opt/Web Browser/web\" --new-window %1");
    EXPECT_FALSE(root.KeyExists("web.desktop\\shell\\print"));
    EXPECT_EQ(root.DefaultValue(".txt"), std::nullopt);
}

TEST_F(ClassesRootTest, RegistryKeysComeFirst) {
    desktop.WriteApplication("web.desktop", "web %u");
    desktop.Write(desktop.ConfigHome() / "mimeapps.list",
                  "[Default Applications]\ntext/html=web.desktop\n");
    const platform::Registry registry(RegistryFile());
    registry.Update([](platform::RegistryTree& tree) {
        tree.SetValue(".htm", "", std::string("htmlfile"));
        tree.SetValue("htmlfile", "", std::string("HTML Document"));
        tree.CreateKey("htmlfile\\shell\\open");
        tree.SetValue("htmlfile\\shell\\open\\command", "", std::string("mine \"%1\""));
        // A default value that is a number is not converted to text: DefaultValue gives nullopt
        // for it.
        tree.SetValue("numbers", "", std::uint32_t{7});
    });
    const ClassesRoot root{registry};
    EXPECT_EQ(root.DefaultValue(".htm"), "htmlfile");
    EXPECT_EQ(root.DefaultValue("htmlfile\\shell"), "") << "a key without a default value";
    EXPECT_EQ(root.DefaultValue("htmlfile\\shell\\open\\command"), "mine \"%1\"");
    EXPECT_EQ(root.DefaultValue("numbers"), std::nullopt);
    // The desktop's class is still there, though ".htm" no longer names it.
    EXPECT_EQ(root.DefaultValue("web.desktop\\shell\\open\\command"), "web %1");

    // An unreadable registry must fail when the root is constructed, not pass for an empty one and
    // let the desktop answer instead.
    desktop.Write(RegistryFile(), "not a registry\n");
    EXPECT_THROW(ClassesRoot root2{registry}, platform::RegistryError);
}

TEST(StartProgram, WordsReachTheProgramAsTheyStand) {
    FakeDesktop desktop;
    const auto browser = desktop.WriteBrowser("browser");
    const auto marker = desktop.Folder() / "ran";
    // Each piece would create the marker file if a shell ever read the word: the semicolon, the
    // $(...) and the backticks. The stray quotes and the backslash at the end would upset any
    // second round of splitting.
    const std::string hostile = "http://x.example/?q=1;touch " + marker.string() + "&b=$(touch " +
                                marker.string() + ")`touch " + marker.string() + "`'\"\\ |";
    std::string error;
    ASSERT_TRUE(StartDetached({browser.string(), "--new-window", hostile, ""}, &error)) << error;
    // The program runs on its own after StartDetached returns, so its arguments have to be waited
    // for. The marker is checked only afterwards, when the program is known to have run.
    EXPECT_EQ(desktop.WaitForArguments(browser), (Words{"--new-window", hostile, ""}));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing but the program ran";

    // The program is no child of ours: nothing is left to reap.
    errno = 0;
    // ECHILD says that this process has no children at all. A child still running would give 0,
    // and a finished one its process id.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartProgram, FailuresAreReported) {
    FakeDesktop desktop;
    const auto plain = desktop.Write("plain", "not a program");
    const auto noInterpreter = desktop.Write("broken", "#!/no/such/interpreter\n");
    // With the execute permission set, the file fails only in exec itself, because its interpreter
    // does not exist. That failure too must get back to the caller.
    std::filesystem::permissions(noInterpreter, std::filesystem::perms::owner_all);
    struct Case {
        const char* why;
        Words words;
    };
    const Case cases[] = {
        {"no words", {}},
        {"empty program", {"", "x"}},
        {"missing path", {(desktop.Folder() / "missing").string()}},
        {"missing name", {"velmora-no-such-program-anywhere"}},
        {"not executable", {plain.string()}},
        {"exec fails", {noInterpreter.string()}},
        {"a folder", {desktop.Folder().string()}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(StartDetached(c.words, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
    errno = 0;
    // A failed start must not leave a child behind either.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(StartProgram, PlainNamesAreFoundOnThePath) {
    FakeDesktop desktop;
    const auto browser = desktop.WriteBrowser("bin/velmora-test-browser");
    const char* saved = std::getenv("PATH");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string path = saved != nullptr ? saved : "";
    // The relative entry comes first and has no such program, so the search must carry on to the
    // browser's folder.
    setenv("PATH", ("relative:" + browser.parent_path().string() + ":" + path).c_str(), 1);
    const bool started = StartDetached({"velmora-test-browser", "http://example.com/"});
    // PATH is restored before the assertion, since a failing ASSERT_TRUE leaves the test at once
    // and later tests would run with the changed path.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(desktop.WaitForArguments(browser), (Words{"http://example.com/"}));
}

}  // namespace
