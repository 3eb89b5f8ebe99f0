// The disc menu's artwork, made at build time by discmenu_make_artwork: the 600 × 450 JPEG
// picture of the menu and the 32 × 32 icon.
#pragma once

#include <cstddef>

namespace discmenu {

extern const unsigned char kMenuPicture[];
extern const size_t kMenuPictureSize;
extern const char* const kMenuIcon[];  // XPM

}  // namespace discmenu
