/*
 * Queues the leave questions of the window's pages and puts them to the person one by one. A
 * page's leaveAsked event goes through hearPage and asked into waiting; showNext moves the front
 * entry into shown, and answer replies to it and brings up the next. askToClose and
 * askToCloseEvery start from the other side: they ask the pages, whose questions come back through
 * the same queue. roundsAsking counts the whole-window rounds still undecided.
 */
#include "window/BrowserPageLeaving.h"

#include "language/AppLanguage.h"
#include "runtime/MainLoop.h"

#include <memory>
#include <utility>

BrowserPageLeaving::BrowserPageLeaving(BrowserPageLeavingInputs in) : inputs(std::move(in)) {
  workspacePages += inputs.tabs.pageMade.connect(
      [this](const foundation::UUID& tab, nembra::WebPageModel& page) { hearPage(tab, page); });
  workspacePages += inputs.tabs.pageReleased.connect([this](const foundation::UUID& tab) { forgetTab(tab); });
  // Pages made before the signals were connected are heard here, or their questions would not
  // reach the window.
  for (const auto& tab : inputs.tabs.session().tabs())
    if (auto* page = inputs.tabs.page(tab.id)) hearPage(tab.id, *page);
}

void BrowserPageLeaving::hearPage(const foundation::UUID& tab, nembra::WebPageModel& page) {
  nembra::answerWith(page.events().leaveAsked,
                     lifetime.guard([this, tab](const nembra::LeaveQuestion& question) { asked(tab, question); }));
}

void BrowserPageLeaving::askToClose(const foundation::UUID& tab, std::function<void(bool mayClose)> done) {
  auto* page = inputs.tabs.page(tab);
  if (!page) return done(true);
  page->leaving().askToClose(lifetime.guard(std::move(done)));
}

void BrowserPageLeaving::askToCloseEvery(std::function<void(bool mayClose)> done) {
  struct Round {
    std::function<void(bool)> done;
    std::size_t left = 0;
    bool decided = false;
  };
  auto round = std::make_shared<Round>(Round{.done = std::move(done)});
  std::vector<nembra::WebPageModel*> pages;
  for (const auto& tab : inputs.tabs.session().tabs())
    if (auto* page = inputs.tabs.page(tab.id)) pages.push_back(page);
  // The answer never comes from inside the call, pages or none.
  if (pages.empty()) return runtime::postToMainLoop(lifetime.guard([round] { round->done(true); }));
  round->left = pages.size();
  ++roundsAsking;
  // With three pages left goes 3, 2, 1, 0: the first two yeses return early and the third calls
  // done(true). A no decides at once whatever is left, and later answers find decided set and do
  // nothing.
  const auto settle = [this, round](bool mayClose) {
    if (round->decided || (mayClose && --round->left > 0)) return;
    // Marked decided and counted off before staying everywhere, since those stays can bring more
    // answers back in here.
    round->decided = true;
    --roundsAsking;
    if (!mayClose) stayEverywhere();
    round->done(mayClose);
  };
  for (auto* page : pages) page->leaving().askToClose(lifetime.guard(settle));
}

void BrowserPageLeaving::asked(const foundation::UUID& tab, const nembra::LeaveQuestion& question) {
  waiting.push_back({tab, question});
  showNext();
}

void BrowserPageLeaving::showNext() {
  if (shown || waiting.empty()) return;
  shown = std::move(waiting.front());
  waiting.pop_front();
  if (roundsAsking > 0 && inputs.tabs.session().selectedTabID() != shown->tab) inputs.showTab(shown->tab);
  const DestructiveConfirmation::Texts texts{
      .title = AppLanguage::localized("web.leavePage.title"),
      .message = AppLanguage::localized("web.leavePage.message", pageName(shown->tab)),
      .confirm = AppLanguage::localized("web.leavePage.leave"),
      .keep = AppLanguage::localized("web.leavePage.stay"),
  };
  alert.ask(
      inputs.view, questionName, texts, [this] { answer(true); }, [this] { answer(false); });
}

void BrowserPageLeaving::answer(bool leave) {
  // Emptied before the page hears the answer, so a call coming back in meanwhile does not find
  // this question again; an answer with nothing shown does nothing.
  auto answering = std::exchange(shown, std::nullopt);
  if (!answering) return;
  if (leave) {
    answering->question.leave();
  } else {
    answering->question.stay();
    // Staying on one page keeps the whole window: nothing else is asked.
    if (roundsAsking > 0) stayEverywhere();
  }
  showNext();
}

void BrowserPageLeaving::stayEverywhere() {
  for (const auto& left : std::exchange(waiting, {})) left.question.stay();
  if (auto answering = std::exchange(shown, std::nullopt)) {
    alert.close();
    answering->question.stay();
  }
}

void BrowserPageLeaving::forgetTab(const foundation::UUID& tab) {
  // The tab's questions are dropped without calling leave or stay, as its page has been released.
  std::erase_if(waiting, [&](const Waiting& entry) { return entry.tab == tab; });
  if (!shown || shown->tab != tab) return;
  shown.reset();
  alert.close();
  showNext();
}

std::string BrowserPageLeaving::pageName(const foundation::UUID& id) const {
  const auto tab = inputs.tabs.session().tab(id);
  if (!tab) return {};
  if (!tab->title.empty()) return tab->title;
  if (!tab->url) return {};
  return tab->url->host().value_or(tab->url->string());
}
