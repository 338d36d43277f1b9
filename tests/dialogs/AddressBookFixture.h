#pragma once

// What the address book page tests share: a real address.mdb in a fresh current directory, a
// host that answers VerifyAddress from a rule and records CallUser, the main sheet on top, and
// user actions on the page's controls.
#include "dialogs/CMainPropertyPage.h"
#include "dialogs/CMainPropertySheet.h"
#include "events/CControlEvents.h"
#include "store/AddressRecord.h"
#include "store/CAddresses.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"
#include "support/TestHost.h"
#include "ui/CPropertySheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class AddressBookTest : public ::testing::Test {
  protected:
    AddressBookTest() : cwd(folder.Path()) {}

    void SetUp() override {
        store = std::make_unique<CAddresses>("");
        ASSERT_TRUE(store->OpenOrCreate());
    }

    void AddEntry(std::int32_t id, const std::string& name, const std::string& address = "1234",
                  const std::string& connectType = "Modem", const std::string& picture = "",
                  const std::string& notes = "") {
        store->NewRecord();
        store->SetID(id);
        store->SetName(name);
        store->SetAddress(address);
        store->SetConnectType(connectType);
        store->SetPicture(picture);
        store->SetNotes(notes);
        store->SaveRecord();
    }

    std::optional<AddressRecord> Row(std::int32_t id) {
        if (!store->SeekID(id)) return std::nullopt;
        return store->GetRecord();
    }

    CMainPropertySheet& Sheet() {
        if (!sheet) {
            sheet = std::make_unique<CMainPropertySheet>(&host, store.get());
            host.sheet = sheet.get();
        }
        return *sheet;
    }
    CMainPropertyPage& Page() { return *dynamic_cast<CMainPropertyPage*>(Sheet().GetPage(0)); }

    // Shows the main sheet; `step` runs in it and must close it (Close() or a call).
    int Show(ModalDriver::Step step) {
        driver.Then(std::move(step));
        return Sheet().DoModal();
    }
    void Close() { Sheet().PressButton(ui::PSBTN_OK); }

    template <typename T = QWidget>
    T* Control(int id) {
        auto* control = dynamic_cast<T*>(Page().GetDlgItem(id));
        if (control == nullptr) ADD_FAILURE() << "no control " << id;
        return control;
    }
    QListView* List() { return Control<QListView>(1046); }
    std::vector<std::string> ListTexts();
    int Selected();
    std::string SelectedText();
    std::int32_t SelectedData();
    std::string Summary(int id) { return Control<QLabel>(id)->text().toStdString(); }
    bool CallEnabled() { return Control<QPushButton>(1020)->isEnabled(); }
    bool ShowsDefaultPicture();

    void Type(const QString& text);
    void ClearFind();
    void ClickItem(int row, Qt::MouseButton button = Qt::LeftButton);
    void DoubleClickItem(int row);
    // A right-click on an item as the desktop delivers it: the press, then the menu request.
    void RightClickItem(int row, QPoint* globalPos = nullptr);
    void ClickButton(int id);

    TempDir folder;
    CurrentDirectory cwd;
    RecordingMessageBox boxes;
    TestHost host;
    std::unique_ptr<CAddresses> store;
    ModalDriver driver;
    std::unique_ptr<CMainPropertySheet> sheet;
};

}  // namespace testing_support
