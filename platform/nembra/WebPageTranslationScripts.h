#pragma once
// The translation side of one page: each operation runs page-translation.js
// in our own script world with its action and reads the answer defensively.
#include "nembra/WebPageScripts.h"
#include "nembra/WebPageTranslation.h"

#include "runtime/LifetimeToken.h"

namespace nembra {

class WebPageTranslationScripts : public WebTranslationTarget {
public:
  // The revision and address are the page's own, read when asked.
  WebPageTranslationScripts(WebPageScripts& scripts, const int& documentRevision,
                            const std::optional<foundation::URL>& currentURL, bool isPrivate);
  WebPageTranslationScripts(const WebPageTranslationScripts&) = delete;
  WebPageTranslationScripts& operator=(const WebPageTranslationScripts&) = delete;

  int documentRevision() const override { return revision; }
  const std::optional<foundation::URL>& currentURL() const override { return url; }
  bool isPrivateBrowsing() const override { return isPrivate; }
  void clearPageTranslation(std::function<void(int)> completion) override;
  void beginIncrementalTranslation(std::function<void(bool)> completion) override;
  void nextIncrementalTranslationBatch(int maximumCount,
                                       std::function<void(WebTranslationWorkBatch)> completion) override;
  void applyIncrementalTranslations(const std::vector<WebTranslationReplacement>& replacements,
                                    std::function<void(int)> completion) override;
  void releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                          std::function<void()> completion) override;
  void paragraphTranslationSegments(int maximumCount, int maximumCharacters,
                                    std::function<void(std::vector<std::string>)> completion) override;
  void applyParagraphTranslations(const std::vector<std::string>& translations, const std::string& languageCode,
                                  WebParagraphTranslationStyle style, std::function<void(int)> completion) override;

  // The page's document was replaced or took text.
  void noteTextChanged() { noteTranslatableTextChanged(); }
  // The page is about to go: translationTargetGoing, and scripts still running are not followed up.
  void end();

private:
  void runTranslationScript(const nlohmann::json& arguments, WebPageScripts::ScriptCompletion completion);

  WebPageScripts& scripts;
  const int& revision;
  const std::optional<foundation::URL>& url;
  bool isPrivate;
  runtime::LifetimeToken lifetime;
};

} // namespace nembra
