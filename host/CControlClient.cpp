/*
 * Creates a control from its ProgID and gives the host access to its members and events by way of
 * its dispatch interface. Create resolves the class, finds its event interface through the
 * registry and type library, and makes the object last, so a finished client has both. Call, Get
 * and Put all pass through one Invoke by name. Attach records a cookie for each connected sink,
 * and the destructor uses those cookies to undo the connections.
 */
#include "CControlClient.h"

#include "platform/automation/DispatchSupport.h"
#include "platform/automation/IConnectionPointContainer.h"
#include "platform/automation/ModuleLoader.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <exception>

using namespace automation;

std::string HexCode(HRESULT code) {
    // "0x", eight digits and the closing null take 11 of the 16 bytes; the cast prints a negative
    // code as its bit pattern, such as 0x80020009.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

namespace {

// The event interface of a class, from the type library its registry entry names.
const InterfaceInfo* FindEventInterface(const Guid& clsid, std::string* error) {
    std::optional<std::string> libid;
    std::optional<std::string> version;
    // A registry that cannot be read throws; here that becomes *error and a null result.
    try {
        const auto tree = platform::Registry().Read();
        const std::string key = "CLSID\\" + ToString(clsid);
        libid = tree.GetString(key + "\\TypeLib");
        version = tree.GetString(key + "\\Version");
    } catch (const std::exception& fault) {
        *error = fault.what();
        return nullptr;
    }
    const auto lib = libid ? ParseGuid(*libid) : std::nullopt;
    unsigned major = 0, minor = 0;
    // Both numbers are required: "2.1" gives major 2 and minor 1, while "2" fills only one and is
    // refused.
    if (!lib || !version || std::sscanf(version->c_str(), "%u.%u", &major, &minor) != 2) {
        *error = "the class " + ToString(clsid) + " names no type library";
        return nullptr;
    }
    const TypeLibInfo* info = nullptr;
    if (Failed(LoadRegisteredTypeLib(*lib, static_cast<std::uint16_t>(major),
                                     static_cast<std::uint16_t>(minor), &info, error)))
        return nullptr;
    for (const auto& coclass : info->coclasses) {
        // A matching class without an event interface does not end the search, so it leads to the
        // error below.
        if (coclass.clsid == clsid && coclass.eventInterface) return coclass.eventInterface;
    }
    *error = "the type library describes no events of " + ToString(clsid);
    return nullptr;
}

// The object's connection point for the event interface `iid`.
HRESULT FindConnectionPoint(IDispatch* object, const Guid& iid, IConnectionPoint** point) {
    void* found = nullptr;
    // The container's reference is needed only for the lookup and is released on success and
    // failure alike. A point that is found carries its own reference, which the caller must
    // release.
    HRESULT result = object->QueryInterface(IID_IConnectionPointContainer, &found);
    if (Failed(result)) return result;
    auto* container = static_cast<IConnectionPointContainer*>(found);
    result = container->FindConnectionPoint(iid, point);
    container->Release();
    return result;
}

}  // namespace

// error must point to a string: the failure paths read the reason a callee left in it and put it
// back inside a longer message.
std::unique_ptr<CControlClient> CControlClient::Create(const std::string& progId,
                                                       std::string* error) {
    static const std::string kRegister = "; run \"velmora-host register\" first";
    // Registering sets a damaged registry aside; the message says so, as the user's keys move.
    const auto advice = [](HRESULT code) {
        return code == REGDB_E_READREGDB
                   ? kRegister + ", which keeps the damaged file beside a fresh one"
                   : kRegister;
    };
    Guid clsid;
    if (const HRESULT found = CLSIDFromProgID(progId, &clsid, error); Failed(found)) {
        // A registry that others may write or that is no file is mended as its message says.
        const bool registration = found != E_ACCESSDENIED && found != STG_E_READFAULT;
        *error = "cannot create " + progId + ": " + *error + " (" + HexCode(found) + ")" +
                 (registration ? advice(found) : std::string());
        return nullptr;
    }
    // Done before the object is created, so a failure here has nothing to release.
    const InterfaceInfo* events = FindEventInterface(clsid, error);
    if (!events) {
        *error = "cannot create " + progId + ": " + *error + kRegister;
        return nullptr;
    }
    void* object = nullptr;
    if (const HRESULT created = CreateInstance(clsid, IID_IDispatch, &object, error);
        Failed(created)) {
        // Registering again mends only what the registry and the module file can break; a
        // control that failed in its own creation has told why itself.
        const bool registration =
            created == REGDB_E_CLASSNOTREG || created == REGDB_E_READREGDB ||
            created == CLASS_E_CLASSNOTAVAILABLE || created == HRESULT_MOD_NOT_FOUND ||
            created == HRESULT_BAD_EXE_FORMAT || created == HRESULT_PROC_NOT_FOUND;
        *error = "cannot create " + progId + ": " + *error + " (" + HexCode(created) + ")" +
                 (registration ? advice(created) : std::string());
        return nullptr;
    }
    // The client takes over the reference that CreateInstance gave and releases it in its
    // destructor. The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CControlClient>(
        new CControlClient(static_cast<IDispatch*>(object), events));
}

CControlClient::~CControlClient() {
    IConnectionPoint* point = nullptr;
    // Sinks are disconnected while the control is still held. If the connection point cannot be
    // had, that step is skipped, but the control's reference is still given up.
    if (Succeeded(FindConnectionPoint(m_dispatch, m_events->iid, &point))) {
        for (std::uint32_t cookie : m_cookies) point->Unadvise(cookie);
        point->Release();
    }
    m_dispatch->Release();
}

bool CControlClient::Attach(IDispatch* sink, std::string* error) {
    IConnectionPoint* point = nullptr;
    HRESULT result = FindConnectionPoint(m_dispatch, m_events->iid, &point);
    if (Succeeded(result)) {
        std::uint32_t cookie = 0;
        result = point->Advise(sink, &cookie);
        // Only a successful Advise leaves a cookie, because the destructor passes each one kept to
        // Unadvise.
        if (Succeeded(result)) m_cookies.push_back(cookie);
        point->Release();
    }
    if (Failed(result)) *error = "cannot attach the event handlers (" + HexCode(result) + ")";
    return Succeeded(result);
}

bool CControlClient::Invoke(const std::string& name, std::uint16_t flags,
                            std::vector<Variant>& args, Variant* result, std::string* error) {
    ExcepInfo info;
    const HRESULT code = InvokeByName(m_dispatch, name, flags, args, result, &info);
    if (Succeeded(code)) return true;
    *error = name + " failed (" + HexCode(code) + ")";
    // DISP_E_EXCEPTION means the member itself raised the error, so its description is added when
    // there is one, as in "Open failed (0x80020009): no such file".
    if (code == DISP_E_EXCEPTION && !info.description.empty()) *error += ": " + info.description;
    return false;
}

bool CControlClient::Call(const std::string& name, std::vector<Variant> args, Variant* result,
                          std::string* error) {
    return Invoke(name, DISPATCH_METHOD, args, result, error);
}

bool CControlClient::Get(const std::string& name, Variant* result, std::string* error) {
    // Invoke takes its arguments by non-const reference, so even an empty list needs a named
    // vector.
    std::vector<Variant> none;
    return Invoke(name, DISPATCH_PROPERTYGET, none, result, error);
}

bool CControlClient::Put(const std::string& name, Variant value, std::string* error) {
    // The new value travels as the single argument, and no result is asked for.
    std::vector<Variant> args = {std::move(value)};
    return Invoke(name, DISPATCH_PROPERTYPUT, args, nullptr, error);
}
