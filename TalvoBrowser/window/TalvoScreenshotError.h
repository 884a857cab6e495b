#pragma once
// Why taking or saving a screenshot failed.
#include <string>

enum class TalvoScreenshotError { captureFailed, photoAccessDenied };

// Worded in the app language, not the system's.
std::string errorDescription(TalvoScreenshotError error);
