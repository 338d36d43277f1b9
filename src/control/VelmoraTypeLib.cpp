/*
 * Describes the control's automation interface as constant tables that refer to one another:
 * parameters belong to members, members to interfaces, and interfaces to the control class and the
 * library. Each table is defined before the one that points to it. CVelmoraCtrl passes the
 * dispatch and event descriptions to its base class, while the module's entry points register and
 * hand out the whole library.
 */
#include "control/VelmoraTypeLib.h"

namespace velmora {
namespace {

using automation::MemberInfo;
using automation::MemberKind;
using automation::ParamInfo;
using automation::VT_BOOL;
using automation::VT_BSTR;
using automation::VT_BYREF;
using automation::VT_EMPTY;
using automation::VT_I2;

// InvokeMember reads the arguments by position, so this order is fixed: MaxBandwidth, at index 9,
// is read as a[9].iVal.
const ParamInfo kAddUserParams[] = {
    {"Name", VT_BSTR},         {"Address", VT_BSTR},     {"ConnectType", VT_BSTR},
    {"VideoFormat", VT_BSTR},  {"AudioFormat", VT_BSTR}, {"SendAudio", VT_BOOL},
    {"ReceiveAudio", VT_BOOL}, {"SendVideo", VT_BOOL},   {"ReceiveVideo", VT_BOOL},
    {"MaxBandwidth", VT_I2},   {"Notes", VT_BSTR},       {"Picture", VT_BSTR},
};

const MemberInfo kDispatchMembers[] = {
    {DISPID_DATABASEPATH, "DatabasePath", MemberKind::Property, VT_BSTR, {}},
    {DISPID_DOMAINDIALOG, "DoMainDialog", MemberKind::Method, VT_BOOL, {}},
    {DISPID_ADDUSER, "AddUser", MemberKind::Method, VT_BOOL, kAddUserParams},
    {automation::DISPID_ABOUTBOX, "AboutBox", MemberKind::Method, VT_EMPTY, {}},
};

// CVelmoraCtrl::CallUser builds its argument list in this order and with these types.
const ParamInfo kCallUserParams[] = {
    {"Name", VT_BSTR},         {"Address", VT_BSTR},     {"ConnectType", VT_BSTR},
    {"VideoFormat", VT_BSTR},  {"AudioFormat", VT_BSTR}, {"SendAudio", VT_BOOL},
    {"ReceiveAudio", VT_BOOL}, {"SendVideo", VT_BOOL},   {"ReceiveVideo", VT_BOOL},
    {"MaxBandwidth", VT_I2},
};

// The event returns nothing, so the host answers through the by-reference bIsValid. CVelmoraCtrl
// starts it at false, which stands unless a handler sets it.
const ParamInfo kVerifyAddressParams[] = {
    {"strAddress", VT_BSTR},
    {"strType", VT_BSTR},
    {"bIsValid", VT_BOOL | VT_BYREF},
};

const MemberInfo kEventMembers[] = {
    {EVENTID_CALLUSER, "CallUser", MemberKind::Method, VT_EMPTY, kCallUserParams},
    {EVENTID_VERIFYADDRESS, "VerifyAddress", MemberKind::Method, VT_EMPTY, kVerifyAddressParams},
};

const automation::InterfaceInfo kDispatch{DIID__DVelmora, "_DVelmora", kDispatchMembers};
const automation::InterfaceInfo kEvents{DIID__DVelmoraEvents, "_DVelmoraEvents", kEventMembers};

// Self-registration walks this list, so an interface left out of it gets no registry entry.
const automation::InterfaceInfo* const kInterfaces[] = {&kDispatch, &kEvents};

const automation::CoClassInfo kCoClasses[] = {
    {CLSID_Velmora, "Velmora", &kDispatch, &kEvents},
};

const automation::TypeLibInfo kTypeLib{LIBID_VELMORALib, "VELMORALib", kTypeLibMajor, kTypeLibMinor,
                                       kTypeLibHelpText, kInterfaces,  kCoClasses};

}  // namespace

const automation::TypeLibInfo& VelmoraTypeLib() { return kTypeLib; }
const automation::InterfaceInfo& VelmoraDispatchInfo() { return kDispatch; }
const automation::InterfaceInfo& VelmoraEventsInfo() { return kEvents; }

}  // namespace velmora
