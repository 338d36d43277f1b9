#pragma once

#include "platform/automation/IDispatch.h"

#include <memory>
#include <string>
#include <vector>

// The host's hold on one control, created by ProgID through the registry and the class
// factory. Every member is reached by name through the dispatch interface; the event
// interface is found in the control's registered type library.
class CControlClient {
  public:
    // Nothing, with *error saying why, when the control cannot be created.
    static std::unique_ptr<CControlClient> Create(const std::string& progId, std::string* error);
    ~CControlClient();
    CControlClient(const CControlClient&) = delete;
    CControlClient& operator=(const CControlClient&) = delete;

    const automation::InterfaceInfo& Events() const { return *m_events; }
    automation::IDispatch* Dispatch() const { return m_dispatch; }

    // Attaches a sink to the event interface for the client's lifetime.
    bool Attach(automation::IDispatch* sink, std::string* error);

    // A method call or property access by name; false with *error naming the member and
    // the failure.
    bool Call(const std::string& name, std::vector<automation::Variant> args,
              automation::Variant* result, std::string* error);
    bool Get(const std::string& name, automation::Variant* result, std::string* error);
    bool Put(const std::string& name, automation::Variant value, std::string* error);

  private:
    CControlClient(automation::IDispatch* dispatch, const automation::InterfaceInfo* events)
        : m_dispatch(dispatch), m_events(events) {}
    bool Invoke(const std::string& name, std::uint16_t flags,
                std::vector<automation::Variant>& args, automation::Variant* result,
                std::string* error);

    automation::IDispatch* m_dispatch;
    const automation::InterfaceInfo* m_events;
    std::vector<std::uint32_t> m_cookies;
};

// "0x80020009" for a result code.
std::string HexCode(automation::HRESULT code);
