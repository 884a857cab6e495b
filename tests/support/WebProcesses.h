#pragma once
// The engine's web processes under this test process (sandboxed ones sit a
// level or two further down), read from /proc: the engine names none itself.
#include <map>

namespace testsupport {

// Each running web process with the processor time it has used, in seconds.
std::map<int, double> webProcesses();
// A web process that was not in `before` and has used more than `seconds` of
// processor time (a page whose script never yields); 0 while there is none.
int busyWebProcess(const std::map<int, double>& before, double seconds = 1.0);

} // namespace testsupport
