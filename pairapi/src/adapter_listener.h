// IAdapterListener: the module's own callback table on an adapter object (CKrlAdapter), through
// which the supplicants receive the adapter link's EAPOL frames and adapter events. No reference
// counting: a listener registers with CKrlAdapter::AddAdapterListener and must unregister
// (CKrlAdapter::RemoveAdapterListener) before it goes.
//
// Both calls come on the adapter link's receive thread while the adapter holds its listener lock
// for reading, one after the other in registration order. A listener must not add or remove
// adapter listeners from inside a call (the lock is not upgraded), and pointers are valid only
// during the call. The adapter ignores the results.
#pragma once

#include "win32/types.h"

class IAdapterListener {
public:
    // One EAPOL frame as the link received it (Ethernet header included).
    virtual INT OnPacketReceived(const BYTE* frame, UINT length) = 0;
    // Every link adapter event (GavexAdapterEvent, drvlink/adapter_link.h) with its data, the ones
    // that reach no client listener included (reset start and end, media-specific indications,
    // send acknowledgements). ToSuppLinkState (supp_link_state.h) maps the link states.
    virtual INT OnAdapterEvent(int event, const void* data, UINT length) = 0;

protected:
    ~IAdapterListener() = default;
};
