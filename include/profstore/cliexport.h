// The type library CLIEXPORTLib and its class WcTqzProfileExporter (libcliexport.so): the
// profile store on the client library's profiles. Identifiers fixed once, shared by the server,
// its registration script and its clients.
#pragma once

#include "com/guid.h"
#include "profstore/krl_profile_store.h"

// CLIEXPORTLib: version 1.0, locale 0, "cliexport 1.0 Type Library" (it does not describe
// IKrlProfileStore2, which the class answers all the same).
inline constexpr GUID LIBID_CLIEXPORTLib = MakeGuid("12F63C9A-8792-46E9-9FC2-8FC4259E9FB1");
// WcTqzProfileExporter (ProgIDs "Cliexport.WcTqzProfileExporter.1" and
// "Cliexport.WcTqzProfileExporter", threading model Apartment).
inline constexpr CLSID CLSID_WcTqzProfileExporter =
    MakeGuid("FC51479B-F2DE-4A8A-BE74-B7A3ADAD1619");
