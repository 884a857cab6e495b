/*
 * Maps a subscription id to a file in one folder and reads, writes, tests or removes that file.
 * Every operation goes through fileURL and so through fileName, which keeps an id tied to the same
 * path. Size and encoding are checked when reading, while storeRules writes the text as given.
 */
#include "contentblocking/AdBlockRuleCache.h"

#include <glib.h>

#include "contentblocking/FilterText.h"
#include "runtime/AppFolders.h"

namespace {

// Goes by Unicode category, so ".", "/" and "_" are all rejected as punctuation.
bool keepsInFileName(gunichar c) {
  switch (g_unichar_type(c)) {
  case G_UNICODE_LOWERCASE_LETTER:
  case G_UNICODE_MODIFIER_LETTER:
  case G_UNICODE_OTHER_LETTER:
  case G_UNICODE_TITLECASE_LETTER:
  case G_UNICODE_UPPERCASE_LETTER:
  case G_UNICODE_SPACING_MARK:
  case G_UNICODE_ENCLOSING_MARK:
  case G_UNICODE_NON_SPACING_MARK:
  case G_UNICODE_DECIMAL_NUMBER:
  case G_UNICODE_LETTER_NUMBER:
  case G_UNICODE_OTHER_NUMBER: return true;
  default: return false;
  }
}

} // namespace

std::filesystem::path AdBlockRuleCache::folder() { return runtime::AppFolders::data() / "AdBlockRules"; }

// For example, "a/b.c" becomes "a-b-c.txt".
std::string AdBlockRuleCache::fileName(std::string_view subscriptionID) {
  std::string name;
  const char* cursor = subscriptionID.data();
  const char* end = cursor + subscriptionID.size();
  while (cursor < end) {
    const gunichar c = g_utf8_get_char_validated(cursor, end - cursor);
    // GLib returns -1 for an invalid sequence and -2 for one cut short. Moving on by a single byte
    // lets decoding resume at the next valid character.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      name.push_back('-'); // a stray byte is not a character of any script
      ++cursor;
      continue;
    }
    const char* next = g_utf8_next_char(cursor);
    if (keepsInFileName(c))
      name.append(cursor, next);
    else
      name.push_back('-');
    cursor = next;
  }
  return name + ".txt";
}

std::filesystem::path AdBlockRuleCache::fileURL(std::string_view subscriptionID) {
  return folder() / fileName(subscriptionID);
}

bool AdBlockRuleCache::hasCachedRules(std::string_view subscriptionID) {
  // A FIFO, folder or dangling link in a list's place is no list.
  std::error_code error;
  // status() follows links, and with an error code a failure gives a non-regular type, hence
  // false, instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::status(fileURL(subscriptionID), error));
}

std::optional<std::string> AdBlockRuleCache::cachedRules(std::string_view subscriptionID) {
  auto text = runtime::readWholeFile(fileURL(subscriptionID), maximumListBytes);
  if (!text) return std::nullopt;
  if (!adblocktext::isUtf8(*text)) return std::nullopt;
  return std::move(*text);
}

std::expected<void, runtime::FileError> AdBlockRuleCache::storeRules(std::string_view text,
                                                                     std::string_view subscriptionID) {
  return runtime::writeFileAtomically(fileURL(subscriptionID), text);
}

void AdBlockRuleCache::removeRules(std::string_view subscriptionID) {
  // The error code overload keeps a failed removal from throwing.
  std::error_code error;
  std::filesystem::remove(fileURL(subscriptionID), error);
}
