// Reads the quoted includes of every file under src/ and checks each against the rooms' allowed
// directions: dependencies point down, and pages never reach the control or each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds neither the control nor any of the four page rooms, so an include from one page room to
// another is refused unless Violation has an exception for it.
const std::set<std::string> kPageSupport = {"events",  "settings",  "store", "vcard",
                                            "strings", "resources", "ui",    "platform"};

// Each room and the rooms it may include besides itself.
const std::map<std::string, std::set<std::string>>& AllowedRooms() {
    // The keys also serve as the list of known rooms, so a room that may include nothing still
    // needs its entry. Permission isn't inherited: events may include store, yet gets strings and
    // platform only because its own set names them.
    static const std::map<std::string, std::set<std::string>> table = {
        {"platform", {}},
        {"ui", {"platform"}},
        {"strings", {}},
        {"resources", {"strings", "ui", "platform"}},
        {"store", {"strings", "platform"}},
        {"vcard", {"strings", "platform"}},
        {"settings", {"platform"}},
        {"events", {"store", "strings", "platform"}},
        {"dialogs", kPageSupport},
        {"directory", kPageSupport},
        {"web", kPageSupport},
        {"calllog", kPageSupport},
        {"control",
         {"platform", "ui", "strings", "resources", "store", "vcard", "settings", "events",
          "dialogs", "directory", "web", "calllog"}},
    };
    return table;
}

// The main sheet creates the pages of the other rooms.
bool IsMainSheet(const std::string& file) {
    // Whole paths are compared, so another file in dialogs, such as CMainPropertyPage.h, gets no
    // exemption.
    return file == "dialogs/CMainPropertySheet.h" || file == "dialogs/CMainPropertySheet.cpp";
}

// The directory's connections, server list and result receiver also serve the address book
// page's lookup before a call; the directory's page stays its own.
bool IsDirectoryService(const std::string& target) {
    // A new service header has to be added here by its full path, otherwise dialogs can't include
    // it.
    return target == "directory/CUlsConnection.h" || target == "directory/CUlsServerList.h" ||
           target == "directory/UlsServerEntry.h" || target == "directory/UlsResultReceiver.h";
}

// The room of a path relative to src/: its first folder, except that the string table and the
// ids stand apart from the rest of the resources, which need Qt.
std::string RoomOf(const std::string& path) {
    // This applies to the including file as well as the target. StringTable.cpp is therefore
    // judged by the empty set of strings, and store may include resources/StringTable.h but not
    // resources/Resources.h.
    if (path == "resources/StringTable.h" || path == "resources/StringTable.cpp" ||
        path == "resources/ResourceIds.h")
        return "strings";
    // Without a slash, find gives npos and the whole name becomes the room. A file directly under
    // src/ is then reported as an unknown room once it includes a path with a folder.
    return path.substr(0, path.find('/'));
}

// Why `file` (relative to src/) may not include `target`; nothing when it may.
std::optional<std::string> Violation(const std::string& file, const std::string& target) {
    // A bare name is a neighbour in the same folder (or a generated header beside it).
    if (target.find('/') == std::string::npos) return std::nullopt;
    const std::string from = RoomOf(file);
    const std::string to = RoomOf(target);
    const auto& table = AllowedRooms();
    const auto rule = table.find(from);
    // An unlisted folder is refused rather than passed over, so a new room has to be entered in
    // the table first. This return also has to come before rule is dereferenced below.
    if (rule == table.end()) return "room '" + from + "' is not in the table of directions";
    if (table.find(to) == table.end()) return "'" + target + "' is in no known room";
    // The equality test is why no room lists itself in the table.
    if (from == to || rule->second.count(to) != 0) return std::nullopt;
    // The sheet's exemption covers the three other page rooms only; an include of control still
    // falls through to the refusal.
    if (IsMainSheet(file) && (to == "directory" || to == "web" || to == "calllog"))
        return std::nullopt;
    if (from == "dialogs" && IsDirectoryService(target)) return std::nullopt;
    return from + " may not include " + to;
}

// One refused include, with both parts ready to print.
struct Finding {
    std::string where;  // file:line
    std::string why;
};

