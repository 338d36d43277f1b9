#include "web/CFour11PropertyPage.h"

#include "platform/messagebox/MessageBox.h"
#include "platform/shell/ClassesRoot.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/StartProgram.h"
#include "resources/Resources.h"
#include "settings/SettingsFile.h"
#include "ui/CDataExchange.h"
#include "ui/Notifications.h"

#include <optional>
#include <vector>

namespace {

using resources::IDC_FOUR11;
using resources::IDC_MIRABOLD;

// The directory sites, written to the settings the first time a button finds its key empty.
constexpr const char* kFour11Default =
    "http://www.four11.example/cgi-bin/Four11Main?AffinitySearch&source=qrn";
constexpr const char* kMiraboldDefault = "http://search.mirabold.example";

// Registry values are read into a buffer of this size; a longer value fails the read.
constexpr std::size_t kValueBuffer = 512;

struct ProgramText {
    std::string text;
    // Taken from between double quotes: one path, blanks and all.
    bool quoted = false;
};

// The program part of a registry command: a quoted path at its start (or after one character)
// stands alone; otherwise what comes before the first quote, then before the blank ahead of
// "%1".
ProgramText ProgramOf(std::string command) {
    ProgramText program;
    const auto q = command.find('"');
    if (q != std::string::npos && q <= 1) {
        command.erase(0, q + 1);
        const auto r = command.find('"');
        if (r != std::string::npos) {
            if (r - q == 1) command.erase(0, r + 1);
            const auto end = command.find('"');
            command = end == std::string::npos ? std::string() : command.substr(0, end);
            program.quoted = true;
        }
    } else if (q != std::string::npos) {
        command.resize(q);
    }
    const auto p = command.find("%1");
    if (p != std::string::npos) command = p == 0 ? std::string() : command.substr(0, p - 1);
    program.text = std::move(command);
    return program;
}

}  // namespace

CFour11PropertyPage::CFour11PropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_WEB_SEARCH)) {}

void CFour11PropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_MIRABOLD, m_miraboldButton);
    ui::DDX_Control(pDX, IDC_FOUR11, m_four11Button);
}

bool CFour11PropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CancelToClose();
    return true;
}

bool CFour11PropertyPage::OnSetActive() {
    const bool active = CPropertyPage::OnSetActive();
    if (m_miraboldBitmap.isNull())
        m_miraboldBitmap = resources::LoadBitmap(resources::IDB_MIRABOLD);
    m_miraboldButton.SetBitmap(m_miraboldBitmap);
    if (m_four11Bitmap.isNull()) m_four11Bitmap = resources::LoadBitmap(resources::IDB_FOUR11);
    m_four11Button.SetBitmap(m_four11Bitmap);
    return active;
}

bool CFour11PropertyPage::OnCommand(int id, int notifyCode) {
    if (notifyCode == ui::BN_CLICKED && id == IDC_FOUR11) {
        OnFour11();
        return true;
    }
    if (notifyCode == ui::BN_CLICKED && id == IDC_MIRABOLD) {
        OnMirabold();
        return true;
    }
    return CPropertyPage::OnCommand(id, notifyCode);
}

void CFour11PropertyPage::OnFour11() {
    OpenSetting(&SettingsFile::ReadFour11WebPage, &SettingsFile::WriteFour11WebPage,
                kFour11Default);
}

void CFour11PropertyPage::OnMirabold() {
    OpenSetting(&SettingsFile::ReadMiraboldWebPage, &SettingsFile::WriteMiraboldWebPage,
                kMiraboldDefault);
}

void CFour11PropertyPage::OpenSetting(void (*read)(std::string&), void (*write)(const std::string&),
                                      const char* defaultUrl) {
    std::string url;
    read(url);
    if (url.empty()) {
        url = defaultUrl;
        write(url);
    }
    OpenWebPage(url);
}

std::string CFour11PropertyPage::GetBrowserCommand() const {
    const platform::shell::ClassesRoot root;
    const auto read = [&root](const std::string& key) -> std::optional<std::string> {
        auto value = root.DefaultValue(key);
        if (value && value->size() >= kValueBuffer) return std::nullopt;
        return value;
    };
    const auto fileClass = read(".htm");
    if (!fileClass || fileClass->empty() || !root.KeyExists(*fileClass)) return {};
    const std::string shell = *fileClass + "\\shell";
    if (!read(*fileClass) || !root.KeyExists(shell)) return {};
    const std::string open = shell + "\\open";
    if (!read(open) || !root.KeyExists(open)) return {};
    return read(open + "\\command").value_or("");
}

void CFour11PropertyPage::OpenWebPage(const std::string& url) {
    const ProgramText program = ProgramOf(GetBrowserCommand());
    // Started directly, never through a shell: the program's own words, then the URL as one
    // argument. A URL that looks like an option is not handed over at all.
    std::optional<std::vector<std::string>> words;
    if (program.quoted)
        words = std::vector<std::string>{program.text};
    else
        words = platform::shell::SplitCommandLine(program.text);
    bool started = false;
    if (words && !words->empty() && !url.empty() && url.front() != '-') {
        words->push_back(url);
        started = platform::shell::StartDetached(*words);
    }
    if (started) {
        if (m_pSheet != nullptr) m_pSheet->EndDialog(ui::IDOK);
        return;
    }
    platform::ShowMessageBox(resources::LoadString(resources::IDS_NO_WEB_BROWSER), "",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, GetWindow());
}
