#pragma once
// What translation asks of a page: its document, the text still to translate
// in batches, the replacements, and paragraph translations shown under their
// paragraphs. WebPageModel is the real page; tests bring scriptable ones.
#include "foundation/URL.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra {

struct WebTranslationWorkItem {
  std::string identifier;
  std::string text;
  bool operator==(const WebTranslationWorkItem&) const = default;
};

struct WebTranslationWorkBatch {
  std::vector<WebTranslationWorkItem> items;
  // Text the page holds for later batches (or that may still come).
  int pendingCount = 0;
  // Items showing their translation now.
  int translatedCount = 0;
  bool operator==(const WebTranslationWorkBatch&) const = default;
};

struct WebTranslationReplacement {
  std::string identifier;
  std::string text;
  std::string translation;
  bool operator==(const WebTranslationReplacement&) const = default;
};

// How a paragraph's translation is set off from the paragraph.
enum class WebParagraphTranslationStyle { none, dashedBorder, verticalLine, gray, bold };

inline constexpr WebParagraphTranslationStyle allParagraphTranslationStyles[] = {
    WebParagraphTranslationStyle::none, WebParagraphTranslationStyle::dashedBorder,
    WebParagraphTranslationStyle::verticalLine, WebParagraphTranslationStyle::gray, WebParagraphTranslationStyle::bold};

std::string_view toRaw(WebParagraphTranslationStyle style);
// Exact raw values only.
std::optional<WebParagraphTranslationStyle> paragraphTranslationStyleFromRaw(std::string_view raw);

// The page side of translation. Every completion runs once, on the main
// thread; a page that has gone answers with empty values.
class WebTranslationTarget {
public:
  virtual ~WebTranslationTarget() = default;

  // Changes whenever the page's document is replaced.
  virtual int documentRevision() const = 0;
  virtual const std::optional<foundation::URL>& currentURL() const = 0;
  virtual bool isPrivateBrowsing() const = 0;

  // Puts back every original text and removes every inserted translation;
  // answers how many texts were put back.
  virtual void clearPageTranslation(std::function<void(int)> completion) = 0;
  // False when the page cannot be translated now (no document body).
  virtual void beginIncrementalTranslation(std::function<void(bool)> completion) = 0;
  virtual void nextIncrementalTranslationBatch(int maximumCount,
                                               std::function<void(WebTranslationWorkBatch)> completion) = 0;
  // Answers how many replacements were applied (a text the page changed meanwhile is left alone).
  virtual void applyIncrementalTranslations(const std::vector<WebTranslationReplacement>& replacements,
                                            std::function<void(int)> completion) = 0;
  // Items that got no translation: they stay untranslated.
  virtual void releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                                  std::function<void()> completion) = 0;
  virtual void paragraphTranslationSegments(int maximumCount, int maximumCharacters,
                                            std::function<void(std::vector<std::string>)> completion) = 0;
  // Answers how many paragraphs took their translation.
  virtual void applyParagraphTranslations(const std::vector<std::string>& translations, const std::string& languageCode,
                                          WebParagraphTranslationStyle style, std::function<void(int)> completion) = 0;

  // Counts the page's reports of text added to its document (and documents
  // replaced), so a translation waits for them instead of polling.
  std::uint64_t translatableTextChanges() const { return textChanges; }
  sigc::signal<void()> translatableTextChanged;
  // Emitted once, when the page is about to go.
  sigc::signal<void()> translationTargetGoing;

protected:
  void noteTranslatableTextChanged() {
    ++textChanges;
    translatableTextChanged.emit();
  }

private:
  std::uint64_t textChanges = 0;
};

} // namespace nembra
