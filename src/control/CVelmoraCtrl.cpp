#include "control/CVelmoraCtrl.h"

#include "control/ControlWindowsLoader.h"
#include "control/VelmoraTypeLib.h"
#include "platform/messagebox/MessageBox.h"
#include "resources/Resources.h"
#include "resources/StringTable.h"
#include "store/CAddresses.h"
#include "store/CWriteTransaction.h"
#include "ui/ApplicationServices.h"

#include <QPainter>
#include <QRect>

#include <sqlite3.h>

#include <climits>
#include <system_error>

namespace {

// Live controls of this module; the database engine's memory is given back with the last.
int g_instances = 0;

automation::ControlClass VelmoraControlClass() {
    return {velmora::CLSID_Velmora,
            &velmora::VelmoraDispatchInfo(),
            &velmora::VelmoraEventsInfo(),
            velmora::kControlMiscStatus,
            1,
            0,
            {velmora::CLSID_VelmoraPropPage}};
}

std::filesystem::path AbsoluteFile(const std::string& file) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(file.empty() ? "address.mdb" : file);
    const auto absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

CVelmoraCtrl::CVelmoraCtrl(automation::ModuleLock& lock)
    : COleControl(VelmoraControlClass(), lock) {
    ++g_instances;
    ui::InstallApplicationServices();
    // A box of ours without a caption of its own is the address book's, not the host program's.
    ui::SetApplicationTitle(resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION));
}

CVelmoraCtrl::~CVelmoraCtrl() {
    CloseStore();
    // SQLite keeps no engine-wide state that needs closing; the last control gives back the
    // engine's cached memory. The library itself stays up, as the host may use it too.
    if (--g_instances == 0) sqlite3_release_memory(INT_MAX);
}

void CVelmoraCtrl::OpenStore(const std::string& file) {
    m_storeFile = AbsoluteFile(file);
    auto store = std::make_unique<CAddresses>(file);
    const bool opened = store->OpenOrCreate();
    // The store tells why it failed; the user reads it here, from the control that wanted it.
    if (store->DefaultFileWasReadOnly()) {
        platform::ShowMessageBox(resources::LoadString(resources::IDS_DATABASE_READ_ONLY),
                                 resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                                 platform::MB_OK, nullptr);
    }
    if (!opened) {
        platform::ShowMessageBox(store->OpenError(), "",
                                 platform::MB_ICONEXCLAMATION | platform::MB_OK);
        return;
    }
    m_pAddresses = std::move(store);
}

void CVelmoraCtrl::CloseStore() {
    // The sheet goes first, so no page, nor the store its page published, outlives the store.
    if (m_windows) m_windows->ForgetMainSheet();
    m_pAddresses.reset();
}

ControlWindows* CVelmoraCtrl::Windows() {
    if (!m_windows) {
        std::string error;
        m_windows = ControlWindowsLoader::Load(&error);
        if (!m_windows)
            platform::ShowMessageBox(error, "", platform::MB_ICONEXCLAMATION | platform::MB_OK);
    }
    return m_windows.get();
}

void CVelmoraCtrl::FollowDatabasePath() {
    if (m_bInMainDialog) return;
    // A file is tried once: one that could not be opened is not asked again (nor its message
    // shown again) until DatabasePath names another.
    if (!m_storeFile.empty()) {
        if (m_databasePath.empty() || AbsoluteFile(m_databasePath) == m_storeFile) return;
        CloseStore();
    }
    OpenStore(m_databasePath);
}

void CVelmoraCtrl::SetDatabasePath(const std::string& path) {
    m_databasePath = path;
    OnDatabasePathChanged();
}

void CVelmoraCtrl::OnDatabasePathChanged() { SetModifiedFlag(); }

bool CVelmoraCtrl::DoMainDialog() {
    if (m_bInMainDialog) return true;
    FollowDatabasePath();
    m_bInMainDialog = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_bInMainDialog};
    if (!m_pAddresses) return true;
    // Made when first asked for, so a host that only adds entries never builds a window nor
    // loads what windows need.
    if (ControlWindows* windows = Windows()) windows->DoMainDialog(this, m_pAddresses.get());
    return true;
}

