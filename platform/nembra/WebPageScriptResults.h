#pragma once
// What our page scripts hand back, read into values. The scripts run in our
// own world but read whatever the page holds, so every result is read as if
// it could be any JSON: a missing or mistyped field gives the empty value and
// numbers are clamped before they become integers. Pure; any thread.
#include "nembra/WebAIRemix.h"
#include "nembra/WebPageTranslation.h"
#include "nembra/WebPageValues.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra::scriptresults {

using Result = std::optional<nlohmann::json>;

// The engine's JSON text of a result: null for none, no value when it does not parse.
Result fromJSONText(std::string_view text);

std::string visibleText(const Result& result);
WebAIPageSnapshot aiPageSnapshot(const Result& result);
std::optional<WebEPUBDocumentSnapshot> epubDocumentSnapshot(const Result& result, const foundation::URL& page);
WebReaderModeToggleResult readerToggle(const Result& result);
std::optional<bool> audioOnly(const Result& result);
std::optional<WebPageContextElement> contextElement(const Result& result);
std::vector<foundation::URL> declaredIcons(const Result& result);

// A count the translation script reports: 0 for anything but a number, at most INT_MAX.
int translationCount(const Result& result);
WebTranslationWorkBatch translationBatch(const Result& result);
std::vector<std::string> translationSegments(const Result& result);

WebAIRemixPatchResult remixPatch(const Result& result);
std::optional<WebAIRemixVisualSnapshot> remixVisualSnapshot(const Result& result);

} // namespace nembra::scriptresults
