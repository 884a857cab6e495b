#pragma once
// The probe's "epub" and "resolve" commands; none when argv names neither.
#include <optional>

std::optional<int> runEPUBProbe(int argc, char** argv);
