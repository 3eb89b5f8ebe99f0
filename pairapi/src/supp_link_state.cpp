/*
 * Translates by a plain switch that keeps no state; a caller must test the result for 0 before
 * using it.
 */
#include "supp_link_state.h"

#include "drvlink/adapter_link.h"

SuppLink ToSuppLinkState(int linkAdapterEvent) {
    switch (linkAdapterEvent) {
    case GavexAdptEvt_MediaConnect:
        return SuppLink_Up;
    case GavexAdptEvt_MediaDisconnect:
        return SuppLink_Down;
    case GavexAdptEvt_AdapterUnbound:
        return SuppLink_Unbound;
    default:
        return static_cast<SuppLink>(0);
    }
}
