// Type-library registration. There is no binary type-library format here: a type library is its
// description (identifier, version, locale, help string, the interfaces it declares), and
// registering it records in HKEY_CLASSES_ROOT what Windows records:
//   TypeLib\{libid}\<major>.<minor>            = help string
//   TypeLib\{libid}\<major>.<minor>\<lcid>\win64 = path of the library holding it
//   TypeLib\{libid}\<major>.<minor>\FLAGS      = "0"
//   TypeLib\{libid}\<major>.<minor>\HELPDIR    = folder of that library
//   Interface\{iid}                            = interface name
//   Interface\{iid}\TypeLib                    = {libid}, value "Version" = "<major>.<minor>"
// (<lcid> in hexadecimal without leading zeros, as Windows writes it.)
#pragma once

#include <cstddef>

#include "com/dispatch.h"
#include "com/guid.h"

struct TypeLibInterface {
    const IID* iid;
    const WCHAR* name;
};

struct TypeLibDescription {
    GUID libid;
    WORD major_version;
    WORD minor_version;
    LCID locale;
    const WCHAR* help_string;
    const TypeLibInterface* interfaces;
    size_t interface_count;
};

// S_OK, or TYPE_E_REGISTRYACCESS when a key cannot be written.
HRESULT RegisterTypeLibDescription(const TypeLibDescription& library, LPCWSTR path);
// Removes what RegisterTypeLibDescription wrote (the library's key goes when no other version is
// left). S_OK, or TYPE_E_REGISTRYACCESS.
HRESULT UnRegisterTypeLibDescription(const TypeLibDescription& library);
