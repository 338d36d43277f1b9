/*
 * Gives the property page a reference-counted object that reports its caption and size and runs it
 * in a modal frame, keeping the module locked from construction to destruction.
 */
#include "control/CVelmoraPropPageObject.h"

#include "resources/Resources.h"
#include "ui/CPropertySheet.h"

#include <QWidget>

using namespace automation;

CVelmoraPropPageObject::CVelmoraPropPageObject(ModuleLock& lock) : m_lock(lock) {
    m_lock.ObjectCreated();
}

CVelmoraPropPageObject::~CVelmoraPropPageObject() { m_lock.ObjectDestroyed(); }

HRESULT CVelmoraPropPageObject::QueryInterface(const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
        AddRef();
        *object = static_cast<IPropertyPage*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t CVelmoraPropPageObject::Release() {
    // The count starts at one for the creator, so a successful QueryInterface makes it two and two
    // releases destroy the object. The result is copied first because m_refs is gone after the
    // delete.
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CVelmoraPropPageObject::GetPageInfo(PropertyPageInfo* info) {
    if (!info) return E_POINTER;
    const auto& page = m_page.GetTemplate();
    *info = {m_page.GetCaption(), page.cx, page.cy};
    return S_OK;
}

HRESULT CVelmoraPropPageObject::ShowFrame(void* owner) {
    // The frame is titled as the framework titles an object's properties frame.
    ui::CPropertySheet frame(resources::LoadString(1) + " Properties",
                             static_cast<QWidget*>(owner));
    frame.m_psh.dwFlags |= ui::PSH_NOAPPLYNOW;
    // The frame gets a pointer to the member page, which outlives this local frame.
    frame.AddPage(&m_page);
    frame.DoModal();
    return S_OK;
}
