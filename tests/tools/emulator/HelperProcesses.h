#pragma once
// The game helpers this process started, read from /proc, so tests can end or
// freeze one game's helper and watch it go.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

// The running helpers whose parent is this process.
inline std::set<pid_t> helperChildren() {
  std::set<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const auto status = processStatus(pid);
    if (status && status->parent == getpid() && status->name == helperProgramName) found.insert(pid);
  }
  closedir(proc);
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
