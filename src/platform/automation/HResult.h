#pragma once

#include <cstdint>

// Result codes of the object layer, with the values of their OLE namesakes so that a host
// prints familiar numbers. Failure codes have the top bit set.
namespace automation {

using HRESULT = std::int32_t;

constexpr HRESULT MakeCode(std::uint32_t value) { return static_cast<HRESULT>(value); }
constexpr bool Succeeded(HRESULT code) { return code >= 0; }
constexpr bool Failed(HRESULT code) { return code < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeCode(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeCode(0x80004002);
constexpr HRESULT E_POINTER = MakeCode(0x80004003);
constexpr HRESULT E_FAIL = MakeCode(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeCode(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeCode(0x80070005);
constexpr HRESULT E_INVALIDARG = MakeCode(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = MakeCode(0x8007000E);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeCode(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeCode(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = MakeCode(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = MakeCode(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeCode(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = MakeCode(0x800401F3);
constexpr HRESULT CO_E_ERRORINDLL = MakeCode(0x800401F9);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeCode(0x8002801D);
// The module file is missing, is not a loadable library, or lacks the entry point.
constexpr HRESULT HRESULT_MOD_NOT_FOUND = MakeCode(0x8007007E);
constexpr HRESULT HRESULT_BAD_EXE_FORMAT = MakeCode(0x800700C1);
constexpr HRESULT HRESULT_PROC_NOT_FOUND = MakeCode(0x8007007F);

constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeCode(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeCode(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeCode(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = MakeCode(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeCode(0x8002000E);

constexpr HRESULT CONNECT_E_NOCONNECTION = MakeCode(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeCode(0x80040202);

constexpr HRESULT SELFREG_E_TYPELIB = MakeCode(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = MakeCode(0x80040201);

constexpr HRESULT STG_E_READFAULT = MakeCode(0x8003001E);
constexpr HRESULT STG_E_INVALIDHEADER = MakeCode(0x800300FB);
constexpr HRESULT STG_E_OLDFORMAT = MakeCode(0x80030104);

}  // namespace automation
