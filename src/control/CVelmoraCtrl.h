#pragma once

#include "events/CControlEvents.h"
#include "platform/automation/COleControl.h"

#include <filesystem>
#include <memory>
#include <string>

class CAddresses;
class ControlWindows;

// The address-book control: the automation object the host creates through the module's class
// factory. It owns the address store (opened before the first member that needs it; not when it
// could not be opened) and its windows (the main sheet, made on the store when it is first
// shown, and the About box, in the windows module loaded at the first of them) and is the pages'
// CControlEvents, turning their requests into the host's VerifyAddress and CallUser events.
class CVelmoraCtrl final : public automation::COleControl, public CControlEvents {
  public:
    // The store is opened when a member first needs it (DoMainDialog, AddUser), on the file
    // DatabasePath names by then, so a host that names its book first never touches the
    // default file in the current directory. Those members raise the store's exception when
    // the database file, table or index cannot be created.
    explicit CVelmoraCtrl(automation::ModuleLock& lock);

    bool HasStore() const { return m_pAddresses != nullptr; }

    // _DVelmora
    std::string GetDatabasePath() const { return m_databasePath; }
    void SetDatabasePath(const std::string& path);
    bool DoMainDialog();
    // False, writing nothing, when the control has no store.
    bool AddUser(const std::string& name, const std::string& address,
                 const std::string& connectType, const std::string& videoFormat,
                 const std::string& audioFormat, bool sendAudio, bool receiveAudio, bool sendVideo,
                 bool receiveVideo, std::int16_t maxBandwidth, const std::string& notes,
                 const std::string& picture);
    void AboutBox();

    // CControlEvents
    bool VerifyAddress(const std::string& address, const std::string& connectType) override;
    void CallUser(const std::string& name, const std::string& address,
                  const std::string& connectType, const std::string& videoFormat,
                  const std::string& audioFormat, bool sendAudio, bool receiveAudio, bool sendVideo,
                  bool receiveVideo, std::int16_t maxBandwidth) override;

  protected:
    ~CVelmoraCtrl() override;

    void InvokeMember(const automation::MemberInfo& member, bool put,
                      std::vector<automation::Variant>& args, automation::Variant* result) override;
    std::string UserTypeName() const override;
    // Draws on a QPainter: white fill, then an ellipse inscribed in the bounds with the
    // painter's pen and brush.
    void OnDraw(void* drawingContext, const automation::Rect& bounds) override;

  private:
    void OnDatabasePathChanged();
    // Opens the store on `file`; leaves it null on failure.
    void OpenStore(const std::string& file);
    void CloseStore();
    // Opens the store when it has not been opened yet, or moves to the file named by
    // DatabasePath when the host has named another one.
    void FollowDatabasePath();
    // The windows, loaded when first needed; null, the reason shown, when they cannot be.
    ControlWindows* Windows();

    std::unique_ptr<CAddresses> m_pAddresses;
    // The windows module's windows, loaded at the first window asked for.
    std::unique_ptr<ControlWindows> m_windows;
    bool m_bInMainDialog = false;
    std::string m_databasePath;
    // The file the store was last opened on (absolute), to tell when DatabasePath names another.
    std::filesystem::path m_storeFile;
};
