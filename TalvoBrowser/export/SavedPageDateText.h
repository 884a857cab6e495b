#pragma once
// The day a page was saved, "yyyy-MM-dd" in the local time zone, written with
// the app language's digits (never the process locale's).
#include <string>
#include <string_view>

#include "foundation/Date.h"

std::string savedPageDateText(foundation::Date date, std::string_view languageTag);
