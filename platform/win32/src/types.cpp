// placeholder so the library has a source until the layer lands
#include "win32/types.h"
