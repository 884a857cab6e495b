#pragma once
// A text shown in English (or as its key) inside another language is logged once
// per language and key, so a busy view does not flood the log. Any thread.
#include <string_view>

namespace textfallback {

void report(std::string_view tag, std::string_view key, const char* reason);

} // namespace textfallback
