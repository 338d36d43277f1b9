/*
 * Serves as the class object through which callers create instances, passing the making itself to
 * the function given at construction.
 */
#include "platform/automation/CClassFactory.h"

namespace automation {

HRESULT CClassFactory::QueryInterface(const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t CClassFactory::AddRef() { return ++m_refs; }

// A count of 1 is answered without decrementing, because that first reference stands for the
// static object itself.
std::uint32_t CClassFactory::Release() { return m_refs > 1 ? --m_refs : 1; }

HRESULT CClassFactory::CreateInstance(IUnknown* outer, const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An outer object means aggregation, which is refused before the creator runs.
    if (outer) return CLASS_E_NOAGGREGATION;
    return m_create(iid, object);
}

HRESULT CClassFactory::LockServer(bool lock) {
    if (lock)
        m_lock.Lock();
    else
        m_lock.Unlock();
    return S_OK;
}

}  // namespace automation
