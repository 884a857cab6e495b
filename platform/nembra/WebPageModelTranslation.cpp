// Translation operations of a page: each runs page-translation.js in our own
// script world with its action and reads the answer defensively.
#include "nembra/PageResources.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebPageScriptResults.h"

#include <algorithm>

namespace nembra {

namespace {

// The values of the "action" argument. They have to match the words the script knows; a misspelt
// one is not noticed on this side.
constexpr struct {
  const char* clear = "clear";
  const char* begin = "begin";
  const char* batch = "batch";
  const char* apply = "apply";
  const char* release = "release";
  const char* segments = "segments";
  const char* applyParagraphs = "applyParagraphs";
} action;

// Texts from the network or the page are valid UTF-8; a broken one is mended, not thrown on.
std::string jsonText(const nlohmann::json& value) {
  // Writes one line without indentation and leaves non-ASCII text unescaped. The replace handler
  // puts U+FFFD where bytes are not UTF-8, while the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The names go to the script as the "style" argument and are read back by
// paragraphTranslationStyleFromRaw, so changing one changes both directions.
std::string_view toRaw(WebParagraphTranslationStyle style) {
  switch (style) {
  case WebParagraphTranslationStyle::none: return "none";
  case WebParagraphTranslationStyle::dashedBorder: return "dashedBorder";
  case WebParagraphTranslationStyle::verticalLine: return "verticalLine";
  case WebParagraphTranslationStyle::gray: return "gray";
  case WebParagraphTranslationStyle::bold: return "bold";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // the compiler warn when a new style lacks a name.
  return "none";
}

// Searches with toRaw itself, so there is no second table to keep in step. A new style must also
// be in allParagraphTranslationStyles or its name is not recognised. The match is exact: "Bold"
// gives nullopt.
std::optional<WebParagraphTranslationStyle> paragraphTranslationStyleFromRaw(std::string_view raw) {
  for (auto style : allParagraphTranslationStyles)
    if (toRaw(style) == raw) return style;
  return std::nullopt;
}

// Common path of the translation operations. It first runs the short call script and, only if that
// answers "missing", the full script with the same arguments, so the long source is not sent with
// each operation.
void WebPageModel::runTranslationScript(const nlohmann::json& given,
                                        std::function<void(std::optional<nlohmann::json>)> completion) {
  // The scripts name every argument, so each is passed.
  nlohmann::json arguments = {{"action", ""},  {"maximumCount", 0},  {"maximumCharacters", 0},
                              {"payload", ""}, {"languageCode", ""}, {"style", ""}};
  // Given values replace the defaults and the rest stay. A batch of 20, for instance, sends
  // maximumCount 20 with maximumCharacters 0 and empty payload, languageCode and style.
  arguments.update(given);
  // The functions are made once per document; until then the short call answers "missing".
  runResourceScript("page-translation-call.js", arguments,
                    [this, alive = lifetime.weak(), arguments, completion = std::move(completion)](auto result) {
                      // Every other answer is final, an absent result included, so a failed short
                      // call is not tried again with the full script.
                      if (!result || !result->is_string() || result->template get<std::string>() != "missing") {
                        completion(std::move(result));
                      } else if (!alive.isAlive()) {
                        // The second run needs this object, which may have gone while the first
                        // was under way. The caller still gets its answer, as an absent result.
                        completion(std::nullopt);
                      } else {
                        // The full script's answer goes straight to the caller. Even a second
                        // "missing" would not start another round.
                        runResourceScript("page-translation.js", arguments, completion);
                      }
                    });
}

void WebPageModel::clearPageTranslation(std::function<void(int)> completion) {
  // A failed run and a run that cleared nothing both reach the caller as 0.
  runTranslationScript({{"action", action.clear}},
                       [completion = std::move(completion)](auto result) { completion(scriptresults::translationCount(result)); });
}

void WebPageModel::beginIncrementalTranslation(std::function<void(bool)> completion) {
  runTranslationScript({{"action", action.begin}}, [completion = std::move(completion)](auto result) {
    // Only a JSON true counts as begun; an absent result, a number or the text "true" gives false.
    completion(result && result->is_boolean() && result->template get<bool>());
  });
}

void WebPageModel::nextIncrementalTranslationBatch(int maximumCount,
                                                   std::function<void(WebTranslationWorkBatch)> completion) {
  // A negative limit goes out as 0, so -5 and 0 ask for the same.
  runTranslationScript({{"action", action.batch}, {"maximumCount", std::max(0, maximumCount)}},
                       [completion = std::move(completion)](auto result) { completion(scriptresults::translationBatch(result)); });
}

void WebPageModel::applyIncrementalTranslations(const std::vector<WebTranslationReplacement>& replacements,
                                                std::function<void(int)> completion) {
  // Starts as an array so that an empty list is written as "[]"; a default json value would be
  // written as "null".
  auto payload = nlohmann::json::array();
  for (const auto& replacement : replacements) {
    payload.push_back(
        {{"identifier", replacement.identifier}, {"text", replacement.text}, {"translation", replacement.translation}});
  }
  // The payload travels as JSON text inside a string argument, of the same type as its empty
  // default, and not as a nested array.
  runTranslationScript({{"action", action.apply}, {"payload", jsonText(payload)}},
                       [completion = std::move(completion)](auto result) { completion(scriptresults::translationCount(result)); });
}

void WebPageModel::releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                                      std::function<void()> completion) {
  // The answer is dropped, so completion says that the run ended and not that the items were
  // released.
  runTranslationScript({{"action", action.release}, {"payload", jsonText(nlohmann::json(identifiers))}},
                       [completion = std::move(completion)](auto) { completion(); });
}

void WebPageModel::paragraphTranslationSegments(int maximumCount, int maximumCharacters,
                                                std::function<void(std::vector<std::string>)> completion) {
  // Both limits are raised to at least 0 and sent on; the returned list is not shortened here if
  // it exceeds them.
  runTranslationScript({{"action", action.segments},
                        {"maximumCount", std::max(0, maximumCount)},
                        {"maximumCharacters", std::max(0, maximumCharacters)}},
                       [completion = std::move(completion)](auto result) {
                         completion(scriptresults::translationSegments(result));
                       });
}

void WebPageModel::applyParagraphTranslations(const std::vector<std::string>& translations,
                                              const std::string& languageCode, WebParagraphTranslationStyle style,
                                              std::function<void(int)> completion) {
  // The translations go without identifiers, so their order in the vector is all that ties them to
  // paragraphs. Callers must keep that order, empty entries included.
  runTranslationScript({{"action", action.applyParagraphs},
                        {"payload", jsonText(nlohmann::json(translations))},
                        {"languageCode", languageCode},
                        {"style", std::string(toRaw(style))}},
                       [completion = std::move(completion)](auto result) { completion(scriptresults::translationCount(result)); });
}

} // namespace nembra
