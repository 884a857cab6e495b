#pragma once
// talvo-reader-probe cover-title TEXT   the title a generated cover shows for a stored title
#include <optional>

// The exit status when the arguments name this probe; none otherwise.
std::optional<int> runCoverTitleProbe(int argc, char** argv);
