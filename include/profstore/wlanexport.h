// The type library wlanexportLib and its class KrlNwProfileExporter (libwlanexport.so): the
// profile store on the native wireless service. Identifiers fixed once, shared by the server, its
// registration scripts and its clients.
#pragma once

#include "com/guid.h"
#include "profstore/krl_profile_store.h"

// wlanexportLib: version 1.0, locale 0, "wlanexport 1.0 Type Library".
inline constexpr GUID LIBID_wlanexportLib = MakeGuid("D3725447-BE11-4BFD-A9EE-F456D0249863");
// KrlNwProfileExporter (ProgIDs "wlanexport.KrlNwProfileExporter.1" and
// "wlanexport.KrlNwProfileExporter", threading model Apartment) and its AppID.
inline constexpr CLSID CLSID_KrlNwProfileExporter =
    MakeGuid("373BCE68-DAA2-4728-A745-1B30D0FA8C43");
inline constexpr GUID APPID_wlanexport = MakeGuid("28CFD579-D331-41D7-BDF8-AB39BADEE613");
