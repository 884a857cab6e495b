/*
 * Drives the translation functions inside a page: each operation becomes an action name plus
 * arguments, passes through runTranslationScript, and returns as a count, flag, batch or list.
 * Lists travel as JSON text in the payload argument, because the argument conversion carries only
 * booleans, numbers and strings. The functions are set up in a document by the first call that
 * finds them missing, so callers need no separate setup step.
 */
#include "nembra/WebPageTranslationScripts.h"

#include "nembra/WebPageScriptResults.h"

#include <algorithm>

namespace nembra {

namespace {

// Sent to the page scripts as the action argument, so a changed spelling must be changed there as
// well.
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
  // Compact output, with each invalid sequence replaced by U+FFFD; the default handler would
  // throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string_view toRaw(WebParagraphTranslationStyle style) {
  switch (style) {
  case WebParagraphTranslationStyle::none: return "none";
  case WebParagraphTranslationStyle::dashedBorder: return "dashedBorder";
  case WebParagraphTranslationStyle::verticalLine: return "verticalLine";
  case WebParagraphTranslationStyle::gray: return "gray";
  case WebParagraphTranslationStyle::bold: return "bold";
  }
  // Reached only by a value outside the enum. The switch has no default, so the compiler can warn
  // when a new style lacks a case.
  return "none";
}

// Searches through toRaw, so both directions share one set of names; "gray" matches and "Gray"
// does not. A new style must also join allParagraphTranslationStyles, or its name will not be read
// back.
std::optional<WebParagraphTranslationStyle> paragraphTranslationStyleFromRaw(std::string_view raw) {
  for (auto style : allParagraphTranslationStyles)
    if (toRaw(style) == raw) return style;
  return std::nullopt;
}

WebPageTranslationScripts::WebPageTranslationScripts(WebPageScripts& scripts, const int& documentRevision,
                                                     const std::optional<foundation::URL>& currentURL, bool isPrivate)
    : scripts(scripts), revision(documentRevision), url(currentURL), isPrivate(isPrivate) {}

void WebPageTranslationScripts::end() {
  // Listeners are told while the lifetime still holds. Once it has ended, a call still waiting for
  // its first answer will not start the second script.
  translationTargetGoing.emit();
  lifetime.end();
}

// Tries the short call first and runs the full script with the same arguments only on "missing".
// In a fresh document, "begin" takes both steps; a later "batch" in that document needs just the
// short call.
void WebPageTranslationScripts::runTranslationScript(const nlohmann::json& given,
                                                     WebPageScripts::ScriptCompletion completion) {
  // The scripts name every argument, so each is passed.
  nlohmann::json arguments = {{"action", ""},  {"maximumCount", 0},  {"maximumCharacters", 0},
                              {"payload", ""}, {"languageCode", ""}, {"style", ""}};
  // Given values replace the defaults: {action: "batch", maximumCount: 20} keeps payload,
  // languageCode and style as empty strings and maximumCharacters at 0.
  arguments.update(given);
  // The functions are made once per document; until then the short call answers "missing".
  scripts.runResourceScript(
      "page-translation-call.js", arguments,
      [this, alive = lifetime.weak(), arguments, completion = std::move(completion)](auto result) {
        // A failed run is passed on as it is; only the exact string "missing" leads to the second
        // script.
        if (!result || !result->is_string() || result->template get<std::string>() != "missing") {
          completion(std::move(result));
        } else if (!alive.isAlive()) {
          // The second run uses this object's scripts member, so the object must still be alive;
          // the branch above touches only what the lambda captured.
          completion(std::nullopt);
        } else {
          scripts.runResourceScript("page-translation.js", arguments, completion);
        }
      });
}

void WebPageTranslationScripts::clearPageTranslation(std::function<void(int)> completion) {
  runTranslationScript({{"action", action.clear}}, [completion = std::move(completion)](auto result) {
    completion(scriptresults::translationCount(result));
  });
}

void WebPageTranslationScripts::beginIncrementalTranslation(std::function<void(bool)> completion) {
  runTranslationScript({{"action", action.begin}}, [completion = std::move(completion)](auto result) {
    // Only a JSON true counts: a failed run, null or the number 1 all answer false.
    completion(result && result->is_boolean() && result->template get<bool>());
  });
}

void WebPageTranslationScripts::nextIncrementalTranslationBatch(
    int maximumCount, std::function<void(WebTranslationWorkBatch)> completion) {
  runTranslationScript(
      {{"action", action.batch}, {"maximumCount", std::max(0, maximumCount)}},
      [completion = std::move(completion)](auto result) { completion(scriptresults::translationBatch(result)); });
}

void WebPageTranslationScripts::applyIncrementalTranslations(const std::vector<WebTranslationReplacement>& replacements,
                                                             std::function<void(int)> completion) {
  // Made an array from the start, so an empty list is sent as "[]" and not "null".
  auto payload = nlohmann::json::array();
  for (const auto& replacement : replacements) {
    // The original text goes along with its translation, so the page can tell whether that text
    // has changed since it was handed out.
    payload.push_back(
        {{"identifier", replacement.identifier}, {"text", replacement.text}, {"translation", replacement.translation}});
  }
  runTranslationScript(
      {{"action", action.apply}, {"payload", jsonText(payload)}},
      [completion = std::move(completion)](auto result) { completion(scriptresults::translationCount(result)); });
}

void WebPageTranslationScripts::releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                                                   std::function<void()> completion) {
  // The result is ignored, so the completion also runs after a failed script and the caller is not
  // left waiting.
  runTranslationScript({{"action", action.release}, {"payload", jsonText(nlohmann::json(identifiers))}},
                       [completion = std::move(completion)](auto) { completion(); });
}

void WebPageTranslationScripts::paragraphTranslationSegments(int maximumCount, int maximumCharacters,
                                                             std::function<void(std::vector<std::string>)> completion) {
  // Negative limits become 0 before they reach the page.
  runTranslationScript(
      {{"action", action.segments},
       {"maximumCount", std::max(0, maximumCount)},
       {"maximumCharacters", std::max(0, maximumCharacters)}},
      [completion = std::move(completion)](auto result) { completion(scriptresults::translationSegments(result)); });
}

void WebPageTranslationScripts::applyParagraphTranslations(const std::vector<std::string>& translations,
                                                           const std::string& languageCode,
                                                           WebParagraphTranslationStyle style,
                                                           std::function<void(int)> completion) {
  // The translations go as a plain array without identifiers, so their order is the only thing
  // that ties them to paragraphs; the caller must keep a place for each one.
  runTranslationScript(
      {{"action", action.applyParagraphs},
       {"payload", jsonText(nlohmann::json(translations))},
       {"languageCode", languageCode},
       {"style", std::string(toRaw(style))}},
      [completion = std::move(completion)](auto result) { completion(scriptresults::translationCount(result)); });
}

} // namespace nembra
