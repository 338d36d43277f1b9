#pragma once

#include "platform/automation/CEventSinks.h"
#include "platform/automation/IConnectionPointContainer.h"
#include "platform/automation/IDispatch.h"
#include "platform/automation/IOleObject.h"
#include "platform/automation/IPersistStreamInit.h"
#include "platform/automation/ISpecifyPropertyPages.h"
#include "platform/automation/IViewObject.h"
#include "platform/automation/ModuleLock.h"
#include "platform/thread/OwnerThread.h"

#include <string>
#include <vector>

namespace automation {

// What the framework needs to know of a control class.
struct ControlClass {
    Guid clsid;
    const InterfaceInfo* dispatch;
    const InterfaceInfo* events;
    std::uint32_t miscStatus;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::vector<Guid> propertyPages;
};

// The framework part of an in-process control: one object answering its dispatch interface
// (checked against the type information before a member runs), the connection point of its
// event interface, persistence of its version and extent, its status bits, user type, property
// pages and drawing. A derived class runs its members in InvokeMember; an exception escaping a
// member ends the call with DISP_E_EXCEPTION and the message in the caller's ExcepInfo. The
// object deletes itself when its last reference goes; it is made with one reference.
//
// The object and its events belong to the thread that made it, the host's user-interface
// thread: debug builds stop on a call or an advise from another thread.
class COleControl : public IDispatch,
                    public IConnectionPointContainer,
                    public IConnectionPoint,
                    public IPersistStreamInit,
                    public IOleObject,
                    public ISpecifyPropertyPages,
                    public IViewObject {
  public:
    COleControl(ControlClass controlClass, ModuleLock& lock);
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;

    HRESULT QueryInterface(const Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>* ids) override;
    HRESULT Invoke(DISPID member, std::uint16_t flags, std::vector<Variant>& args, Variant* result,
                   ExcepInfo* excepInfo, unsigned* argError) override;
    HRESULT GetTypeInfo(const InterfaceInfo** info) override;

    HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** point) override;
    HRESULT GetConnectionInterface(Guid* iid) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    HRESULT GetClassID(Guid* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(std::string_view stream) override;
    HRESULT Save(std::string* stream, bool clearDirty) override;
    HRESULT InitNew() override;

    HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) override;
    HRESULT GetUserType(std::string* name) override;
    HRESULT GetUserClassID(Guid* clsid) override;
    HRESULT SetExtent(std::uint32_t aspect, std::int32_t width, std::int32_t height) override;
    HRESULT GetExtent(std::uint32_t aspect, std::int32_t* width, std::int32_t* height) override;

    HRESULT GetPages(std::vector<Guid>* pages) override;

    HRESULT Draw(std::uint32_t aspect, void* drawingContext, const Rect& bounds) override;

  protected:
    virtual ~COleControl();

    // Runs a member whose arguments have been checked and converted to the declared types.
    virtual void InvokeMember(const MemberInfo& member, bool put, std::vector<Variant>& args,
                              Variant* result) = 0;
    virtual std::string UserTypeName() const = 0;
    virtual void OnDraw(void* drawingContext, const Rect& bounds) = 0;

    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    // Fires an event of the event interface at every attached sink, synchronously.
    void FireEvent(DISPID event, std::vector<Variant>& args) { m_sinks.Fire(event, args); }

  private:
    ControlClass m_class;
    ModuleLock& m_lock;
    CEventSinks m_sinks;
    std::uint32_t m_refs = 1;
    platform::OwnerThread m_owner;
    bool m_modified = false;
    // HIMETRIC; one inch by half an inch until the container sets it.
    std::int32_t m_width = 2540;
    std::int32_t m_height = 1270;
};

}  // namespace automation
