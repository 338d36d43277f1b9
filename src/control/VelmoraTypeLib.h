/*
 * Holds the identities by which hosts and the registry find the control, with access to the tables
 * that describe it. The class IDs select a factory in the module's entry points, and the member
 * IDs select a case in CVelmoraCtrl::InvokeMember.
 */
#pragma once

#include "platform/automation/TypeInfo.h"

#include <cstdint>

// The module's identifiers and its type library VELMORALib 1.0: the dispatch interface
// _DVelmora, the event interface _DVelmoraEvents and the control class Velmora.
namespace velmora {

// The five identifiers differ only in their first field, which runs from 0xD07CBB03 to 0xD07CBB07.
// Registry entries and built hosts hold them, so changing one cuts those off.
inline constexpr automation::Guid LIBID_VELMORALib{
    0xD07CBB03, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};
inline constexpr automation::Guid DIID__DVelmora{
    0xD07CBB04, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};
inline constexpr automation::Guid DIID__DVelmoraEvents{
    0xD07CBB05, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};
inline constexpr automation::Guid CLSID_Velmora{
    0xD07CBB06, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};
inline constexpr automation::Guid CLSID_VelmoraPropPage{
    0xD07CBB07, 0x9455, 0x11CF, {0x82, 0x05, 0x08, 0x00, 0x09, 0x9F, 0x18, 0xCA}};

inline constexpr const char* kControlProgId = "VELMORA.VelmoraCtrl.1";
inline constexpr const char* kPropPageProgId = "VELMORA.VelmoraPropPage.1";
inline constexpr std::uint16_t kTypeLibMajor = 1;
inline constexpr std::uint16_t kTypeLibMinor = 0;
inline constexpr const char* kTypeLibHelpText = "Velmora OLE Control module";

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE |
// INVISIBLEATRUNTIME | SETCLIENTSITEFIRST
inline constexpr std::uint32_t kControlMiscStatus = 0x20591;

// AboutBox has no number here because it uses automation::DISPID_ABOUTBOX.
enum VelmoraDispId : automation::DISPID {
    DISPID_DATABASEPATH = 1,
    DISPID_DOMAINDIALOG = 2,
    DISPID_ADDUSER = 3,
};

// Events are numbered apart from the members above: 1 is CallUser here but DatabasePath there.
enum VelmoraEventId : automation::DISPID {
    EVENTID_CALLUSER = 1,
    EVENTID_VERIFYADDRESS = 2,
};

const automation::TypeLibInfo& VelmoraTypeLib();
const automation::InterfaceInfo& VelmoraDispatchInfo();
const automation::InterfaceInfo& VelmoraEventsInfo();

}  // namespace velmora
