// The values of a credential's items as the stores read them with IKrlAttrList::GetItem: texts as
// BSTR, 2-byte numbers as VT_I2 (only the 16-bit value is used). An item of another type counts
// as missing.
#pragma once

#include <optional>
#include <string>

#include "pairapi/krl_interfaces.h"

std::optional<std::u16string> CredentialText(IKrlAttrList* credential, KrlAttr attr);
std::optional<SHORT> CredentialShort(IKrlAttrList* credential, KrlAttr attr);
