/*
 * Receives the control's events as dispatch calls and passes them to the handler given at
 * construction. The type information in m_events serves name lookup, argument checking and
 * GetTypeInfo alike, so it must outlive the sink.
 */
#include "CHostEvents.h"

#include "platform/automation/DispatchSupport.h"

using namespace automation;

HRESULT CHostEvents::QueryInterface(const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    // The event interface's own ID gets the same dispatch pointer, since events arrive through
    // Invoke.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_events.iid) {
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CHostEvents::GetIDsOfNames(const std::vector<std::string>& names,
                                   std::vector<DISPID>* ids) {
    return LookUpIDsOfNames(m_events, names, ids);
}

HRESULT CHostEvents::Invoke(DISPID member, std::uint16_t flags, std::vector<Variant>& args,
                            Variant* /*result*/, ExcepInfo* /*excepInfo*/, unsigned* argError) {
    const MemberInfo* event = nullptr;
    bool put = false;
    const HRESULT checked = PrepareInvoke(m_events, member, flags, args, argError, &event, &put);
    // An event that fails the check never reaches the handler.
    if (Failed(checked)) return checked;
    m_handler(*event, args);
    return S_OK;
}

HRESULT CHostEvents::GetTypeInfo(const InterfaceInfo** info) {
    if (!info) return E_POINTER;
    *info = &m_events;
    return S_OK;
}
