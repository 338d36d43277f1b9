#include "platform/automation/CEventSinks.h"

namespace automation {

CEventSinks::~CEventSinks() {
    for (auto& [cookie, sink] : m_sinks) sink->Release();
}

HRESULT CEventSinks::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    void* found = nullptr;
    if (Failed(sink->QueryInterface(m_iid, &found)) &&
        Failed(sink->QueryInterface(IID_IDispatch, &found)))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, static_cast<IDispatch*>(found));
    return S_OK;
}

HRESULT CEventSinks::Unadvise(std::uint32_t cookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            IDispatch* sink = it->second;
            m_sinks.erase(it);
            sink->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void CEventSinks::Fire(DISPID event, std::vector<Variant>& args) {
    std::vector<IDispatch*> sinks;
    for (auto& [cookie, sink] : m_sinks) {
        sink->AddRef();
        sinks.push_back(sink);
    }
    for (IDispatch* sink : sinks) {
        sink->Invoke(event, DISPATCH_METHOD, args, nullptr, nullptr, nullptr);
        sink->Release();
    }
}

}  // namespace automation
