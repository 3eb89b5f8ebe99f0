// The type library PAIRAPILib itself and its coclasses: identifiers fixed once, shared by the
// server, its registration script and its clients.
#pragma once

#include "com/guid.h"

// PAIRAPILib: version 1.0, locale 1033, "pairapi 1.0 Type Library".
inline constexpr GUID LIBID_PAIRAPILib = MakeGuid("7837DCE6-B72A-4C11-9743-11108C30C26C");
constexpr WORD kPairapiLibMajorVersion = 1;
constexpr WORD kPairapiLibMinorVersion = 0;
constexpr DWORD kPairapiLibLocale = 1033;

// KrlApi is the one creatable class (default interface IKrlApi, ProgIDs "Pairapi.KrlApi.1" and
// "Pairapi.KrlApi", threading model Free). The others have no class factory; their default
// interfaces are IKrlAdapter, IKrlSupplicant, IKrlAdapterInfo, IKrlAdapterInfoEnum, IKrlAttrList
// and IKrlAttrListEnum.
inline constexpr CLSID CLSID_KrlApi = MakeGuid("5DBA7557-EEFD-40CD-9354-6FD416D08496");
inline constexpr CLSID CLSID_KrlAdapter = MakeGuid("B6654DE8-858C-48FB-9FF5-6FAFE64BE6A1");
inline constexpr CLSID CLSID_KrlSupplicant = MakeGuid("7540E9E4-E7E4-493F-B6F2-765942CF790A");
inline constexpr CLSID CLSID_KrlAdapterInfo = MakeGuid("74F11504-DBE7-4635-81AE-4638E9FC3DCD");
inline constexpr CLSID CLSID_KrlAdapterInfoEnum = MakeGuid("ECD20470-1606-433B-9F94-995BCD69A54B");
inline constexpr CLSID CLSID_KrlAttrList = MakeGuid("50CDD33B-DC7F-4076-8F7F-F1FFCC2A1AF8");
inline constexpr CLSID CLSID_KrlAttrListEnum = MakeGuid("6D4861A5-E300-4F71-B413-93F0661FA566");
