// The base of the main sheet's pages: activating a page asks the sheet to refresh it, and every
// page refreshes itself on the sheet's periodic tick.
#pragma once

#include "window/afxwin.h"

class VnAppPropPage : public CPropertyPage {
public:
    VnAppPropPage(UINT template_id, UINT caption_id) : CPropertyPage(template_id, caption_id) {}

    // Posts WM_APP+0x1E (0, 0) to the sheet; TRUE.
    BOOL OnSetActive() override;
    virtual void PeriodicRefresh() = 0;
};
