// WinHelp requests as the layer records them: there is no help viewer, so each call is kept (and
// written to the standard error when KRL_HELP_TRACE is set) for the program's tests to read.
#pragma once

#include <string>
#include <vector>

#include "window/types.h"

struct KrlHelpRequest {
    HWND window;
    std::u16string help_file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> context_pairs;  // HELP_WM_HELP: the {control id, context id} table to 0, 0
};

// The requests so far in this process (user-interface thread).
const std::vector<KrlHelpRequest>& KrlHelpRequests();
void KrlClearHelpRequests();
