#pragma once

#include "platform/automation/IDispatch.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Reaching the built module as a host does: through its file, the registry it writes and
// the interfaces it answers.
namespace control_test {

constexpr const char* kProgId = "VELMORA.VelmoraCtrl.1";

// An exported function of the built module.
void* ModuleEntry(const char* name);
automation::HRESULT RegisterModule();
automation::HRESULT UnregisterModule();

// Holds one reference to an interface.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        Reset();
        m_p = std::exchange(other.m_p, nullptr);
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void** out() {
        Reset();
        return reinterpret_cast<void**>(&m_p);
    }

    // Another interface of the same object; empty when it has none.
    template <typename U>
    Ref<U> As(const automation::Guid& iid) const {
        Ref<U> other;
        if (m_p) m_p->QueryInterface(iid, other.out());
        return other;
    }

  private:
    T* m_p = nullptr;
};

// A control created by ProgID; empty with the code in *result on failure.
Ref<automation::IDispatch> CreateControl(automation::HRESULT* result = nullptr,
                                         std::string* error = nullptr);

// Calls a member by name; the test fails when the call does.
automation::Variant Call(automation::IDispatch* control, const std::string& name,
                         std::vector<automation::Variant> args = {});
automation::HRESULT TryCall(automation::IDispatch* control, const std::string& name,
                            std::vector<automation::Variant> args,
                            automation::ExcepInfo* info = nullptr);
std::vector<automation::Variant> AddUserArgs(const std::string& name, const std::string& address,
                                             const std::string& connectType = "TCP/IP");

// The host's event sink: records every event by name and runs the test's handler for it.
class EventSink final : public automation::IDispatch {
  public:
    using Handler =
        std::function<void(const std::string& event, std::vector<automation::Variant>& args)>;
    struct Event {
        std::string name;
        std::vector<automation::Variant> args;
    };

    // Attaches itself to the control's event connection point.
    explicit EventSink(automation::IDispatch* control, Handler handler = {});
    ~EventSink();

    automation::HRESULT QueryInterface(const automation::Guid& iid, void** object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override { return --m_refs; }
    automation::HRESULT GetIDsOfNames(const std::vector<std::string>&,
                                      std::vector<automation::DISPID>*) override {
        return automation::E_NOTIMPL;
    }
    automation::HRESULT Invoke(automation::DISPID member, std::uint16_t flags,
                               std::vector<automation::Variant>& args, automation::Variant*,
                               automation::ExcepInfo*, unsigned*) override;
    automation::HRESULT GetTypeInfo(const automation::InterfaceInfo**) override {
        return automation::E_NOTIMPL;
    }

    std::vector<Event> events;

  private:
    automation::IDispatch* m_control;
    Handler m_handler;
    std::uint32_t m_cookie = 0;
    std::uint32_t m_refs = 1;
};

}  // namespace control_test
