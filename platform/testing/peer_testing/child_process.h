// Runs the helper programs of the peer tests (ip, hostapd, hostapd_cli, wpa_supplicant) without a
// shell.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace krltest {

// Runs the program to its end; its exit status, or -1 when it could not run or was killed. Its
// standard output is appended to *output when given, else discarded; standard error is discarded.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// Starts the program in the background with standard output and error written to `log`
// (truncated first). Its pid, or -1.
pid_t SpawnCommand(const std::vector<std::string>& argv, const std::filesystem::path& log);

// Stops a process started by SpawnCommand by its pid and reaps it: SIGTERM, and SIGKILL when it
// has not ended two seconds later.
void StopProcess(pid_t pid);

// The whole content of a file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

}  // namespace krltest
