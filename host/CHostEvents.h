#pragma once

#include "platform/automation/IDispatch.h"

#include <functional>

// The host's event sink: answers the control's event interface, checks each event's
// arguments against the interface's type information and hands it to a handler.
class CHostEvents final : public automation::IDispatch {
  public:
    using Handler = std::function<void(const automation::MemberInfo& event,
                                       std::vector<automation::Variant>& args)>;

    CHostEvents(const automation::InterfaceInfo& events, Handler handler)
        : m_events(events), m_handler(std::move(handler)) {}

    automation::HRESULT QueryInterface(const automation::Guid& iid, void** object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    // Owned by the host, which outlives every connection; the count only guards misuse.
    std::uint32_t Release() override { return m_refs > 1 ? --m_refs : 1; }

    automation::HRESULT GetIDsOfNames(const std::vector<std::string>& names,
                                      std::vector<automation::DISPID>* ids) override;
    automation::HRESULT Invoke(automation::DISPID member, std::uint16_t flags,
                               std::vector<automation::Variant>& args, automation::Variant* result,
                               automation::ExcepInfo* excepInfo, unsigned* argError) override;
    automation::HRESULT GetTypeInfo(const automation::InterfaceInfo** info) override;

  private:
    const automation::InterfaceInfo& m_events;
    Handler m_handler;
    std::uint32_t m_refs = 1;
};
