/*
 * Logs a fallback to English once per pair of language tag and key, remembering reported pairs for
 * the life of the process.
 */
#include "language/TextFallback.h"

#include <glib.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace textfallback {

void report(std::string_view tag, std::string_view key, const char* reason) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>, std::less<>> reported;
  {
    // The lock guards only the set; the message is written after it is released.
    std::lock_guard lock(mutex);
    if (!reported.emplace(std::string(tag), std::string(key)).second) return;
  }
  g_message("\"%.*s\" %s in \"%.*s\"; falling back to English", int(key.size()), key.data(), reason, int(tag.size()),
            tag.data());
}

} // namespace textfallback
