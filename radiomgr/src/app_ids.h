// Resource ids of the application family: start-up, the main sheet and the adapter events.
#pragma once

#include "window/types.h"

// The program's own strings.
constexpr UINT IDS_LANGUAGE_LIBRARY = 112;  // the language library's base name
constexpr UINT IDS_LANGUAGE_LIBRARY_MISSING = 113;

// The language library's.
constexpr UINT IDS_OK = 1;
constexpr UINT IDS_HELP = 9;
constexpr UINT IDS_CLIENT_NAME_ZERO_CONFIG = 31;
constexpr UINT IDS_EMPTY_VERSION = 148;
constexpr UINT IDS_DEFAULT_PROFILE = 2195;
constexpr UINT IDS_RADIO_DISABLED = 2197;
constexpr UINT IDS_RADIO_NOT_DISABLED = 2198;
constexpr UINT IDS_RADIO_ENABLED = 2199;
constexpr UINT IDS_RADIO_NOT_ENABLED = 2200;
constexpr UINT IDS_RESTORE = 2574;
constexpr UINT IDS_MINIMIZE = 2575;
constexpr UINT IDS_COPYRIGHT = 8001;
constexpr UINT IDI_APPLICATION_ICON = 8050;
constexpr UINT IDS_APPLICATION_TITLE = 8100;
constexpr UINT IDS_SHEET_CAPTION = 8102;
constexpr UINT IDR_MAIN_MENU = 129;

// Adapter status events: the first text of each type's row, the unknown text and the time.
constexpr UINT IDS_EVENT_ADAPTER_STATUS = 33308;
constexpr UINT IDS_EVENT_APS_STATUS = 33313;
constexpr UINT IDS_EVENT_ASSOCIATE_STATUS = 33317;
constexpr UINT IDS_EVENT_AUTH_STATUS = 33319;
constexpr UINT IDS_EVENT_DHCP_STATUS = 33326;
constexpr UINT IDS_EVENT_CONNECTION_STATUS = 33332;
constexpr UINT IDS_EVENT_AUTH_ERROR = 33334;
constexpr UINT IDS_EVENT_UNKNOWN = 33351;
constexpr UINT IDS_EVENT_TIME_FORMAT = 33352;
