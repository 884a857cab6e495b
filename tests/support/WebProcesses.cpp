/*
 * Reads the process table from /proc and measures the processor time of web processes that descend
 * from this one. A snapshot keyed by pid lets webProcesses climb parent links in memory and turn
 * clock ticks into seconds. busyWebProcess takes a second reading and compares it with the
 * caller's earlier one.
 */
#include "support/WebProcesses.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

namespace {

struct ProcessEntry {
  int parent = 0;
  std::string name;
  char state = '?';
  unsigned long long ticks = 0;
};

std::map<int, ProcessEntry> readProcesses() {
  std::map<int, ProcessEntry> entries;
  // With an error code the iterator does not throw: an unreadable /proc gives an empty map.
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(item.path() / "stat");
    std::string line;
    // A process can exit between the listing and this read, so an unreadable entry is skipped.
    if (!std::getline(file, line)) continue;
    // The name sits in parentheses and may itself hold spaces or parentheses.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    ProcessEntry entry;
    entry.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string skipped;
    unsigned long long user = 0, system = 0;
    rest >> entry.state >> entry.parent;
    // Nine fields, from the process group to the major faults of waited-for children, lie between
    // the parent and the user time.
    constexpr int fieldsBeforeTimes = 9;
    for (int field = 0; field < fieldsBeforeTimes; ++field) rest >> skipped;
    rest >> user >> system;
    entry.ticks = user + system;
    entries.emplace(std::stoi(name), entry);
  }
  return entries;
}

} // namespace

std::map<int, double> webProcesses() {
  const auto entries = readProcesses();
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::map<int, double> found;
  for (const auto& [pid, entry] : entries) {
    // The kernel keeps 15 characters of a name.
    if (!entry.name.starts_with("WebKitWebProces") || entry.state == 'Z') continue;
    for (int up = entry.parent; up > 1;) {
      if (up == getpid()) {
        found.emplace(pid, static_cast<double>(entry.ticks) / ticksPerSecond);
        break;
      }
      const auto parent = entries.find(up);
      // A parent absent from the snapshot becomes 0, which ends the climb without a match.
      up = parent == entries.end() ? 0 : parent->second.parent;
    }
  }
  return found;
}

int busyWebProcess(const std::map<int, double>& since, double seconds) {
  int busiest = 0;
  double most = seconds;
  for (const auto& [pid, used] : webProcesses()) {
    const auto earlier = since.find(pid);
    // With 2.0 s before and 2.5 s now a process spent 0.5 s; one missing from `since` counts from
    // zero.
    const double spent = used - (earlier == since.end() ? 0.0 : earlier->second);
    if (spent > most) {
      busiest = pid;
      most = spent;
    }
  }
  return busiest;
}

} // namespace testsupport
