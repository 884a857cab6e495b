#pragma once
// The game helpers this process started, read from /proc, so tests can end or
// freeze one game's helper and watch it go. A helper in its sandbox is a child
// of the sandbox's own process, so helpers are found among all descendants.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace testroms {

inline constexpr const char* helperProgramName = "talvo-grivlo";

struct ProcessStatus {
  std::string name;
  char state = 0; // as /proc shows it: R, S, T (stopped), Z (dead, not reaped) ...
  pid_t parent = 0;
};

// None when the process is gone (and reaped).
inline std::optional<ProcessStatus> processStatus(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessStatus status;
  status.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  rest >> status.state >> status.parent;
  return status;
}

// The running helpers this process started, directly or through their sandbox.
inline std::set<pid_t> helperChildren() {
  std::map<pid_t, ProcessStatus> processes;
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    if (auto status = processStatus(pid)) processes.emplace(pid, *status);
  }
  closedir(proc);
  const auto descends = [&](pid_t pid) {
    for (int depth = 0; depth < 4; ++depth) {
      const auto found = processes.find(pid);
      if (found == processes.end()) return false;
      if (found->second.parent == getpid()) return true;
      pid = found->second.parent;
    }
    return false;
  };
  std::set<pid_t> found;
  for (const auto& [pid, status] : processes)
    if (status.name == helperProgramName && descends(pid)) found.insert(pid);
  return found;
}

// The one helper started since `before` was taken; 0 unless exactly one.
inline pid_t newHelper(const std::set<pid_t>& before) {
  pid_t only = 0;
  for (pid_t pid : helperChildren()) {
    if (before.count(pid)) continue;
    if (only) return 0;
    only = pid;
  }
  return only;
}

} // namespace testroms
