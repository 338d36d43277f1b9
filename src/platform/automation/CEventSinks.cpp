/*
 * Keeps the attached event receivers and calls them in turn. Each entry owns one reference, taken
 * in Advise and given back by Unadvise or the destructor.
 */
#include "platform/automation/CEventSinks.h"

#include "platform/automation/RefPtr.h"

namespace automation {

CEventSinks::~CEventSinks() {
    for (auto& [cookie, sink] : m_sinks) sink->Release();
}

HRESULT CEventSinks::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    void* found = nullptr;
    // A sink that does not know the event interface by its own id is still accepted through plain
    // IDispatch.
    if (Failed(sink->QueryInterface(m_iid, &found)) &&
        Failed(sink->QueryInterface(IID_IDispatch, &found)))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    // QueryInterface has already added the reference the list keeps, so no AddRef follows.
    m_sinks.emplace_back(*cookie, static_cast<IDispatch*>(found));
    return S_OK;
}

HRESULT CEventSinks::Unadvise(std::uint32_t cookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            IDispatch* sink = it->second;
            // The entry goes before the release, which may run sink code that calls back into this
            // list.
            m_sinks.erase(it);
            sink->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void CEventSinks::Fire(DISPID event, std::vector<Variant>& args) {
    std::vector<RefPtr<IDispatch>> sinks;
    sinks.reserve(m_sinks.size());
    // Firing walks this copy: a sink detached meanwhile still gets the event, and one attached
    // meanwhile waits for the next.
    for (auto& [cookie, sink] : m_sinks) sinks.emplace_back(sink);
    for (const RefPtr<IDispatch>& sink : sinks) {
        // A sink's failure, even one that throws, neither stops the others nor reaches the
        // member that fired.
        try {
            sink->Invoke(event, DISPATCH_METHOD, args, nullptr, nullptr, nullptr);
        } catch (...) {
        }
    }
}

}  // namespace automation
