/*
 * Turns the links of the selected page into a spoken queue of articles. The start hands the task
 * host a callback that makes a Run, and the Run then works as a chain: page snapshot, API key, the
 * model's choice of links, one article after another, and last the hand-over to read-aloud. The
 * completion of one step starts the next. Completions are guarded by the Run's lifetime token and
 * first ask whether the report is still current, so a stopped or replaced Run goes no further.
 * Chunks and chapters gather in the Run until the end.
 */
#include "window/BrowserNewsAnchorTask.h"

#include "window/BrowserWebReadAloud.h"
#include <utility>

#include "ai/TalvoNewsAnchorTask.h"
#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/text/ReadAloudTextChunker.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "window/BrowserAIPageCapture.h"

namespace {

std::string describe(const TalvoNewsAnchorFailure& failure) {
  return std::visit(
      [](const auto& error) -> std::string {
        using Error = std::decay_t<decltype(error)>;
        // An HTTP error gets its text by way of TalvoAIStreamError. The other alternatives of the
        // variant must have localizedDescription() themselves, or this does not compile.
        if constexpr (std::is_same_v<Error, runtime::HttpError>)
          return localizedDescription(TalvoAIStreamError(error));
        else
          return error.localizedDescription();
      },
      failure);
}

} // namespace

// One start of the task: what it carries from the start to the end. Stopping
// it cancels the hidden page being read and drops every pending completion.
class BrowserNewsAnchorTask::Run {
public:
  Run(BrowserNewsAnchorTask& owner, TalvoBrowserTaskReport report, BrowserAIPageCaptureRequest request,
      ostrel::TabPrivacy privacy)
      : owner(owner), report(std::move(report)), request(std::move(request)), privacy(privacy) {}

  ~Run() { stop(); }

  void stop() {
    // The token ends before the cancel, so a completion that cancelling might set off is already
    // dropped and cannot go on with this Run.
    lifetime.end();
    cancellable.cancel();
    modelRun.reset();
  }

  void begin() {
    request.page->scripts().aiPageSnapshot(
        snapshotTextLength, snapshotLinkCount, snapshotHTMLLength,
        lifetime.guard([this](nembra::WebAIPageSnapshot snapshot) { snapshotTaken(std::move(snapshot)); }));
  }

private:
  bool cancelled() const { return !report.isCurrent(); }

  // The tab still shows the same page at the same address.
  bool pageUnchanged() const {
    // The page object and the address must both match: a tab that got a new page object for the
    // same address counts as changed. Only the snapshot step asks this; later steps work from the
    // links already taken.
    auto& tabs = owner.inputs.tabs;
    return tabs.page(request.tabID) == request.page && request.page->currentURL() == request.url;
  }

  void snapshotTaken(nembra::WebAIPageSnapshot snapshot) {
    if (cancelled()) return;
    // A page that moved on ends the task as if it had been cancelled.
    if (!pageUnchanged()) return report.cancelled();
    // Kept now because the tab may show another page once the articles are in; finishLoading()
    // falls back to it.
    startTitle = request.page->title();
    report.appendStep(AppLanguage::localized("task.filteringLinks"));
    const auto provider = owner.inputs.aiStore.selectedProvider();
    if (!provider) return fail(TalvoNewsAnchorTaskError{TalvoNewsAnchorTaskError::Kind::noProvider});
    // The key arrives later, so the provider and the snapshot travel inside the callback instead
    // of being looked up again.
    TalvoAICredentialStore().apiKey(
        provider->id, lifetime.guard([this, provider = *provider,
                                      snapshot = std::move(snapshot)](TalvoAICredentialStore::KeyResult key) {
          if (cancelled()) return;
          if (!key) return report.fail(key.error().localizedDescription());
          // A failed key lookup has ended the task by now. A lookup that worked but found no key
          // still goes on, with an empty string as the key.
          modelRun = TalvoNewsAnchorTask::run(
              snapshot, provider, key->value_or(std::string()),
              lifetime.guard([this](TalvoNewsAnchorResult result) { linksChosen(std::move(result)); }),
              owner.clientOptions);
        }));
  }

  void linksChosen(TalvoNewsAnchorResult result) {
    if (cancelled()) return;
    if (!result) return fail(result.error());
    // An empty choice is no special case: loadNextArticle() finds nothing to load, and
    // finishLoading() fails with noArticleLinks because there are no chunks.
    links = std::move(*result);
    report.appendStep(localizedCount("task.selectedLinks", static_cast<std::int64_t>(links.size())));
    loadNextArticle();
  }

  void loadNextArticle() {
    // The loop goes round again only for a link whose address is turned down. An accepted one
    // starts its load and returns, and articleRead() comes back here, so one article loads at a
    // time and the chapters keep the order of the links.
    while (!cancelled()) {
      if (next == links.size()) return finishLoading();
      const auto& link = links[next];
      // Moves on before the load, so a failed article is not tried twice. The number shown counts
      // from one: with next at 0 the link is links[0], the number 1, and next becomes 1.
      const std::size_t number = ++next;
      report.appendStep(AppLanguage::localized("task.fetchingArticle", number, links.size(), link.text));
      const auto address = articleAddress(link.href);
      if (!address) {
        report.appendStep(AppLanguage::localized("task.articleFailed", number));
        continue;
      }
      owner.inputs.tabs.loadDetachedPageText(
          *address, privacy, articleTimeout, cancellable,
          lifetime.guard([this, number](std::optional<std::pair<std::string, std::string>> article) {
            articleRead(number, std::move(article));
          }));
      return;
    }
  }

