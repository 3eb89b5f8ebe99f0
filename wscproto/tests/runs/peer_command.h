// Runs helper programs (ip, hostapd, hostapd_cli) for the peer tests, without a shell.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace wsctest {

// Runs the program to its end; returns its exit status (-1 when it could not run). Its standard
// output is appended to *output when given, else discarded; standard error is discarded.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// Starts the program in the background with standard output and error going to logPath.
// Returns its pid, or -1.
pid_t SpawnCommand(const std::vector<std::string>& argv, const std::string& logPath);

// Stops a process started by SpawnCommand and reaps it.
void StopProcess(pid_t pid);

}  // namespace wsctest
