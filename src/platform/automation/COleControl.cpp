/*
 * Implements the side of a control that its container talks to, taking what differs between
 * controls from ControlClass and three virtual functions. Calls come in through Invoke, which
 * checks them, has the derived class run the member and turns exceptions into result codes; events
 * go out through m_sinks. The persistence and extent methods share the width, the height and the
 * modified flag.
 */
#include "platform/automation/COleControl.h"

#include "platform/automation/ControlStream.h"
#include "platform/automation/DispatchSupport.h"
#include "platform/automation/RefPtr.h"

#include <exception>
#include <utility>

namespace automation {

// m_sinks reads m_class, since the parameter has been moved from by then, so m_class must stay
// declared before m_sinks.
COleControl::COleControl(ControlClass controlClass, ModuleLock& lock)
    : m_class(std::move(controlClass)), m_lock(lock), m_sinks(m_class.events->iid) {
    m_lock.ObjectCreated();
}

// Balances the ObjectCreated of the constructor.
COleControl::~COleControl() { m_lock.ObjectDestroyed(); }

HRESULT COleControl::QueryInterface(const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each cast picks the base whose function table the caller expects, as a void pointer cannot
    // be adjusted later. IUnknown is answered through the IDispatch base each time, so two
    // IUnknown pointers to one control compare equal.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_class.dispatch->iid)
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IConnectionPoint)
        *object = static_cast<IConnectionPoint*>(this);
    else if (iid == IID_IPersistStreamInit)
        *object = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IOleObject)
        *object = static_cast<IOleObject*>(this);
    else if (iid == IID_ISpecifyPropertyPages)
        *object = static_cast<ISpecifyPropertyPages*>(this);
    else if (iid == IID_IViewObject)
        *object = static_cast<IViewObject*>(this);
    else
        return E_NOINTERFACE;
    // Reached only when an interface matched; the caller owns this reference and must release it.
    AddRef();
    return S_OK;
}

std::uint32_t COleControl::AddRef() { return ++m_refs; }

std::uint32_t COleControl::Release() {
    // The count is copied because m_refs is gone once the object has deleted itself.
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT COleControl::GetIDsOfNames(const std::vector<std::string>& names,
                                   std::vector<DISPID>* ids) {
    return LookUpIDsOfNames(*m_class.dispatch, names, ids);
}

HRESULT COleControl::Invoke(DISPID member, std::uint16_t flags, std::vector<Variant>& args,
                            Variant* result, ExcepInfo* excepInfo, unsigned* argError) {
    m_owner.Check();
    const MemberInfo* info = nullptr;
    bool put = false;
    // Finds the member and tells a property put from other calls. A failure here returns before
    // any member code runs and leaves excepInfo untouched.
    const HRESULT checked =
        PrepareInvoke(*m_class.dispatch, member, flags, args, argError, &info, &put);
    if (Failed(checked)) return checked;
    // Gives the member a place for its result even when the caller passes none, and keeps a failed
    // call from changing the caller's variant.
    Variant value;
    // The object may be released by a handler of an event fired from the member.
    const RefPtr<COleControl> keepAlive(this);
    // No exception may cross into the caller, whatever its type.
    try {
        InvokeMember(*info, put, args, &value);
    } catch (const std::exception& error) {
        if (excepInfo) *excepInfo = {UserTypeName(), error.what(), E_FAIL};
        return DISP_E_EXCEPTION;
    } catch (...) {
        if (excepInfo) *excepInfo = {UserTypeName(), "An unexpected error occurred.", E_UNEXPECTED};
        return DISP_E_EXCEPTION;
    }
    if (result) *result = std::move(value);
    return S_OK;
}

HRESULT COleControl::GetTypeInfo(const InterfaceInfo** info) {
    if (!info) return E_POINTER;
    *info = m_class.dispatch;
    return S_OK;
}

HRESULT COleControl::FindConnectionPoint(const Guid& iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // There is one connection point, for the event interface, and the control itself plays it;
    // hence the AddRef on this object for the pointer handed out.
    if (iid != m_class.events->iid) return CONNECT_E_NOCONNECTION;
    AddRef();
    *point = this;
    return S_OK;
}

HRESULT COleControl::GetConnectionInterface(Guid* iid) {
    if (!iid) return E_POINTER;
    *iid = m_class.events->iid;
    return S_OK;
}

HRESULT COleControl::Advise(IUnknown* sink, std::uint32_t* cookie) {
    m_owner.Check();
    return m_sinks.Advise(sink, cookie);
}

HRESULT COleControl::Unadvise(std::uint32_t cookie) {
    m_owner.Check();
    return m_sinks.Unadvise(cookie);
}

HRESULT COleControl::GetClassID(Guid* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = m_class.clsid;
    return S_OK;
}

// S_FALSE is a success code too, so a caller must compare with S_OK and not merely test for
// failure.
HRESULT COleControl::IsDirty() { return m_modified ? S_OK : S_FALSE; }

HRESULT COleControl::Load(std::string_view stream) {
    ControlState state;
    // The stream is read into a local state first, so a rejected one leaves the extent and the
    // modified flag as they were.
    const HRESULT read = ReadControlState(stream, m_class.majorVersion, &state);
    if (Failed(read)) return read;
    m_width = state.width;
    m_height = state.height;
    m_modified = false;
    return S_OK;
}

HRESULT COleControl::Save(std::string* stream, bool clearDirty) {
    if (!stream) return E_POINTER;
    *stream = WriteControlState({m_class.majorVersion, m_class.minorVersion, m_width, m_height});
    // With clearDirty false the control stays modified, which suits writing a copy that does not
    // replace the stored state.
    if (clearDirty) m_modified = false;
    return S_OK;
}

HRESULT COleControl::InitNew() {
    // Resets only the flag; the extent keeps its defaults or whatever an earlier SetExtent or Load
    // gave it.
    m_modified = false;
    return S_OK;
}

HRESULT COleControl::GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) {
    if (!status) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
    *status = m_class.miscStatus;
    return S_OK;
}

HRESULT COleControl::GetUserType(std::string* name) {
    if (!name) return E_POINTER;
    *name = UserTypeName();
    return S_OK;
}

HRESULT COleControl::GetUserClassID(Guid* clsid) { return GetClassID(clsid); }

HRESULT COleControl::SetExtent(std::uint32_t aspect, std::int32_t width, std::int32_t height) {
    // Everything is checked before the first write, so a refused call changes neither side. Zero
    // is accepted.
    if (aspect != DVASPECT_CONTENT || width < 0 || height < 0) return E_INVALIDARG;
    m_width = width;
    m_height = height;
    // The extent is part of what Save writes, so setting it marks the control modified, even when
    // the size is the same as before.
    m_modified = true;
    return S_OK;
}

HRESULT COleControl::GetExtent(std::uint32_t aspect, std::int32_t* width, std::int32_t* height) {
    if (!width || !height) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

HRESULT COleControl::GetPages(std::vector<Guid>* pages) {
    // The caller's vector is replaced, not added to, and ends up empty for a control without
    // property pages.
    if (!pages) return E_POINTER;
    *pages = m_class.propertyPages;
    return S_OK;
}

HRESULT COleControl::Draw(std::uint32_t aspect, void* drawingContext, const Rect& bounds) {
    if (!drawingContext) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
    // OnDraw reports no result, so a drawing that returns counts as done.
    OnDraw(drawingContext, bounds);
    return S_OK;
}

}  // namespace automation