  void articleRead(std::size_t number, std::optional<std::pair<std::string, std::string>> article) {
    if (cancelled()) return;
    // An article that could not be read costs one step line, not the task.
    if (!article) {
      report.appendStep(AppLanguage::localized("task.articleFailed", number));
    } else if (auto pieces = readaloud::ReadAloudTextChunker::chunks(articleText(article->first, article->second),
                                                                     maximumChunkLength);
               !pieces.empty()) {
      // The chapter starts at the index its first chunk is about to get, so it must be added
      // before the chunks. If the first article gave 3 chunks, the second chapter starts at 3.
      chapters.push_back({article->first, static_cast<std::int64_t>(chunks.size())});
      for (auto& piece : pieces) chunks.push_back(std::move(piece));
    }
    loadNextArticle();
  }

  void finishLoading() {
    // Reached with no chunks when every chosen link was turned down, failed or gave no pieces.
    if (chunks.empty()) return fail(TalvoNewsAnchorTaskError{TalvoNewsAnchorTaskError::Kind::noArticleLinks});
    // A task cancelled while its last article loaded never starts reading.
    if (cancelled()) return;
    auto& tabs = owner.inputs.tabs;
    // The front page's title now, when the tab still shows it.
    const std::string title = tabs.page(request.tabID) == request.page ? request.page->title() : startTitle;
    // The count is taken before the chapters are moved away. The report is copied so that the last
    // line needs no member of this Run, should the start of reading have ended it.
    const auto chapterCount = chapters.size();
    const auto finished = report;
    owner.inputs.readAloud.readArticles(request.url, title, std::move(chunks), std::move(chapters),
                                        privacy == ostrel::TabPrivacy::privateBrowsing);
    finished.finish(localizedCount("task.queuedArticles", static_cast<std::int64_t>(chapterCount)));
  }

  void fail(const TalvoNewsAnchorFailure& failure) { report.fail(describe(failure)); }

  BrowserNewsAnchorTask& owner;
  TalvoBrowserTaskReport report;
  BrowserAIPageCaptureRequest request;
  ostrel::TabPrivacy privacy;
  std::string startTitle;
  std::unique_ptr<TalvoNewsAnchorRun> modelRun;
  std::vector<WebAIPageLink> links;
  // Index of the next link to load, from 0 up to links.size(), where loading is finished.
  std::size_t next = 0;
  // Chunks of all articles in reading order; the chapters point into this list by index.
  std::vector<std::string> chunks;
  std::vector<reader::ReaderNavigationChapter> chapters;
  runtime::Cancellable cancellable;
  runtime::LifetimeToken lifetime;
};

BrowserNewsAnchorTask::BrowserNewsAnchorTask(BrowserNewsAnchorTaskInputs given) : inputs(std::move(given)) {}

// Stops the run while the inputs it reaches through its owner reference still exist.
BrowserNewsAnchorTask::~BrowserNewsAnchorTask() { current.reset(); }

std::optional<foundation::URL> BrowserNewsAnchorTask::articleAddress(std::string_view href) {
  auto url = foundation::URL::parse(href);
  if (!url) return std::nullopt;
  // A missing scheme reads as empty and is turned down, so a relative link gives nothing. Case
  // does not matter: "HTTPS" passes.
  const auto scheme = foundation::asciiLowercased(url->scheme().value_or(""));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!url->host() || url->host()->empty()) return std::nullopt;
  return url;
}

// The title "Rain" and the text "It pours" give "Rain. It pours", so the title is spoken as a
// sentence of its own.
std::string BrowserNewsAnchorTask::articleText(const std::string& title, const std::string& text) {
  std::string combined = title;
  combined += titleSeparator;
  combined += text;
  return combined;
}

void BrowserNewsAnchorTask::start() {
  auto& tabs = inputs.tabs;
  const auto request = selectedAIPageCapture(tabs);
  if (!request) return;
  const auto tab = tabs.session().tab(request->tabID);
  if (!tab) return;
  // Read once at the start, so the hidden pages keep this privacy even if the tab closes during
  // the task.
  const auto privacy = tab->privacy;
  inputs.host.start(AppLanguage::localized("task.newsAnchor"), AppLanguage::localized("task.readingLinks"),
                    [this, request = *request, privacy](TalvoBrowserTaskReport report) {
                      // Replacing the pointer destroys the run before, and its destructor stops
                      // it.
                      current = std::make_unique<Run>(*this, std::move(report), request, privacy);
                      current->begin();
                      return std::function<void()>([this, run = current.get()] {
                        // The stop function may be called after a newer run took this place; the
                        // comparison keeps it from ending that one.
                        if (current.get() == run) current.reset();
                      });
                    });
}
