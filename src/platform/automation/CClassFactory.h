#pragma once

#include "platform/automation/IClassFactory.h"
#include "platform/automation/ModuleLock.h"

namespace automation {

// The class object of one class: lives as long as its module (a static object, so references
// to it never delete it) and makes a new object on every request.
class CClassFactory final : public IClassFactory {
  public:
    using Creator = HRESULT (*)(const Guid& iid, void** object);

    CClassFactory(const Guid& clsid, Creator create, ModuleLock& lock)
        : m_clsid(clsid), m_create(create), m_lock(lock) {}

    const Guid& Clsid() const { return m_clsid; }

    HRESULT QueryInterface(const Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) override;
    HRESULT LockServer(bool lock) override;

  private:
    Guid m_clsid;
    Creator m_create;
    ModuleLock& m_lock;
    std::atomic<std::uint32_t> m_refs{1};
};

}  // namespace automation
