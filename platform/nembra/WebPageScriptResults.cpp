/*
 * Turns what page scripts return into typed values, on the assumption that a page may have shaped
 * any part of it. Script output enters as JSON text through fromJSONText, which mends broken
 * characters before parsing, and one reader per script then picks out the fields. Types are
 * checked before values are taken, so a wrong field falls back to an empty or zero value or is
 * skipped, and the rest of the answer survives. Readers whose callers must tell failure from an
 * empty answer return nullopt or a failure value.
 */
#include "nembra/WebPageScriptResults.h"

#include "nembra/UrlText.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace nembra::scriptresults {

namespace {

// A missing key and a value of another type both give an empty string, so callers cannot tell them
// from empty text.
std::string stringField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The remix tools pass numbers on as text (a font size, a weight).
std::string stringOrNumberField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  // dump() is used for numbers only, where 700 gives "700"; on a string it would add quotes and
  // escapes.
  if (found->is_number()) return found->dump();
  return {};
}

// Only a JSON true counts; 1 or "true" gives false.
bool boolField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A number as an int, clamped to [low, INT_MAX]; 0 for anything else.
int clampedInt(const nlohmann::json& value, int low) {
  if (!value.is_number()) return 0;
  const double number = value.get<double>();
  // NaN compares false with both bounds and would pass through the clamp into the cast.
  if (std::isnan(number)) return 0;
  // The clamp works on doubles before the cast, because casting a double outside the int range is
  // undefined. With low 0, 3e10 gives 2147483647, -3 gives 0 and 12.9 is cut to 12.
  return static_cast<int>(std::clamp(number, double(low), double(INT_MAX)));
}

int intField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  // Keeps negative numbers, which a scroll position may be; counts that must not be negative call
  // clampedInt with 0 instead.
  return found != object.end() ? clampedInt(*found, INT_MIN) : 0;
}

std::optional<foundation::URL> urlField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return urlFromEngine(found->get_ref<const std::string&>().c_str());
}

bool isObject(const Result& result) { return result && result->is_object(); }

// The four hexadecimal digits after "\u" at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  // The length is tested first, so callers may pass a position at or beyond the end, as the
  // look-ahead for a second surrogate does.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t index = at + 2; index < at + 6; ++index) {
    const int digit = g_ascii_xdigit_value(text[index]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// A page's string may hold a lone UTF-16 surrogate, which the engine writes as
// its escape and the JSON reader refuses, losing the whole result: it becomes
// U+FFFD, as do bytes that are no UTF-8.
std::string withoutLoneSurrogates(std::string_view text) {
  std::string valid;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    const runtime::GLibText repaired(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    valid = repaired.str();
    // text now views valid, which is declared outside this block so that the view still holds
    // after the repaired buffer is freed.
    text = valid;
  }
  if (text.find("\\u") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    // Plain characters are copied singly, as is a backslash at the very end, so below this point a
    // second character exists.
    if (text[index] != '\\' || index + 1 >= text.size()) {
      out += text[index++];
      continue;
    }
    const int unit = escapedUnit(text, index);
    if (unit < 0xD800 || unit > 0xDFFF) {
      // Any other escape, "\\" included, goes on whole.
      out.append(text.substr(index, 2));
      index += 2;
      continue;
    }
    // Only a high half, D800 to DBFF, may open a pair. A low half met here has no partner before
    // it and gets -1, which leads to the replacement.
    const int next = unit <= 0xDBFF ? escapedUnit(text, index + 6) : -1;
    if (next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text.substr(index, 12));
      index += 12;
    } else {
      out += "\\ufffd";
      index += 6;
    }
  }
  return out;
}

} // namespace

