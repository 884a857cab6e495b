#pragma once
// The toolbar clock's text: 24-hour "HH:mm" in the system's locale (its
// digits), whatever clock the locale prefers.
#include <string>

// seconds: since 1970 in UTC; locale: an ICU locale name, timeZone an Olson
// name ("" for the system's own).
std::string toolbarClockText(double seconds, const std::string& locale = {}, const std::string& timeZone = {});
