/*
 * Calls take effect at two moments: the log line, the counters and the queue change while the call
 * runs, but the completion goes into a zero-delay timer and runs in a later main-loop turn. A test
 * can therefore read `calls` at once, while the caller has to cope with anything that happens
 * before its answer, such as a navigation. Text is served from the front of a queue, with a
 * standing idle batch once it is empty. Both ways of changing the page signal new translatable
 * text, but a navigation also raises the revision that tells one document from the next.
 */
#pragma once
// A page model for run-order tests: it answers each translation operation
// from the main loop (as a real page does), from batches the test queues, and
// logs every call.
#include "nembra/WebPageTranslation.h"
#include "runtime/MainLoop.h"

#include <deque>
#include <string>
#include <vector>

namespace translationtest {

class ScriptedTranslationPage : public nembra::WebTranslationTarget {
public:
  // An empty address gives a page with no URL at all, instead of one whose URL failed to parse.
  explicit ScriptedTranslationPage(std::string address = "https://www.example.com/article", bool isPrivate = false)
      : url(address.empty() ? std::nullopt : foundation::URL::parse(address)), privateBrowsing(isPrivate) {}
  // The signal goes out in the destructor's body, before any member is destroyed, so a listener
  // can still read the URL and the revision.
  ~ScriptedTranslationPage() override { translationTargetGoing.emit(); }

  // What the page answers.
  bool beginAnswer = true;
  std::deque<nembra::WebTranslationWorkBatch> batches; // then `idleBatch`, again and again
  nembra::WebTranslationWorkBatch idleBatch;
  std::vector<std::string> segments;
  int paragraphsMarked = -1; // -1: as many as translations
  // Every call, oldest first: "clear", "begin", "batch", "apply:<id>=<translation>", "release:<ids>",
  // "segments", "paragraphs:<code>:<style>:<translations>".
  std::vector<std::string> calls;
  // Replacements applied since the last clear, added up over calls: batches of 2 and 3 make the
  // next clear answer 5 and start again from 0.
  int applied = 0;

  void navigate() {
    // The revision rises before the signal, so a listener that reads it from its handler already
    // sees the new document.
    ++revision;
    noteTranslatableTextChanged();
  }
  void addText(nembra::WebTranslationWorkBatch batch) {
    // Queued before the signal, so a listener that asks for a batch at once gets this one.
    batches.push_back(std::move(batch));
    noteTranslatableTextChanged();
  }
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    // Matches by prefix: "apply:1" also counts "apply:12=...", so add the "=" to mean a single
    // identifier.
    for (const auto& call : calls) n += call.starts_with(prefix);
    return n;
  }

  int documentRevision() const override { return revision; }
  const std::optional<foundation::URL>& currentURL() const override { return url; }
  bool isPrivateBrowsing() const override { return privateBrowsing; }

  void clearPageTranslation(std::function<void(int)> completion) override {
    calls.push_back("clear");
    // The exchange runs when the closure is built, so the total is read and reset at the call, not
    // when the answer is delivered.
    answer([completion, n = std::exchange(applied, 0)] { completion(n); });
  }
  void beginIncrementalTranslation(std::function<void(bool)> completion) override {
    calls.push_back("begin");
    answer([completion, ok = beginAnswer] { completion(ok); });
  }
  void nextIncrementalTranslationBatch(int maximumCount,
                                       std::function<void(nembra::WebTranslationWorkBatch)> completion) override {
    calls.push_back("batch:" + std::to_string(maximumCount));
    // Copied, not moved, because the same idle batch has to answer later calls too.
    auto batch = idleBatch;
    if (!batches.empty()) {
      batch = std::move(batches.front());
      batches.pop_front();
    }
    answer([completion, batch] { completion(batch); });
  }
  void applyIncrementalTranslations(const std::vector<nembra::WebTranslationReplacement>& replacements,
                                    std::function<void(int)> completion) override {
    for (const auto& replacement : replacements)
      calls.push_back("apply:" + replacement.identifier + "=" + replacement.translation);
    applied += static_cast<int>(replacements.size());
    answer([completion, n = static_cast<int>(replacements.size())] { completion(n); });
  }
  void releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                          std::function<void()> completion) override {
    std::string joined;
    // Identifiers 2 and 5 log "release:2,5"; an empty list logs a bare "release:".
    for (const auto& identifier : identifiers) joined += (joined.empty() ? "" : ",") + identifier;
    calls.push_back("release:" + joined);
    answer(completion);
  }
  void paragraphTranslationSegments(int, int, std::function<void(std::vector<std::string>)> completion) override {
    calls.push_back("segments");
    answer([completion, texts = segments] { completion(texts); });
  }
  void applyParagraphTranslations(const std::vector<std::string>& translations, const std::string& languageCode,
                                  nembra::WebParagraphTranslationStyle style,
                                  std::function<void(int)> completion) override {
    std::string joined;
    for (const auto& translation : translations) joined += (joined.empty() ? "" : "|") + translation;
    calls.push_back("paragraphs:" + languageCode + ":" + std::string(nembra::toRaw(style)) + ":" + joined);
    // Zero is a real answer, a page that marked nothing; a negative number means that all were
    // marked.
    const int marked = paragraphsMarked < 0 ? static_cast<int>(translations.size()) : paragraphsMarked;
    answer([completion, marked] { completion(marked); });
  }

private:
  void answer(std::function<void()> reply) {
    pending.add(runtime::runAfter(std::chrono::milliseconds(0), std::move(reply)));
  }

  std::optional<foundation::URL> url;
  bool privateBrowsing = false;
  int revision = 1;
  runtime::SourceGroup pending;
};

// Identifiers count up from `firstIdentifier`: batchOf({"Later"}, 0, 2, 3) holds one item with
// identifier "3", nothing pending and two translated. Pass a higher start for a second batch on
// one page, or its identifiers repeat those of the first.
inline nembra::WebTranslationWorkBatch batchOf(std::vector<std::string> texts, int pending = 0, int translated = 0,
                                               int firstIdentifier = 1) {
  nembra::WebTranslationWorkBatch batch;
  for (const auto& text : texts) batch.items.push_back({std::to_string(firstIdentifier++), text});
  batch.pendingCount = pending;
  batch.translatedCount = translated;
  return batch;
}

} // namespace translationtest
