// The menu's click areas in client pixels, in the form's stacking order, with the entry the
// picture shows under each. The form places its labels from this table and the artwork tool
// draws the entries from it, so the two cannot drift apart.
#pragma once

#include "vcl/controls.h"

namespace discmenu {

struct ClickArea {
    const char* name;          // the label's name
    vcl::TRect bounds;         // left, top, width, height
    const char* picture_text;  // the entry drawn under it
};

// lblClose reaches 3 pixels past the 594-pixel client; what lies there is never hit.
inline constexpr ClickArea kClickAreas[] = {
    {"lblInstall", {261, 187, 244, 21}, "INSTALL DRIVER"},
    {"lblUtility", {260, 222, 333, 21}, "INSTALL UTILITY"},
    {"lblAcrobat", {260, 258, 186, 21}, "GET PDF READER"},
    {"lblpdf", {260, 293, 183, 21}, "USER MANUAL"},
    {"lblqbm", {260, 330, 163, 22}, "WEB SITE"},
    {"lblClose", {528, 424, 69, 25}, "EXIT"},
};

}  // namespace discmenu
