/*
 * Reads and writes the stored texts for saved copies and hidden books, and prepares what the
 * recent list shows. Both parse functions skip entries they cannot read and keep the rest, so
 * damaged text costs only those entries. epubRecentItems filters the books and gives each a size
 * text from epubRecentSizeText, while epubOperationListHeight works out the list's height. The
 * functions keep no state between calls.
 */
#include "export/epub/TalvoEPUBRequests.h"

#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr std::string_view unknownSize = "—";
constexpr int rowHeight = 56;
constexpr int maximumListHeight = 430;
constexpr int headerAllowance = 108;

} // namespace

EPUBSavedCopies::Paths EPUBSavedCopies::parse(std::string_view text) {
  Paths paths;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object, so
  // the result is empty.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return paths;
  for (const auto& [key, value] : json.items()) {
    const auto id = foundation::UUID::parse(key);
    if (!id || !value.is_string()) continue;
    std::filesystem::path path(value.get<std::string>());
    // A relative path would depend on the current directory, so it is not taken.
    if (path.is_absolute()) paths[*id] = std::move(path);
  }
  return paths;
}

std::string EPUBSavedCopies::format(const Paths& paths) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [id, path] : paths) json[id.uuidString()] = path.string();
  // File names need not be valid UTF-8, and dump throws on such bytes by default; here they are
  // replaced instead.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::set<foundation::UUID> EPUBHiddenRecentList::parse(std::string_view text) {
  std::set<foundation::UUID> ids;
  while (true) {
    const auto comma = text.find(',');
    // Without a comma, find gives npos and substr takes the whole rest. Empty pieces, as in "a,,b"
    // or after a final comma, are skipped.
    const auto piece = text.substr(0, comma);
    if (!piece.empty())
      if (auto id = foundation::UUID::parse(piece)) ids.insert(*id);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ids;
}

std::string EPUBHiddenRecentList::format(const std::set<foundation::UUID>& ids) {
  std::vector<std::string> texts;
  for (const auto& id : ids) texts.push_back(id.uuidString());
  // Sorted as text, so the same ids give the same string however UUIDs themselves compare.
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (const auto& text : texts) {
    if (!joined.empty()) joined += ',';
    joined += text;
  }
  return joined;
}

std::string epubRecentSizeText(std::optional<std::uintmax_t> bytes, std::string_view languageTag) {
  if (!bytes) return std::string(unknownSize);
  using namespace icu::number;
  // Decimal units, as file sizes are shown on this desktop.
  const auto size = static_cast<double>(*bytes);
  // The unit is chosen from the unrounded size: 1,234,567 bytes passes 1e6, becomes 1.234567 and
  // shows as 1.2 megabytes. Below 1000 the count stays in whole bytes with the unit's name in
  // full.
  icu::MeasureUnit unit = icu::MeasureUnit::getByte();
  double value = size;
  if (size >= 1e9) {
    unit = icu::MeasureUnit::getGigabyte();
    value = size / 1e9;
  } else if (size >= 1e6) {
    unit = icu::MeasureUnit::getMegabyte();
    value = size / 1e6;
  } else if (size >= 1e3) {
    unit = icu::MeasureUnit::getKilobyte();
    value = size / 1e3;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(std::string(languageTag), status);
  // ICU calls do nothing when handed a failed status, so an unreadable language tag must not carry
  // its error into the formatting.
  status = U_ZERO_ERROR;
  const auto formatted =
      NumberFormatter::withLocale(locale)
          .unit(unit)
          .unitWidth(unit == icu::MeasureUnit::getByte() ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
          .precision(unit == icu::MeasureUnit::getByte() ? Precision::integer() : Precision::maxFraction(1))
          .formatDouble(value, status);
  std::string text;
  if (U_FAILURE(status)) return std::to_string(*bytes);
  formatted.toString(status).toUTF8String(text);
  return U_SUCCESS(status) ? text : std::to_string(*bytes);
}

std::vector<TalvoEPUBRecentItem>
epubRecentItems(const std::vector<ReaderBook>& books, const std::set<foundation::UUID>& hidden,
                const std::function<std::optional<std::uintmax_t>(const ReaderBook&)>& fileSize,
                std::string_view languageTag) {
  std::vector<TalvoEPUBRecentItem> items;
  for (const auto& book : books) {
    // The order of books is kept, and fileSize is asked only about books that will be listed.
    if (book.format != ReaderBookFormat::epub || hidden.contains(book.id)) continue;
    items.push_back({book, epubRecentSizeText(fileSize(book), languageTag)});
  }
  return items;
}

int epubOperationListHeight(std::size_t itemCount, int windowHeight) {
  // One row more than the items is counted, in long long so that a large count does not overflow
  // int. Six items want 7 * 56 = 392; seven want 448 and are cut to 430.
  const auto wanted = static_cast<long long>(itemCount + 1) * rowHeight;
  // A window 400 high leaves 292, and one lower than the allowance gives 0, not a negative height.
  const int limit = std::max(windowHeight - headerAllowance, 0);
  return static_cast<int>(std::min<long long>({wanted, maximumListHeight, limit}));
}
