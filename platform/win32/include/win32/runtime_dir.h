// The calling user's runtime directory, where the processes of one user meet (named events, the
// directory of top-level windows).
#pragma once

#include <string>
#include <string_view>

// "$XDG_RUNTIME_DIR/krl/<area>", else "/tmp/krl-<uid>/<area>". Every level this layer creates is
// mode 0700; each level must be a directory owned by the caller's effective user that no one else
// may write (group and other write bits clear), else the answer is empty (errno tells why). The
// area is one path component.
std::string KrlUserRuntimeDirectory(std::string_view area);