bool CVelmoraCtrl::AddUser(const std::string& name, const std::string& address,
                           const std::string& connectType, const std::string& /*videoFormat*/,
                           const std::string& /*audioFormat*/, bool sendAudio, bool receiveAudio,
                           bool sendVideo, bool receiveVideo, std::int16_t maxBandwidth,
                           const std::string& notes, const std::string& picture) {
    FollowDatabasePath();
    if (!m_pAddresses) return false;
    // The ID is taken and the row written in one transaction, so concurrent writers never
    // pick the same ID.
    CWriteTransaction transaction(*m_pAddresses);
    const std::int32_t id = m_pAddresses->GetNextFreeID();
    m_pAddresses->NewRecord();
    m_pAddresses->SetName(name);
    m_pAddresses->SetAddress(address);
    m_pAddresses->SetID(id);
    m_pAddresses->SetConnectType(connectType);
    m_pAddresses->SetNotes(notes);
    m_pAddresses->SetPicture(picture);
    // The table keeps video before audio; the call arguments come audio first.
    m_pAddresses->SetSendVideo(sendVideo);
    m_pAddresses->SetRecvVideo(receiveVideo);
    m_pAddresses->SetSendAudio(sendAudio);
    m_pAddresses->SetRecvAudio(receiveAudio);
    m_pAddresses->SetBandwidth(std::to_string(maxBandwidth));
    m_pAddresses->SaveRecord();
    transaction.Commit();
    return true;
}

void CVelmoraCtrl::AboutBox() {
    if (ControlWindows* windows = Windows()) windows->AboutBox();
}

bool CVelmoraCtrl::VerifyAddress(const std::string& address, const std::string& connectType) {
    bool valid = false;
    std::vector<automation::Variant> args = {automation::Variant::Text(address),
                                             automation::Variant::Text(connectType),
                                             automation::Variant::BoolRef(&valid)};
    FireEvent(velmora::EVENTID_VERIFYADDRESS, args);
    return valid;
}

void CVelmoraCtrl::CallUser(const std::string& name, const std::string& address,
                            const std::string& connectType, const std::string& videoFormat,
                            const std::string& audioFormat, bool sendAudio, bool receiveAudio,
                            bool sendVideo, bool receiveVideo, std::int16_t maxBandwidth) {
    if (m_windows) m_windows->CancelMainSheet();
    using automation::Variant;
    std::vector<Variant> args = {Variant::Text(name),         Variant::Text(address),
                                 Variant::Text(connectType),  Variant::Text(videoFormat),
                                 Variant::Text(audioFormat),  Variant::Bool(sendAudio),
                                 Variant::Bool(receiveAudio), Variant::Bool(sendVideo),
                                 Variant::Bool(receiveVideo), Variant::Int16(maxBandwidth)};
    FireEvent(velmora::EVENTID_CALLUSER, args);
}

void CVelmoraCtrl::InvokeMember(const automation::MemberInfo& member, bool put,
                                std::vector<automation::Variant>& a, automation::Variant* result) {
    using automation::Variant;
    switch (member.id) {
        case velmora::DISPID_DATABASEPATH:
            if (put)
                SetDatabasePath(a[0].bstrVal);
            else
                *result = Variant::Text(GetDatabasePath());
            break;
        case velmora::DISPID_DOMAINDIALOG:
            *result = Variant::Bool(DoMainDialog());
            break;
        case velmora::DISPID_ADDUSER:
            *result = Variant::Bool(AddUser(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal,
                                            a[4].bstrVal, a[5].boolVal, a[6].boolVal, a[7].boolVal,
                                            a[8].boolVal, a[9].iVal, a[10].bstrVal, a[11].bstrVal));
            break;
        case automation::DISPID_ABOUTBOX:
            AboutBox();
            break;
    }
}

std::string CVelmoraCtrl::UserTypeName() const { return resources::LoadString(1); }

void CVelmoraCtrl::OnDraw(void* drawingContext, const automation::Rect& bounds) {
    auto* painter = static_cast<QPainter*>(drawingContext);
    const QRect rect(QPoint(bounds.left, bounds.top), QPoint(bounds.right - 1, bounds.bottom - 1));
    painter->fillRect(rect, Qt::white);
    painter->drawEllipse(rect);
}
