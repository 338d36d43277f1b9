#pragma once

#include "dialogs/CVelmoraPropPage.h"
#include "platform/automation/IPropertyPage.h"
#include "platform/automation/ModuleLock.h"

// The property page class object that the page's class factory makes: the control's one
// (empty) property page, CVelmoraPropPage, shown in a properties frame.
class CVelmoraPropPageObject final : public automation::IPropertyPage {
  public:
    explicit CVelmoraPropPageObject(automation::ModuleLock& lock);
    CVelmoraPropPageObject(const CVelmoraPropPageObject&) = delete;
    CVelmoraPropPageObject& operator=(const CVelmoraPropPageObject&) = delete;

    automation::HRESULT QueryInterface(const automation::Guid& iid, void** object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;

    automation::HRESULT GetPageInfo(automation::PropertyPageInfo* info) override;
    automation::HRESULT ShowFrame(void* owner) override;

  private:
    ~CVelmoraPropPageObject();

    automation::ModuleLock& m_lock;
    CVelmoraPropPage m_page;
    std::uint32_t m_refs = 1;
};
