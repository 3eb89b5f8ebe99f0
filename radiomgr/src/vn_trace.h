// The utility's trace: one line per call, each with the local time and the calling thread, to
// the trace file (a per-user, owner-only file) and/or the standard output.
#pragma once

#include <string>

#include "win32/types.h"

// Which outputs trace lines go to; both are off until set.
void VnSetTraceOutputs(bool file, bool console);
// The trace file: "$XDG_STATE_HOME/krl/radiomgr/Tqz.txt" (default state folder
// "$HOME/.local/state"); the folders are created owner-only. Empty when no such place exists or
// a level of it is not the user's own.
std::u16string VnTraceFilePath();
// Writes one line (the text printf-formatted by Windows' rules) to the outputs that are on.
void VnTraceLine(const WCHAR* format, ...);
