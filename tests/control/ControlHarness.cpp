/*
 * Loads the built control module by its path, calls its exported functions, and gives tests short
 * ways to create a control, call its members by name and listen to its events. Registration has to
 * come before CreateControl, which finds the class through its ProgID. EventSink connects to the
 * control in its constructor and disconnects in its destructor with the cookie it was given, so
 * its scope bounds the time it stays connected.
 */
#include "ControlHarness.h"

#include "platform/automation/DispatchSupport.h"
#include "platform/automation/IConnectionPointContainer.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"

#include <gtest/gtest.h>

namespace control_test {

using namespace automation;

namespace {

// {D07CBB05-9455-11CF-8205-0800099F18CA}, the event interface as the type library names it.
Guid EventInterface() {
    const TypeLibInfo* lib = nullptr;
    // The id comes from the module's own type library, so the sink connects to the interface that
    // the module itself declares.
    auto* get = reinterpret_cast<DllGetTypeLibFunction*>(ModuleEntry("DllGetTypeLib"));
    EXPECT_EQ(get(&lib), S_OK);
    return lib->coclasses[0].eventInterface->iid;
}

}  // namespace

// The result is an untyped address; the caller must cast it to the function type that belongs to
// the name it asked for.
void* ModuleEntry(const char* name) {
    void* handle = nullptr;
    std::string error;
    EXPECT_EQ(LoadModule(VELMORA_MODULE_PATH, &handle, &error), S_OK) << error;
    void* function = nullptr;
    EXPECT_EQ(FindEntryPoint(handle, name, &function, &error), S_OK) << error;
    return function;
}

HRESULT RegisterModule() {
    return reinterpret_cast<DllRegisterServerFunction*>(ModuleEntry("DllRegisterServer"))();
}

HRESULT UnregisterModule() {
    return reinterpret_cast<DllUnregisterServerFunction*>(ModuleEntry("DllUnregisterServer"))();
}

Ref<IDispatch> CreateControl(HRESULT* result, std::string* error) {
    Ref<IDispatch> control;
    std::string message;
    const HRESULT created = CreateInstanceByProgID(kProgId, IID_IDispatch, control.out(), &message);
    if (result) *result = created;
    if (error) *error = message;
    return control;
}

HRESULT TryCall(IDispatch* control, const std::string& name, std::vector<Variant> args,
                ExcepInfo* info) {
    // DatabasePath without arguments is a read and with one a write, while other names go out as
    // methods: AddUser with its twelve arguments is sent as DISPATCH_METHOD.
    const bool property = name == "DatabasePath";
    const std::uint16_t flags =
        property ? (args.empty() ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT) : DISPATCH_METHOD;
    Variant result;
    return InvokeByName(control, name, flags, args, &result, info);
}

Variant Call(IDispatch* control, const std::string& name, std::vector<Variant> args) {
    const bool property = name == "DatabasePath";
    const std::uint16_t flags =
        property ? (args.empty() ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT) : DISPATCH_METHOD;
    Variant result;
    ExcepInfo info;
    const HRESULT code = InvokeByName(control, name, flags, args, &result, &info);
    EXPECT_EQ(code, S_OK) << name << ": " << info.description;
    return result;
}

std::vector<Variant> AddUserArgs(const std::string& name, const std::string& address,
                                 const std::string& connectType) {
    return {Variant::Text(name),    Variant::Text(address), Variant::Text(connectType),
            Variant::Text("H.261"), Variant::Text("G.723"), Variant::Bool(true),
            Variant::Bool(false),   Variant::Bool(true),    Variant::Bool(false),
            Variant::Int16(384),    Variant::Text("notes"), Variant::Text("")};
}

EventSink::EventSink(IDispatch* control, Handler handler)
    : m_control(control), m_handler(std::move(handler)) {
    Ref<IConnectionPointContainer> container;
    EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.out()), S_OK);
    // EXPECT_EQ does not leave the constructor, so an empty container has to be caught here before
    // it is dereferenced.
    if (!container) return;
    Ref<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(EventInterface(),
                                             reinterpret_cast<IConnectionPoint**>(point.out())),
              S_OK);
    if (point) {
        EXPECT_EQ(point->Advise(this, &m_cookie), S_OK);
    }
}

// The sink keeps the control as a plain pointer without a reference of its own, so the control
// must outlive the sink.
EventSink::~EventSink() {
    Ref<IConnectionPoint> point;
    if (Succeeded(m_control->QueryInterface(IID_IConnectionPoint, point.out()))) {
        EXPECT_EQ(point->Unadvise(m_cookie), S_OK);
    }
}

HRESULT EventSink::QueryInterface(const Guid& iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT EventSink::Invoke(DISPID member, std::uint16_t, std::vector<Variant>& args, Variant*,
                          ExcepInfo*, unsigned*) {
    const std::string name = member == 1 ? "CallUser" : member == 2 ? "VerifyAddress" : "?";
    // The handler gets the caller's own argument list and runs before the copy is stored, so a
    // value it changes in the list also shows in events.
    if (m_handler) m_handler(name, args);
    events.push_back({name, args});
    return S_OK;
}

}  // namespace control_test
