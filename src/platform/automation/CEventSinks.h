#pragma once

#include "platform/automation/IDispatch.h"

#include <utility>
#include <vector>

namespace automation {

// The sinks attached to one outgoing dispatch interface, each under its cookie. Holds a
// reference to every sink until it is unadvised or the list goes.
class CEventSinks {
  public:
    explicit CEventSinks(const Guid& eventIid) : m_iid(eventIid) {}
    ~CEventSinks();
    CEventSinks(const CEventSinks&) = delete;
    CEventSinks& operator=(const CEventSinks&) = delete;

    const Guid& EventInterface() const { return m_iid; }

    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie);
    HRESULT Unadvise(std::uint32_t cookie);

    // Invokes the event on every sink, synchronously and in the order they were attached. A
    // sink may unadvise (itself or others) from its handler; the firing keeps its own
    // references meanwhile. Errors of a sink, an exception it throws included, do not stop the
    // others and do not reach the caller.
    void Fire(DISPID event, std::vector<Variant>& args);

  private:
    Guid m_iid;
    std::vector<std::pair<std::uint32_t, IDispatch*>> m_sinks;
    std::uint32_t m_nextCookie = 1;
};

}  // namespace automation