Result fromJSONText(std::string_view text) {
  // The false turns exceptions off, so malformed text comes back as a discarded value. The text
  // "null" does parse and gives a Result that holds a JSON null, not nullopt.
  auto json = nlohmann::json::parse(withoutLoneSurrogates(text), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

std::string visibleText(const Result& result) {
  return result && result->is_string() ? result->get<std::string>() : std::string();
}

WebAIPageSnapshot aiPageSnapshot(const Result& result) {
  WebAIPageSnapshot snapshot;
  // A failed script yields an empty snapshot, the same as a page without text or links.
  if (!isObject(result)) return snapshot;
  snapshot.text = stringField(*result, "text");
  snapshot.html = stringField(*result, "html");
  if (const auto links = result->find("links"); links != result->end() && links->is_array()) {
    for (const auto& link : *links)
      if (link.is_object()) snapshot.links.push_back({stringField(link, "text"), stringField(link, "href")});
  }
  return snapshot;
}

std::optional<WebEPUBDocumentSnapshot> epubDocumentSnapshot(const Result& result, const foundation::URL& page) {
  if (!isObject(result)) return std::nullopt;
  using Kind = WebEPUBDocumentSnapshot::Block::Kind;
  // The kind names the script may use. A kind added to the script has to be added here too, or its
  // blocks are dropped.
  static constexpr std::pair<std::string_view, Kind> kinds[] = {
      {"heading", Kind::heading},           {"paragraph", Kind::paragraph}, {"quote", Kind::quote},
      {"preformatted", Kind::preformatted}, {"listItem", Kind::listItem},   {"image", Kind::image}};
  // The address comes from the caller and not from the script's answer.
  WebEPUBDocumentSnapshot snapshot{stringField(*result, "title"), page, {}};
  if (const auto blocks = result->find("blocks"); blocks != result->end() && blocks->is_array()) {
    for (const auto& block : *blocks) {
      if (!block.is_object()) continue;
      const std::string kind = stringField(block, "kind");
      const auto known = std::ranges::find(kinds, std::string_view(kind), &std::pair<std::string_view, Kind>::first);
      // Unknown kinds are left out and the others keep their order. A block without a usable
      // imageURL stays, with no address.
      if (known != std::end(kinds))
        snapshot.blocks.push_back({known->second, stringField(block, "text"), urlField(block, "imageURL")});
    }
  }
  return snapshot;
}

WebReaderModeToggleResult readerToggle(const Result& result) {
  // An absent or non-text answer counts as failed, as does a word not listed below, so the reading
  // modes keep their flags.
  if (!result || !result->is_string()) return WebReaderModeToggleResult::failed;
  const auto& text = result->get_ref<const std::string&>();
  if (text == "enabled") return WebReaderModeToggleResult::enabled;
  if (text == "disabled") return WebReaderModeToggleResult::disabled;
  if (text == "unavailable") return WebReaderModeToggleResult::unavailable;
  return WebReaderModeToggleResult::failed;
}

std::optional<bool> audioOnly(const Result& result) {
  // nullopt stands apart from false, so a failed script is not mistaken for the mode being
  // switched off.
  if (!result || !result->is_boolean()) return std::nullopt;
  return result->get<bool>();
}

std::optional<WebPageContextElement> contextElement(const Result& result) {
  if (!isObject(result)) return std::nullopt;
  WebPageContextElement element;
  const std::string kind = stringField(*result, "kind");
  // Link is the fallback for a missing or unknown kind, so the kind alone does not prove that url
  // is set.
  element.kind = kind == "image"         ? WebPageContextElement::Kind::image
                 : kind == "linkedImage" ? WebPageContextElement::Kind::linkedImage
                                         : WebPageContextElement::Kind::link;
  element.url = urlField(*result, "url");
  element.imageURL = urlField(*result, "imageURL");
  element.text = stringField(*result, "text");
  return element;
}

std::vector<foundation::URL> declaredIcons(const Result& result) {
  std::vector<foundation::URL> urls;
  if (!result || !result->is_array()) return urls;
  // Keeps the order and any duplicates; entries that are no text or give no address are passed
  // over.
  for (const auto& item : *result)
    if (item.is_string())
      if (auto url = urlFromEngine(item.get_ref<const std::string&>().c_str())) urls.push_back(std::move(*url));
  return urls;
}

// Never negative. An absent result or one that is no number gives 0.
int translationCount(const Result& result) { return result ? clampedInt(*result, 0) : 0; }

WebTranslationWorkBatch translationBatch(const Result& result) {
  WebTranslationWorkBatch batch;
  if (!isObject(result)) return batch;
  if (const auto items = result->find("items"); items != result->end() && items->is_array()) {
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      WebTranslationWorkItem workItem{stringField(item, "identifier"), stringField(item, "text")};
      // An item is handed back by its identifier when it is applied or released, so one without it
      // is useless and is dropped. Empty text is let through.
      if (!workItem.identifier.empty()) batch.items.push_back(std::move(workItem));
    }
  }
  // The counts are read on their own, so they arrive even when the items are missing or malformed.
  // A negative count becomes 0.
  if (const auto pending = result->find("pendingCount"); pending != result->end())
    batch.pendingCount = clampedInt(*pending, 0);
  if (const auto translated = result->find("translatedCount"); translated != result->end())
    batch.translatedCount = clampedInt(*translated, 0);
  return batch;
}

std::vector<std::string> translationSegments(const Result& result) {
  std::vector<std::string> texts;
  if (!result || !result->is_array()) return texts;
  // Empty strings are kept; only entries that are not text are left out.
  for (const auto& text : *result)
    if (text.is_string()) texts.push_back(text.get<std::string>());
  return texts;
}

WebAIRemixPatchResult remixPatch(const Result& result) {
  // Marks a script that gave no usable object. A refusal by the script itself comes as an object
  // and keeps its own code.
  if (!isObject(result)) return {false, "SCRIPT_FAILED", 0, false};
  WebAIRemixPatchResult patch;
  patch.ok = boolField(*result, "ok");
  patch.code = stringOrNumberField(*result, "code");
  patch.styleCount = intField(*result, "styleCount");
  patch.contentMatches = boolField(*result, "contentMatches");
  return patch;
}

std::optional<WebAIRemixVisualSnapshot> remixVisualSnapshot(const Result& result) {
  // The only case without a snapshot; from here on missing parts just leave their fields at the
  // default or empty.
  if (!isObject(result)) return std::nullopt;
  WebAIRemixVisualSnapshot snapshot;
  if (const auto viewport = result->find("viewport"); viewport != result->end() && viewport->is_object()) {
    snapshot.viewportWidth = intField(*viewport, "width");
    snapshot.viewportHeight = intField(*viewport, "height");
    snapshot.scrollX = intField(*viewport, "scrollX");
    snapshot.scrollY = intField(*viewport, "scrollY");
  }
  snapshot.foreground = stringOrNumberField(*result, "foreground");
  snapshot.background = stringOrNumberField(*result, "background");
  snapshot.fontFamily = stringOrNumberField(*result, "fontFamily");
  snapshot.fontSize = stringOrNumberField(*result, "fontSize");
  if (const auto variables = result->find("cssVariables"); variables != result->end() && variables->is_object()) {
    // Properties whose value is not text are skipped, not converted.
    for (const auto& [name, value] : variables->items())
      if (value.is_string()) snapshot.cssVariables[name] = value.get<std::string>();
  }
  if (const auto elements = result->find("elements"); elements != result->end() && elements->is_array()) {
    for (const auto& element : *elements) {
      if (!element.is_object()) continue;
      // An element is kept even when fields are missing, which are then empty. Sizes and weights
      // may come as numbers, so 16 and "16" give the same text.
      snapshot.visibleElements.push_back(
          {stringOrNumberField(element, "tag"), stringOrNumberField(element, "role"),
           stringOrNumberField(element, "text"), stringOrNumberField(element, "foreground"),
           stringOrNumberField(element, "background"), stringOrNumberField(element, "fontSize"),
           stringOrNumberField(element, "fontWeight")});
    }
  }
  return snapshot;
}

} // namespace nembra::scriptresults
