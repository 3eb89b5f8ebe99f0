// Launch actions: the shell's "open" verb on a file or an address. Forms call an ILauncher, so
// tests can record what would be opened.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // Opens `file` with the verb "open" and no parameters: a path in drive form
    // ("C:\dir\name.ext", see drive_path.h) or an http or https address. Nothing is reported back.
    virtual void ShellOpen(std::string_view file) = 0;
};

// The real launcher. A path is turned into a Linux path; one ending in ".exe" (any case) is run
// as a program, other paths and addresses are opened with xdg-open. Programs are started without
// a shell and detached (never a zombie), with no descriptor of ours beyond the standard three.
// A path that has no Linux form, or text that is neither a path nor an address, opens nothing.
class CShellLauncher : public ILauncher {
public:
    void ShellOpen(std::string_view file) override;
};

}  // namespace vcl
