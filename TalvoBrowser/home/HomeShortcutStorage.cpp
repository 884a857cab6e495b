/*
 * Reads and writes the two lists as JSON arrays and computes the pair that follows an edit.
 * Decoding goes through parsedArray(), encoding through compactText(). The edits share one
 * pattern: find the address keys, drop the custom shortcuts with those keys, put the new one in
 * front if there is one, then adjust the hidden keys. Nothing is stored here; the caller gets a
 * new pair and its own lists stay as they were.
 */
#include "home/HomeShortcutStorage.h"

#include <nlohmann/json.hpp>

#include "home/HomeShortcutCatalog.h"

namespace {

using nlohmann::json;

// With exceptions turned off, malformed text comes back as a discarded value, which is treated
// like text that is not an array.
std::optional<json> parsedArray(std::string_view text) {
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  return parsed;
}

// All four members must be there with the right type; other members are ignored. The colour must
// be a non-negative whole number, so -1 or 5.5 makes the shortcut unreadable.
std::optional<HomeShortcut> decodeShortcut(const json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto title = object.find("title");
  const auto input = object.find("input");
  const auto color = object.find("colorHex");
  const auto isCustom = object.find("isCustom");
  if (title == object.end() || !title->is_string() || input == object.end() || !input->is_string() ||
      color == object.end() || !color->is_number_unsigned() || isCustom == object.end() || !isCustom->is_boolean())
    return std::nullopt;
  return HomeShortcut{title->get<std::string>(), input->get<std::string>(), color->get<std::uint64_t>(),
                      isCustom->get<bool>()};
}

// Compact, with "/" written as "\/" like the texts other versions stored.
std::optional<std::string> compactText(const json& value) {
  std::string text;
  try {
    text = value.dump();
  } catch (const json::exception&) {
    return std::nullopt; // text that is not UTF-8
  }
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Without the shortcuts whose address has one of the keys.
std::vector<HomeShortcut> without(const std::vector<HomeShortcut>& custom,
                                  std::initializer_list<std::string_view> keys) {
  std::vector<HomeShortcut> kept;
  for (const auto& shortcut : custom) {
    const auto key = HomeShortcutCatalog::addressKey(shortcut.input);
    // A shortcut whose address has no key matches nothing and is kept.
    if (key && std::find(keys.begin(), keys.end(), *key) != keys.end()) continue;
    kept.push_back(shortcut);
  }
  return kept;
}

// Keeps the list newest first and within its maximum: with 24 entries already there, the insert
// makes 25 and the resize drops the last, oldest one.
void putInFront(std::vector<HomeShortcut>& list, HomeShortcut shortcut) {
  list.insert(list.begin(), std::move(shortcut));
  if (list.size() > HomeShortcutStorage::maximumCustomShortcuts)
    list.resize(HomeShortcutStorage::maximumCustomShortcuts);
}

} // namespace

std::vector<HomeShortcut> HomeShortcutStorage::decodeShortcuts(std::string_view text) {
  const auto array = parsedArray(text);
  if (!array) return {};
  std::vector<HomeShortcut> shortcuts;
  for (const auto& element : *array) {
    auto shortcut = decodeShortcut(element);
    // Shortcuts already read are given up too, so a caller never gets part of a list.
    if (!shortcut) return {};
    shortcuts.push_back(std::move(*shortcut));
  }
  return shortcuts;
}

std::set<std::string> HomeShortcutStorage::decodeHiddenKeys(std::string_view text) {
  const auto array = parsedArray(text);
  if (!array) return {};
  std::set<std::string> keys;
  for (const auto& element : *array) {
    if (!element.is_string()) return {};
    // Keys are computed again from the stored strings, so entries that differ only in spelling
    // fall together in the set.
    if (auto key = HomeShortcutCatalog::addressKey(element.get_ref<const std::string&>())) keys.insert(std::move(*key));
  }
  return keys;
}

// An empty list is written as "[]". No value means that some title or address was not valid UTF-8,
// so there is no text to store.
std::optional<std::string> HomeShortcutStorage::encodeShortcuts(const std::vector<HomeShortcut>& shortcuts) {
  json array = json::array();
  for (const auto& shortcut : shortcuts) {
    array.push_back({{"title", shortcut.title},
                     {"input", shortcut.input},
                     {"colorHex", shortcut.colorHex},
                     {"isCustom", shortcut.isCustom}});
  }
  return compactText(array);
}

std::optional<std::string> HomeShortcutStorage::encodeHiddenKeys(const std::set<std::string>& keys) {
  // A std::set is already in ascending order.
  return compactText(json(std::vector<std::string>(keys.begin(), keys.end())));
}

HomeShortcutStorage::Lists HomeShortcutStorage::adding(std::string_view title, std::string_view address,
                                                       const std::vector<HomeShortcut>& custom,
                                                       const std::set<std::string>& hidden) {
  const auto key = HomeShortcutCatalog::addressKey(address);
  if (!key) return {custom, hidden};
  // Dropping the same page first means that adding it again moves it to the front with the new
  // title instead of listing it twice. The erase below brings a hidden page back.
  Lists next{without(custom, {*key}), hidden};
  putInFront(next.custom, {std::string(title), std::string(address), HomeShortcut::addedColorHex, true});
  next.hidden.erase(*key);
  return next;
}

HomeShortcutStorage::Lists HomeShortcutStorage::updating(const HomeShortcut& edited, std::string_view title,
                                                         std::string_view address,
                                                         const std::vector<HomeShortcut>& custom,
                                                         const std::set<std::string>& hidden) {
  const auto oldKey = HomeShortcutCatalog::addressKey(edited.input);
  const auto newKey = HomeShortcutCatalog::addressKey(address);
  if (!oldKey || !newKey) return {custom, hidden};
  // Both keys are dropped: the old one because it is being replaced, the new one because another
  // shortcut may already have that address. The edited shortcut goes to the front, keeps its
  // colour and becomes custom.
  Lists next{without(custom, {*oldKey, *newKey}), hidden};
  putInFront(next.custom, {std::string(title), std::string(address), edited.colorHex, true});
  // The insert must come before the erase. When only the title changed, both keys are equal, and
  // the erase then leaves the page visible; the other way round the shortcut just edited would be
  // hidden.
  next.hidden.insert(*oldKey);
  next.hidden.erase(*newKey);
  return next;
}

HomeShortcutStorage::Lists HomeShortcutStorage::removing(const HomeShortcut& removed,
                                                         const std::vector<HomeShortcut>& custom,
                                                         const std::set<std::string>& hidden) {
  const auto key = HomeShortcutCatalog::addressKey(removed.input);
  if (!key) return {custom, hidden};
  Lists next{without(custom, {*key}), hidden};
  // The key is hidden even if no custom shortcut had it, which is how a site that came from
  // history or the defaults is taken off.
  next.hidden.insert(*key);
  return next;
}
