// Waits for changes of the file system by inotify, bounded, instead of polling with sleeps.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace krltest {

// True once an entry named `name` exists in `folder`; false after `limit` without one.
bool WaitForEntry(const std::filesystem::path& folder, const std::string& name,
                  std::chrono::milliseconds limit);

// True once the file (a log a child process appends to) holds `text`; false after `limit`.
bool WaitForText(const std::filesystem::path& file, const std::string& text,
                 std::chrono::milliseconds limit);

}  // namespace krltest
