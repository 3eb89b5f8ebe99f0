// The registration-protocol library's link state for a link adapter event, for the supplicants'
// IAdapterListener::OnAdapterEvent: media connect gives SuppLink_Up, media disconnect SuppLink_Down,
// adapter unbound SuppLink_Unbound; every other event gives 0 and is not passed on.
#pragma once

#include "wscproto/ISupplicant.h"

SuppLink ToSuppLinkState(int linkAdapterEvent);
