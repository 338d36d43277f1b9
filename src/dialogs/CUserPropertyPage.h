#pragma once

#include "store/EntryPictures.h"
#include "ui/CEdit.h"
#include "ui/CPropertyPage.h"
#include "ui/CStatic.h"

#include <optional>
#include <string>

class CUserSheetEvents;

// The User Information sheet's General page (template 108): the entry's name, address and
// picture, with a preview of the picture. The name and address hold at most 50 characters, the
// picture's path as many as the book's Picture column, 255.
class CUserPropertyPage : public ui::CPropertyPage {
  public:
    static constexpr int kMaxChars = 50;
    static constexpr int kMaxPictureChars = 255;

    CUserPropertyPage();

    void SetSheetEvents(CUserSheetEvents* events) { m_pEvents = events; }

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetAddress(const std::string& address) { m_address = address; }
    const std::string& GetAddress() const { return m_address; }
    void SetPicture(const std::string& picture) { m_picture = picture; }
    const std::string& GetPicture() const { return m_picture; }
    // Where the preview finds a picture named relative to the address book.
    void SetPictures(const EntryPictures& pictures) { m_pictures = pictures; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnCommand(int id, int notifyCode) override;
    bool OnApply() override;

  private:
    void OnNameChanged();
    void OnAddressChanged();
    void OnSelectPicture();
    void RefreshPreview();
    bool Refuse(int messageId);

    ui::CEdit m_nameBox;
    ui::CEdit m_addressBox;
    ui::CStatic m_preview;
    std::string m_name;
    std::string m_address;
    std::string m_picture;
    std::optional<EntryPictures> m_pictures;
    CUserSheetEvents* m_pEvents = nullptr;
};
