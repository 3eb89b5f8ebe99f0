// Credential lists of the registrar and the engine: a root list of KrlAttr_Credential items, each
// holding a nested list with the settings of one network.
//
// Generation rule: a credential generated for an access point uses the first pair of the
// preference table (WPA2-PSK/AES, WPA2-PSK/TKIP, WPA-PSK/AES, WPA-PSK/TKIP, Open/None) whose
// authentication and encryption bits the access point announces in its M1. When it announces no
// such pair, no credential is generated: the access point is never asked for a security it does
// not support.
#pragma once

#include <string>

#include "com/com_ptr.h"
#include "pairapi/krl_interfaces.h"

// The shape test of a list handed to SetCredentials: a null list is valid; every readable root
// item must be a KrlAttr_Credential holding an attribute list. Items of a credential that are
// missing or out of order are only traced as a warning.
bool ValidateCredentialList(IKrlAttrList* list);

// The security a generated credential uses, chosen from the access point's announced flags.
struct KrlCredentialSecurity {
    SHORT authentication;
    SHORT encryption;
};
// The first matching row of the preference table; false when none matches.
bool ChooseCredentialSecurity(DWORD authentication_flags, DWORD encryption_flags,
                              KrlCredentialSecurity* security);

// A new credential list for the access point whose M1 is `m1`: one credential with network index
// 1, SSID "Network-NNNNhhhh" (a random number, the last four hex digits of the access point's
// MAC address), the chosen security, a random 64-hex-digit key (empty for no encryption) and the
// access point's MAC address. Null when no security matches or the random source fails.
ComPtr<IKrlAttrList> GenerateCredentialList(IKrlAttrList* m1);

// The first KrlAttr_Credential item's nested list, or null (`reason` then names why).
ComPtr<IKrlAttrList> FirstCredential(IKrlAttrList* credentials, const char16_t** reason);

// A root list holding `credential` as its one KrlAttr_Credential item.
ComPtr<IKrlAttrList> WrapCredential(IKrlAttrList* credential);
