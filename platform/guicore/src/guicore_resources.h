// Identifiers of guicore's own resources (src/guicore.krc).
#pragma once

namespace guicore {

// These numbers must match those in the built resources, because templates, controls and strings
// are looked up by number. Each of the three kinds has its own range, starting at 9101, 9111 and
// 9203.
enum : unsigned {
    IDD_GENERAL_PAGE = 9101,
    IDD_SECURITY_PAGE = 9102,
    IDD_ORDER_PROFILES = 9103,

    IDC_PROFILE_NAME = 9111,
    IDC_SSID1 = 9112,
    IDC_SSID2 = 9113,
    IDC_SSID3 = 9114,
    IDC_NETWORK_TYPE = 9115,
    IDC_SECURITY = 9121,
    IDC_KEY = 9122,
    IDC_ORDER_LIST = 9131,
    IDC_OTHER_LIST = 9132,
    IDC_MOVE_UP = 9133,
    IDC_MOVE_DOWN = 9134,
    IDC_ADD = 9135,
    IDC_REMOVE = 9136,

    IDS_NAME_EMPTY = 9203,
    IDS_NAME_TAKEN = 9204,
    IDS_SSID_EMPTY = 9205,
    IDS_WEP_KEY = 9206,
    IDS_PASSPHRASE = 9207,
};

}  // namespace guicore
