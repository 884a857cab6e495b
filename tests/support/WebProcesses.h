#pragma once
// The engine's web processes under this test process (sandboxed ones sit a
// level or two further down), read from /proc: the engine names none itself.
#include <map>

namespace testsupport {

// Each running web process with the processor time it has used, in seconds.
std::map<int, double> webProcesses();
// The web process that has used most processor time since `since` was read,
// once that is more than `seconds` (a page whose script never yields); 0 while
// there is none. Loading a page costs a new process about as much, so `since`
// is read once the page is known to spin, and processes the engine keeps or
// hands to a new page are measured like any other.
int busyWebProcess(const std::map<int, double>& since, double seconds = 1.0);

} // namespace testsupport
