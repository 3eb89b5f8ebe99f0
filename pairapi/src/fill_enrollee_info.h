// Filling the registration protocol's device description from a client's device-information
// attribute list.
#pragma once

#include <list>
#include <string>

#include "pairapi/krl_interfaces.h"
#include "wscproto/enrollee_info.h"

// Owns the narrow texts that an EnrolleeInfo points to; the supplicant keeps it as long as the
// record is used. Elements never move.
using KrlTextHolder = std::list<std::string>;

// Overrides the fields of `info` (filled with the caller's defaults) with the attributes that
// `device_info` holds; absent attributes, and numbers given as another type, leave their field
// unchanged. Texts (VT_BSTR only) are converted to the ANSI code page and kept in `texts`. The
// UUID is UUID-R for a registrar, UUID-E otherwise. DevicePassword, DevicePasswordID, the MAC
// addresses and the transport fields are never taken from the list.
void FillEnrolleeInfo(bool registrar, IKrlAttrList* device_info, EnrolleeInfo* info,
                      KrlTextHolder* texts);
