#pragma once

#include <string>
#include <vector>

// The processes started by a process, at any depth (the engine's helpers sit behind sandbox
// launchers).
std::vector<int> Descendants(int ancestor);
// A process's command name as the system keeps it (at most 15 characters).
std::string CommandName(int pid);
// The memory a process holds in RAM, in bytes; 0 when it is gone.
unsigned long long ResidentBytes(int pid);
