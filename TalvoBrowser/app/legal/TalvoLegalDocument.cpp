/*
 * Picks a legal page and fills it in. documentHTML runs the whole path: the stored tag and
 * preferred languages resolve to a language, that language and the document name the resource, and
 * the page text then gets its theme word and law paragraph. The resolved tag sets the wording,
 * while the system locale decides which law is named. The functions here keep no state of their
 * own.
 */
#include "app/legal/TalvoLegalDocument.h"

#include <glib.h>

#include "language/AppLanguage.h"
#include "language/LocaleIdentifier.h"
#include "resources/TalvoResources.h"

// The text is also the first part of the resource file name, so changing it means renaming the
// files and the match in talvoLegalDocumentFromRaw.
std::string_view toRaw(TalvoLegalDocument document) {
  return document == TalvoLegalDocument::privacy ? "privacy" : "terms";
}

std::optional<TalvoLegalDocument> talvoLegalDocumentFromRaw(std::string_view raw) {
  if (raw == "privacy") return TalvoLegalDocument::privacy;
  if (raw == "terms") return TalvoLegalDocument::terms;
  return std::nullopt;
}

std::string_view titleKey(TalvoLegalDocument document) {
  return document == TalvoLegalDocument::privacy ? l10nKey("menu.privacy") : l10nKey("menu.terms");
}

std::string resourceName(TalvoLegalDocument document, std::string_view storedTag,
                         const std::vector<std::string>& preferredLanguages) {
  const std::string tag = AppLanguage::resolvedTag(storedTag, preferredLanguages);
  return std::string(toRaw(document)) + "-" + (tag == "zh-Hans" ? "zh-Hans" : "en");
}

std::string applicableLawText(std::string_view resolvedTag, std::string_view systemLocaleIdentifier) {
  const LocaleParts locale = parseLocaleIdentifier(systemLocaleIdentifier);
  // An English app on a zh/CN system gets the mainland paragraph in English; a Chinese app
  // elsewhere gets the general one in Chinese.
  const bool mainlandChina = locale.language == "zh" && locale.region == "CN";
  const bool chinese = resolvedTag == "zh-Hans";
  if (mainlandChina) {
    return chinese ? "本协议的订立、履行和解释适用中华人民共和国法律。争议应先协商解决；协商不成的，可向依法具有管辖权的人民法院提起诉讼。用户依法享有的强制性权利不受影响。"
                   : "These Terms are governed by the laws of the People\u2019s Republic of China. A dispute should first "
                     "be resolved through consultation and may otherwise be submitted to a people\u2019s court with "
                     "lawful jurisdiction. Mandatory user rights remain unaffected.";
  }
  return chinese ? "本协议适用依法应当适用的法律，不会剥夺您居住地不可排除的消费者保护。发生争议时，双方应先善意协商；无法解决的，可向依法具有管辖权的法院或争议解决机构提出。"
                 : "These Terms are governed by applicable law. Nothing in these Terms deprives you of mandatory "
                   "consumer protections available where you live. The parties should first try to resolve a dispute "
                   "in good faith; otherwise it may be brought before a court or dispute-resolution body with lawful "
                   "jurisdiction.";
}

namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    // Goes on behind the inserted text, so a value that holds its own placeholder is not expanded
    // again and the loop ends.
    at += value.size();
  }
}

} // namespace

std::string fillLegalPlaceholders(std::string page, palvik::ColorScheme scheme, std::string_view lawText) {
  replaceAll(page, "{{THEME}}", scheme == palvik::ColorScheme::dark ? "dark" : "light");
  // The law text goes in as it stands, with no HTML escaping, so it has to be fit for markup
  // already.
  replaceAll(page, "{{APPLICABLE_LAW}}", lawText);
  return page;
}

std::string documentHTML(TalvoLegalDocument document, std::string_view storedTag,
                         const std::vector<std::string>& preferredLanguages, palvik::ColorScheme scheme,
                         std::string_view systemLocaleIdentifier) {
  auto page = resources::bytes("legal/" + resourceName(document, storedTag, preferredLanguages) + ".html");
  // Bytes that are not valid UTF-8, or that contain a NUL, give the same empty result as a missing
  // page.
  if (!page || !g_utf8_validate(page->data(), static_cast<gssize>(page->size()), nullptr)) return {};
  // Resolved from the same inputs as in resourceName, so paragraph and page agree on the language.
  const std::string tag = AppLanguage::resolvedTag(storedTag, preferredLanguages);
  return fillLegalPlaceholders(std::move(*page), scheme, applicableLawText(tag, systemLocaleIdentifier));
}

double documentTextScale(DynamicTypeSize size) {
  switch (size) {
  case DynamicTypeSize::xSmall: return 0.88;
  case DynamicTypeSize::small: return 0.94;
  case DynamicTypeSize::medium: return 0.97;
  case DynamicTypeSize::large: return 1.0;
  case DynamicTypeSize::xLarge: return 1.12;
  case DynamicTypeSize::xxLarge: return 1.23;
  case DynamicTypeSize::xxxLarge: return 1.35;
  case DynamicTypeSize::accessibility1: return 1.47;
  case DynamicTypeSize::accessibility2: return 1.62;
  case DynamicTypeSize::accessibility3: return 1.76;
  case DynamicTypeSize::accessibility4: return 1.9;
  case DynamicTypeSize::accessibility5: return 2.0;
  }
  // Reached only for a value outside the listed categories, which then shows at the size of large.
  return 1.0;
}