std::vector<Finding> CheckTree(const fs::path& src) {
    // The capture is the text between the quotes. Blanks around the # are accepted, while includes
    // in angle brackets don't match and so go unchecked.
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Finding> findings;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".y" && ext != ".hpp") continue;
        // generic_string gives forward slashes on every platform, which RoomOf and the exact path
        // comparisons rely on.
        const std::string file = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            if (auto why = Violation(file, match[1].str()))
                findings.push_back({"src/" + file + ":" + std::to_string(number),
                                    "#include \"" + match[1].str() + "\": " + *why});
        }
    }
    std::sort(findings.begin(), findings.end(),
              [](const Finding& a, const Finding& b) { return a.where < b.where; });
    return findings;
}

TEST(IncludeDirectionTest, EveryIncludeUnderSrcPointsAnAllowedWay) {
    const auto findings = CheckTree(VELMORA_SOURCE_DIR "/src");
    // ADD_FAILURE doesn't end the test, so a single run lists every finding.
    for (const auto& finding : findings) ADD_FAILURE() << finding.where << ": " << finding.why;
}

TEST(IncludeDirectionTest, TheRulesTellUpAndSidewaysFromDown) {
    struct Case {
        const char* file;
        const char* target;
        bool allowed;
    };
    // Pairs such as CMainPropertySheet.h and CMainPropertyPage.h with the same target show that an
    // exemption stays with its file. The two newroom rows reach the unknown-room answers, one for
    // the including side and one for the target.
    const Case cases[] = {
        {"dialogs/CMainPropertyPage.cpp", "events/CControlEvents.h", true},
        {"dialogs/CMainPropertyPage.cpp", "control/CVelmoraCtrl.h", false},
        {"dialogs/CMainPropertySheet.h", "directory/CUlsSearchPropPage.h", true},
        {"dialogs/CMainPropertyPage.h", "directory/CUlsSearchPropPage.h", false},
        {"dialogs/CMainPropertyPage.cpp", "directory/CUlsConnection.h", true},
        {"web/CFour11PropertyPage.cpp", "directory/CUlsConnection.h", false},
        {"directory/CUlsSearchPropPage.cpp", "dialogs/CMainPropertyPage.h", false},
        {"web/CFour11PropertyPage.cpp", "calllog/CCallLogPage.h", false},
        {"calllog/CCallLogPage.cpp", "settings/SettingsFile.h", true},
        {"directory/CUlsConnection.cpp", "platform/uls/UlsClient.h", true},
        {"control/CVelmoraCtrl.cpp", "dialogs/CMainPropertySheet.h", true},
        {"store/CAddresses.cpp", "resources/StringTable.h", true},
        {"store/CAddresses.cpp", "resources/Resources.h", false},
        {"store/CAddresses.cpp", "ui/CWnd.h", false},
        {"vcard/MimeReader.cpp", "store/CAddresses.h", false},
        {"vcard/MimeReader.cpp", "MimeGrammar.hpp", true},
        {"settings/SettingsFile.cpp", "platform/profile/PrivateProfile.h", true},
        {"settings/SettingsFile.cpp", "store/CAddresses.h", false},
        {"ui/CDialog.cpp", "resources/Resources.h", false},
        {"resources/DialogTemplates.cpp", "ui/ResourceImages.h", true},
        {"platform/profile/PrivateProfile.cpp", "platform/files/AtomicFile.h", true},
        {"platform/shell/Browser.cpp", "ui/CWnd.h", false},
        {"events/PublishedAddressBook.h", "dialogs/CMainPropertyPage.h", false},
        {"newroom/Thing.cpp", "ui/CWnd.h", false},
        {"ui/CWnd.cpp", "newroom/Thing.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!Violation(c.file, c.target).has_value(), c.allowed)
            << c.file << " -> " << c.target;
}

TEST(IncludeDirectionTest, AFindingNamesFileAndLine) {
    const fs::path root = fs::path(testing::TempDir()) / "include-direction";
    // Files left by an interrupted run would otherwise add findings of their own.
    fs::remove_all(root);
    fs::create_directories(root / "web");
    std::ofstream(root / "web" / "Page.cpp")
        << "#include \"web/Page.h\"\n\n  #  include \"dialogs/CMainPropertyPage.h\"\n"
           "#include <dialogs/Ignored.h>\n";
    const auto findings = CheckTree(root);
    // This has to be an ASSERT, since the lines below index the first finding.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].where, "src/web/Page.cpp:3");
    EXPECT_NE(findings[0].why.find("web may not include dialogs"), std::string::npos);
    fs::remove_all(root);
}

}  // namespace
