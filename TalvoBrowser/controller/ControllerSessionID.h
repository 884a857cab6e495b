#pragma once
// Identifier of one input session (a UUID, written in upper-case text).
#include <string>

using ControllerSessionID = std::string;
