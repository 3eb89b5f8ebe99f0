// The MFC-shaped window layer as a whole.
#pragma once

#include "window/cmenu.h"
#include "window/controls.h"
#include "window/cstring.h"
#include "window/cwnd.h"
#include "window/dc.h"
#include "window/dialog.h"
#include "window/file_dialog.h"
#include "window/image_list.h"
#include "window/menu.h"
#include "window/property_sheet.h"
#include "window/resources.h"
#include "window/shell.h"
#include "window/types.h"
#include "window/user.h"
#include "window/win_app.h"
