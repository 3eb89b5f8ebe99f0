// A launcher that records what it is asked to open, for rule tests of forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/launcher.h"

namespace vcltest {

class CRecordingLauncher : public vcl::ILauncher {
public:
    void ShellOpen(std::string_view file) override { opened.emplace_back(file); }

    std::vector<std::string> opened;
};

}  // namespace vcltest
