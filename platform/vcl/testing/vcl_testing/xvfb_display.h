// An X server of its own for a real-window test: Xvfb on the first free display, which it names
// itself (-displayfd), stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>

namespace vcltest {

class CXvfbDisplay {
public:
    // Starts Xvfb with a 1024 × 768 screen and waits (at most 10 s) for it to name its display.
    CXvfbDisplay();
    ~CXvfbDisplay();
    CXvfbDisplay(const CXvfbDisplay&) = delete;
    CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;

    bool Started() const { return !name_.empty(); }
    // The DISPLAY value, for example ":3".
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace vcltest
