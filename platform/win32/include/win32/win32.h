// The whole kernel layer.
#pragma once

#include "win32/com_apartment.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/kernel_object.h"
#include "win32/module.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/thread.h"
#include "win32/tick.h"
#include "win32/types.h"
#include "win32/version.h"
#include "win32/version_record.h"
