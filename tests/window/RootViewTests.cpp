/*
 * Drives whole browser windows against a loopback HTTP server and checks that the saved session,
 * tabs, address field, toolbar, panels, context menu, scanner and downloads stay in step. A
 * typical test makes a ShownWindow for a scene identifier, waits until that scene has been
 * restored, acts through the root view's controllers, actions or widget signals, and reads the
 * outcome from the workspace's session or from the widgets. Work that needs a page load or the
 * main loop is awaited with TALVO_WAIT_UNTIL, while effects expected before a call returns are
 * checked directly after it. User defaults, the favicon store, the key window and the environment
 * are shared by the process, so several tests clear or reset the entries they depend on. Opening
 * two windows in turn with one scene identifier stands for a restart.
 */
#include "window/BrowserRootView.h"

#include "browser-model/UnicodeText.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "home/HomeFaviconStore.h"
#include "panels/TalvoMoreMenuView.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "search/settings/TalvoSearchSettingsView.h"
#include "sitesettings/NativeFlashSetting.h"
#include "sitesettings/NightModeSetting.h"
#include "support/FindWidget.h"
#include "support/ShownRootView.h"
#include "tabs/TabOverviewView.h"
#include "web/find/TalvoFindInPageBar.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "web/scanner/TalvoQRScannerView.h"
#include "window/BrowserPanelPlaceholder.h"
#include "workspace/WorkspaceLibrary.h"

#include "ai/TalvoAIStore.h"
#include "language/AppLanguage.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/AppFolders.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TestImages.h"
#include "web/WebPageView.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;

// Unwraps the parse result without a check, so it is meant for text already known to be a URL,
// such as the server's own addresses.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// A tab's row of the overview once it is bound and shown.
TabOverviewRow* shownOverviewRow(TabOverviewView& overview, const foundation::UUID& tab) {
  // The widget name ends in the tab's UUID string, so the lookup finds the row of one given tab
  // wherever it stands in the list. The cast turns both a missing widget and one of another type
  // into null.
  auto* row =
      dynamic_cast<TabOverviewRow*>(testsupport::findWidget(overview, "tabs.desktop.browser-" + tab.uuidString()));
  // A row that exists but is not mapped counts as missing. Callers poll this until it gives a row,
  // and only then click inside it.
  return row && row->get_mapped() ? row : nullptr;
}

// A window with a scene identifier, its incoming-URL queue and a root view.
struct ShownWindow : testsupport::ShownRootView {
  // The queued texts go into the base's constructor, so they are already waiting when the window
  // restores its scene. URLs that arrive later go through hand() instead.
  explicit ShownWindow(const std::string& scene, const std::vector<std::string>& queued = {})
      : ShownRootView(scene, {}, urls(queued)) {}
  // Static because the constructor calls it to build an argument for the base, at a time when
  // neither the base nor any member of this object exists yet.
  static std::vector<foundation::URL> urls(const std::vector<std::string>& texts) {
    std::vector<foundation::URL> made;
    for (const auto& text : texts) made.push_back(url(text));
    return made;
  }
  // The URL is appended before the signal is emitted, so whatever the signal runs finds it in the
  // queue. Tests look at the session right after this call without waiting, so they also rely on
  // the handling being done by the time it returns.
  void hand(const std::string& text) {
    queue.append(url(text));
    appended.emit();
  }
};

// GoogleTest makes a new fixture for each test, so the server, its routes and its request counts
// start afresh. The store is not handed to the windows, yet tests read the windows' saves through
// it and plant snapshots for them: both sides meet in storage keyed by the scene identifier. A
// test that expects a fresh session therefore needs an identifier nobody has saved under.
struct RootViewTest : ::testing::Test {
  LoopbackServer server;
  ledrum::BrowserSceneSessionStore store;

  void SetUp() override {
    // A window alone falls back to the last saved session of any window; each test starts without one.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    // The link with the id "blank" is clicked by script where a test needs a page that asks for a
    // new tab. The titles matter as well, because tests wait for them to know which page has
    // arrived.
    server.handle("/one", LoopbackResponse::html("<title>One</title><a id=blank target=_blank href=/two>new</a>"));
    server.handle("/two", LoopbackResponse::html("<title>Two</title>"));
  }
  // Counts the tabs in the saved snapshot, not in the running window. Zero covers both a scene
  // that was never saved and text that does not decode, so the result alone cannot tell these
  // apart.
  std::size_t storedTabCount(const std::string& scene) {
    auto text = store.loadSnapshot(scene);
    if (!text) return 0;
    auto session = ledrum::BrowserSessionSnapshotCodec::decode(*text);
    return session ? session->tabs().size() : 0;
  }
};

} // namespace

// Runs two windows one after the other under a single identifier. The inner block ends the first
// window before the second is made, so the second can learn about the tabs only from what was
// stored.
TEST_F(RootViewTest, WindowComesBackWithItsTabsAndSelection) {
  // Declared outside the block because it must outlive the first window, whose session is gone
  // when the comparison is made.
  foundation::UUID selected;
  {
    ShownWindow shown("scene-1");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    TALVO_WAIT_UNTIL(storedTabCount("scene-1") == 1u); // the fresh session is saved once the window has drawn
    EXPECT_TRUE(shown.root->pageArea().isShowingHomePlaceholder());
    shown.root->tabs().openURLInNewTab(url(server.url("/one")));
    shown.root->tabs().openURLInNewTab(url(server.url("/two")));
    // The tabs are now the fresh one at index 0, /one at index 1 and /two at index 2. Selecting
    // the middle one makes the later check meaningful: a restore that simply took the first or the
    // last tab would fail it.
    shown.root->tabs().selectTab(shown.workspace().tabs().session().tabs()[1].id);
    selected = shown.workspace().tabs().session().selectedTabID();
    // No wait here: opening and selecting tabs must have saved the session before the calls
    // return. The expected three are the fresh tab plus the two that were opened.
    EXPECT_EQ(storedTabCount("scene-1"), 3u);
    EXPECT_FALSE(shown.root->pageArea().isShowingHomePlaceholder());
  }
  ShownWindow again("scene-1");
  TALVO_WAIT_UNTIL(again.root->sceneSnapshots().hasRestoredScene());
  EXPECT_EQ(again.workspace().tabs().session().tabs().size(), 3u);
  EXPECT_EQ(again.workspace().tabs().session().selectedTabID(), selected);
  // The session is back as soon as the restore has finished, but the page area gets to the
  // selected tab's address later, so this one is polled.
  TALVO_WAIT_UNTIL(again.root->pageArea().shownURL() == server.url("/one"));
}

TEST_F(RootViewTest, RestoredTabKeepsBackAndForwardAsOfTheLastSave) {
  for (const char* name : {"a", "b", "c"})
    server.handle(std::string("/") + name, LoopbackResponse::html(std::string("<title>") + name + "</title>"));
  // Tells whether the selected tab has finished loading the given path. A tab without a page
  // yields false instead of being dereferenced, so the lambda can be polled while a window is
  // still starting up.
  const auto shows = [&](ShownWindow& window, const std::string& path) {
    const auto* page = window.workspace().tabs().selectedPage();
    return page && page->currentURL() == url(server.url(path)) && !page->isLoading();
  };
  std::string lastSaved;
  {
    ShownWindow shown("scene-history");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    // Three addresses submitted in the same tab build its back list: /a, then /b, with /c as the
    // current page. Each load has to finish before the next is submitted, or an entry could be
    // missing from the list.
    for (const char* path : {"/a", "/b", "/c"}) {
      ASSERT_TRUE(shown.workspace().tabs().submitAddress(server.url(path)));
      TALVO_WAIT_UNTIL(shows(shown, path));
    }
    // What a kill -9 leaves behind: the text saved while the window still runs.
    TALVO_WAIT_UNTIL(store.loadSnapshot("scene-history") == shown.workspace().tabs().sessionSnapshot());
    // Taken only once the stored text equals what the workspace would encode now. A save from
    // before the last load could lack /c, and the steps back checked below would then start from
    // the wrong page.
    lastSaved = store.loadSnapshot("scene-history").value();
  }
  // Closing the first window may save once more, so the text captured while it ran is written back
  // over whatever is there. The second window thus starts from the running save and not from one
  // made on closing.
  ASSERT_TRUE(store.saveSnapshot(lastSaved, "scene-history"));

  ShownWindow again("scene-history");
  TALVO_WAIT_UNTIL(again.root->sceneSnapshots().hasRestoredScene());
  TALVO_WAIT_UNTIL(shows(again, "/c"));
  auto& commands = again.root->commands();
  // Starting at /c, the first step back must show /b and the second /a. The action is awaited
  // before each step, since activating it while it is disabled would do nothing and the following
  // wait would run out.
  for (const char* path : {"/b", "/a"}) {
    TALVO_WAIT_UNTIL(commands.isEnabled(SelectedTabCommand::goBack));
    commands.activate(SelectedTabCommand::goBack);
    TALVO_WAIT_UNTIL(shows(again, path));
  }
  // /a was the first page of the tab, so nothing may lie before it. An extra entry here would mean
  // that the restore added a load of its own to the list.
  EXPECT_FALSE(again.workspace().tabs().selectedPage()->canGoBack());
  TALVO_WAIT_UNTIL(commands.isEnabled(SelectedTabCommand::goForward));
  commands.activate(SelectedTabCommand::goForward);
  TALVO_WAIT_UNTIL(shows(again, "/b"));
  EXPECT_EQ(again.root->pageArea().shownURL(), server.url("/b"));
  // Later tests count the visits of their own pages.
  again.workspace().library().clearHistory(BrowserHistoryClearRange::all);
}

// The stored history is an extra on top of the tab's address: when it cannot be used, the tab must
// still load its URL, just without a back list.
TEST_F(RootViewTest, ADamagedTabHistoryStillRestoresTheTabAtItsAddress) {
  server.handle("/c", LoopbackResponse::html("<title>c</title>"));
  const auto tab = ostrel::BrowserTab(foundation::UUID(), "c", url(server.url("/c")), ostrel::TabPrivacy::standard,
                                      foundation::Date::now(), std::nullopt);
  // Encodes a real session first, so the damaged documents keep the codec's own layout. The second
  // argument maps a tab's identifier to its history bytes, which end up under "history" in that
  // tab's entry.
  const auto good = nlohmann::json::parse(
      ledrum::BrowserSessionSnapshotCodec::encode(ostrel::BrowserSession(tab), {{tab.id, "engine bytes"}}).value());
  // The three values fail at different stages. The first is the codec's own encoding of bytes that
  // are no engine state, the second is a string that does not decode, and the third is a number
  // where a string belongs.
  const std::vector<std::pair<std::string, nlohmann::json>> histories{
      {"bytes the engine cannot read", good["tabs"][0]["history"]},
      {"not base64", "%%%"},
      {"not text", 42},
  };
  for (const auto& [name, history] : histories) {
    SCOPED_TRACE(name);
    // Each round changes a new copy of the good document, so the history is the one field that
    // differs and no damage carries over from the round before.
    auto document = good;
    document["tabs"][0]["history"] = history;
    // The scene identifier is reused on purpose: each round overwrites the snapshot, including
    // anything the previous round's window saved.
    ASSERT_TRUE(store.saveSnapshot(document.dump(), "scene-damaged-history"));
    ShownWindow shown("scene-damaged-history");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    const auto* page = shown.workspace().tabs().selectedPage();
    ASSERT_TRUE(page);
    TALVO_WAIT_UNTIL(page->currentURL() == url(server.url("/c")) && !page->isLoading());
    // The page is at /c with nothing behind it, which shows that the tab was loaded from its
    // address and took no entries from the damaged history.
    EXPECT_FALSE(page->canGoBack());
    EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);
    // Each round records a visit to /c. Clearing it keeps tests that count visits independent of
    // this one.
    shown.workspace().library().clearHistory(BrowserHistoryClearRange::all);
  }
}

TEST_F(RootViewTest, EachWindowHoldsItsOwnAIStoreOverTheSharedDefaults) {
  // Provider settings live in the process-wide defaults. Without this the first two windows could
  // start with a provider left there earlier, and the check that the second has none would fail.
  runtime::UserDefaults::standard().remove(TalvoAIStore::providersKey);
  ShownWindow first("scene-ai-1");
  ShownWindow second("scene-ai-2");
  EXPECT_NE(&first.root->aiStore(), &second.root->aiStore());
  const TalvoAIProvider provider{foundation::UUID::random(), TalvoAIProviderType::kimi, "Kimi",
                                 "https://k.example",        {"moonshot-v1-8k"},        "moonshot-v1-8k"};
  bool saved = false;
  // The result arrives through a callback that writes to a local variable by reference, so the
  // test must wait for it before going on. The flag turns true only when the result holds a value,
  // so a failed save runs into the wait's limit.
  first.root->aiStore().saveProvider(provider, std::nullopt, [&](auto result) { saved = result.has_value(); });
  TALVO_WAIT_UNTIL(saved);
  // Stores read the defaults only when made: the other window keeps what it had, a new one sees the provider.
  EXPECT_TRUE(second.root->aiStore().providers().empty());
  ShownWindow third("scene-ai-3");
  // Nothing here selects the provider explicitly, so saving the first one must also have made it
  // the selected one, and the third store must read back both facts from the defaults.
  EXPECT_EQ(third.root->aiStore().selectedProvider(), provider);
  // Both keys are removed, since stores made by later windows would otherwise read this provider.
  runtime::UserDefaults::standard().remove(TalvoAIStore::providersKey);
  runtime::UserDefaults::standard().remove(TalvoAIStore::selectedProviderKey);
}

TEST_F(RootViewTest, DamagedStoredSnapshotGivesAFreshSessionAndIsKeptAside) {
  // The store accepts any text without looking into it; decoding happens when a window restores
  // the scene. Calling value() makes a failed save stop the test here, so it cannot pass as a
  // plain fresh start.
  store.saveSnapshot("{not json", "scene-2").value();
  ShownWindow shown("scene-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);
  // An ASSERT is needed because the next line dereferences the path, which is empty when nothing
  // was set aside.
  ASSERT_TRUE(shown.root->sceneSnapshots().setAsidePath());
  EXPECT_TRUE(std::filesystem::exists(*shown.root->sceneSnapshots().setAsidePath()));
}

TEST_F(RootViewTest, URLsHandedInBeforeTheRestoreOpenAfterIt) {
  store
      .saveSnapshot(ledrum::BrowserSessionSnapshotCodec::encode(
                        ostrel::BrowserSession(ostrel::BrowserTab::fresh("", ostrel::TabPrivacy::standard)))
                        .value(),
                    "scene-3")
      .value();
  // Four addresses wait in the queue and two of them must be refused for their scheme. The
  // restored tab plus /one and /two gives three tabs, in the order in which they were queued.
  ShownWindow shown("scene-3", {server.url("/one"), "javascript:alert(1)", "data:text/html,hi", server.url("/two")});
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  const auto& tabs = shown.workspace().tabs().session().tabs();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[1].url->string(), server.url("/one"));
  EXPECT_EQ(tabs[2].url->string(), server.url("/two"));

  // The own scheme loads its link in the selected tab; another host is dropped.
  shown.hand("talvo://other?url=" + server.url("/one"));
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 3u);
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), server.url("/two"));
  // The inner address decodes to /one with a space before it and a line break after it, and both
  // have to be trimmed. It loads in the selected tab, so the count stays at three. The flash
  // parameter is given first as 1 and last as 0, and the preference must be off afterwards.
  shown.hand("talvo://open?talvobrowser1flash=1&url=%20" + server.url("/one") + "%0A&talvobrowser1flash=0");
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 3u);
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), server.url("/one"));
  EXPECT_FALSE(NativeFlashSetting::isPreferred());
  // With %3A decoded the inner link is javascript:alert(1), a scheme the queue refused above as
  // well. The selected tab has to keep /one.
  shown.hand("talvo://open?url=javascript%3Aalert(1)");
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), server.url("/one"));
}

// A manual turn is remembered for one document of one page. The test rotates through the toolbar's
// command and then compares the stored mark with one built by hand for the same page.
TEST_F(RootViewTest, TurningTheScreenByHandSuspendsAutomaticOrientationForThePage) {
  ShownWindow shown("scene-rotate");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto& toolbar = shown.root->screens().configurableToolbar();
  EXPECT_FALSE(shown.root->flashOrientationSuspension());
  shown.root->tabs().togglePrivateBrowsing(); // leaves no history behind for the other tests
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  auto* page = shown.workspace().tabs().selectedPage();
  ASSERT_NE(page, nullptr);
  TALVO_WAIT_UNTIL(!page->isLoading() && page->currentURL());
  ASSERT_TRUE(toolbar.activate(AddressToolbarCommand::rotateScreen));
  // The mark consists of the page object's address and its document revision, so another tab or a
  // newly loaded document gives a different value. The load is awaited first, so that the revision
  // read here is that of the document that was on show when the screen turned.
  const FlashOrientationSuspension forPage{reinterpret_cast<std::uintptr_t>(page), page->documentRevision()};
  EXPECT_EQ(*shown.root->flashOrientationSuspension(), forPage);
  EXPECT_EQ(shown.root->makeFlashOrientationSuspension(), forPage);
  // No page's stage picked an orientation, and none waits to be picked.
  EXPECT_EQ(shown.root->flashOrientationPolicy(), ostrel::FlashStageOrientationPolicy{});
  // Cancelling with no task held changes nothing.
  shown.root->cancelFlashOrientationTask();
  EXPECT_EQ(*shown.root->flashOrientationSuspension(), forPage);
}

TEST_F(RootViewTest, TypedTextLoadsOrShowsTheFixedError) {
  ShownWindow shown("scene-4");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Nothing and nothing but white space count as the same empty input and must give the same
  // message.
  for (const std::string text : {"", "   \t "}) {
    shown.root->address().setAddressText(text);
    shown.root->address().submitAddress();
    EXPECT_EQ(shown.root->notices().inputError(), BrowserAddressEntry::emptyInputMessage) << '"' << text << '"';
  }
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  // A submission that works has to take away the error left by the previous round.
  EXPECT_FALSE(shown.root->notices().inputError());
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  auto& page = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(page.currentURL() && page.currentURL()->string() == server.url("/one") && !page.isLoading());
  // The title reaches the session's tab separately from the end of the load, so it gets a wait of
  // its own.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedTab()->title == "One");
  // One load makes exactly one visit. The number holds only when the library starts without
  // visits, so a test that loads pages in regular tabs can upset it unless it clears what it
  // recorded.
  EXPECT_EQ(shown.workspace().library().history().size(), 1u);

  // A target-blank link opens a new tab with the same privacy.
  page.scripts().evaluateScript("document.getElementById('blank').click(); return true;", nlohmann::json::object(),
                                [](auto) {});
  // The script's own result is ignored. The new tab appears when the engine's request has come
  // through the main loop, so the session is polled for it.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().session().tabs().size() == 2);
  EXPECT_EQ(shown.workspace().tabs().session().tabs()[1].privacy, ostrel::TabPrivacy::standard);
}

TEST_F(RootViewTest, TabActions) {
  ShownWindow shown("scene-5");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Toggling does not convert the current tab: it opens another tab of the other kind and selects
  // it. This is why tests that call it must reckon with one more tab in the session.
  shown.root->tabs().togglePrivateBrowsing();
  ASSERT_TRUE(shown.root->notices().confirmationToast());
  EXPECT_EQ(shown.root->notices().confirmationToast()->messageKey, "tabs.privateEnabled");
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->privacy, ostrel::TabPrivacy::privateBrowsing);
  shown.root->tabs().togglePrivateBrowsing();
  EXPECT_EQ(shown.root->notices().confirmationToast()->messageKey, "tabs.privateDisabled");
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->privacy, ostrel::TabPrivacy::standard);
  // The fresh tab, the private one from the first toggle and the regular one from the second make
  // three.
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 3u);

  shown.root->address().setAddressText(server.url("/two"));
  shown.root->address().submitAddress();
  EXPECT_FALSE(shown.root->pageArea().isShowingHomePlaceholder());
  // Closing the tab that shows /two brings the count from three to two, and the new tab below
  // brings it back to three, this time with the home page and an empty address.
  shown.root->tabs().closeCurrentTab();
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 2u);
  shown.root->tabs().newTab();
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 3u);
  EXPECT_TRUE(shown.root->pageArea().isShowingHomePlaceholder());
  EXPECT_EQ(shown.root->address().addressText(), "");
  // The saved session counts three tabs as well, so the private tab opened above is part of what
  // is stored.
  EXPECT_EQ(storedTabCount("scene-5"), 3u);

  // The flag is set while the home page is showing and no page view exists. The view created by
  // the next submission must come up inert on its own, as no later change of the flag will tell it
  // to.
  shown.root->setPresentingPanel(true);
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());
}

TEST_F(RootViewTest, ChromeFollowsTheSelectedPageAndPublishesItsCommands) {
  ShownWindow shown("scene-6");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // The command focus is one object for the whole process. Naming this window as the key one makes
  // keyContext() report its commands and not those of a window from another test.
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());
  // A fresh tab shows the home page: commands exist, page commands are off.
  TALVO_WAIT_UNTIL(DesktopCommandFocus::shared().keyContext() && DesktopCommandFocus::shared().keyContext()->commands);
  EXPECT_FALSE(DesktopCommandFocus::shared().keyContext()->isWebContentActive);
  // The home page's tab counts, on the toolbar's tab button too.
  EXPECT_EQ(shown.root->tabs().tabCount(), 1);
  // Reads the number the user sees on the tab button, not the model's count. The search goes depth
  // first and returns the first label that is not empty, so it does not depend on how the button
  // nests its label. It is a std::function because a plain lambda cannot call itself by name.
  auto shownCount = [&] {
    std::function<std::string(Gtk::Widget&)> labelIn = [&](Gtk::Widget& widget) -> std::string {
      if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto text = labelIn(*child); !text.empty()) return text;
      }
      return {};
    };
    return labelIn(namedButton(shown.root->desktopToolbar(), "desktop.tabs"));
  };
  EXPECT_EQ(shownCount(), "1");
  shown.root->tabs().newTab();
  EXPECT_EQ(shown.root->tabs().tabCount(), 2);
  // The count in the model is up to date at once, while the button's label may follow later, so
  // only the label is polled.
  TALVO_WAIT_UNTIL(shownCount() == "2");
  shown.root->tabs().closeCurrentTab();

  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  auto& page = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());
  // The context is fetched again after the load, because what it says about web content and the
  // page differs from the home page's state checked above.
  const auto* context = DesktopCommandFocus::shared().keyContext();
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->isEnabled);
  EXPECT_TRUE(context->isWebContentActive);
  EXPECT_EQ(context->page, &page);
  EXPECT_EQ(shown.root->tabs().tabCount(), 1);
  EXPECT_EQ(shown.root->desktopToolbar().state().reloadEnabled, true);

  // Bookmarking the page is one of the page tools the window offers.
  shown.root->performPageTool(DesktopPageTool::bookmark);
  // Expecting a single bookmark assumes that the library held none before, so another test that
  // bookmarks a page must remove it again.
  EXPECT_EQ(shown.workspace().library().bookmarks().size(), 1u);
  EXPECT_EQ(shown.root->notices().confirmationToast()->messageKey, "bookmark.saved");
  // Every page tool has its screen in the window now.
  EXPECT_TRUE(context->unavailablePageTools.empty());

  // Find in page shows its bar for the page and closes it again.
  selectedTabCommands.activate(context->tabCommands.get(), SelectedTabCommand::findInPage);
  ASSERT_NE(shown.root->findInPageBar(), nullptr);
  shown.root->findInPageBar()->close();
  // close() only starts the removal. The pointer has to be awaited, and the bar must not be used
  // again after this line.
  TALVO_WAIT_UNTIL(shown.root->findInPageBar() == nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowingFindInPage);
}

// The toolbar's buttons run the window's "win" actions, which any widget in
// the window reaches by name; a disabled action leaves its button off.
TEST_F(RootViewTest, ToolbarButtonsRunTheWindowsActionsByName) {
  ShownWindow shown("scene-actions");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto& toolbar = shown.root->desktopToolbar();
  // Counting relative to the present number keeps the check true however many tabs the scene came
  // back with.
  const auto before = shown.workspace().tabs().session().tabs().size();
  auto& newTab = namedButton(toolbar, "desktop.newTab");
  ASSERT_TRUE(newTab.get_sensitive());
  // Emitting the signal runs the button's handlers without needing a pointer event or an allocated
  // place on screen.
  g_signal_emit_by_name(newTab.gobj(), "clicked");
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), before + 1);
  // A new tab opens the address input. It is dismissed here so that the following actions start
  // from the plain window.
  shown.root->address().dismissAddressInput();

  // The lookup starts at the toolbar and goes up through its ancestors, as it would for any widget
  // inside the window. A true result means that an action with this name was found on the way.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(toolbar.gobj()), "win.show-settings", nullptr));
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::moreMenu));
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });

  auto& tabs = namedButton(toolbar, "desktop.tabs");
  ASSERT_TRUE(tabs.get_sensitive());
  shown.root->commands().setEnabled(BrowserWindowCommand::showTabs, false);
  EXPECT_FALSE(tabs.get_sensitive());
  // Emitting "clicked" directly ignores the button's sensitivity, which would stop a real click.
  // The panel must still stay hidden, so the refusal has to come from the disabled action itself,
  // and the direct activation below confirms it.
  g_signal_emit_by_name(tabs.gobj(), "clicked");
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::tabs));
  EXPECT_FALSE(shown.root->commands().activate(BrowserWindowCommand::showTabs));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::tabs));

  shown.root->commands().setEnabled(BrowserWindowCommand::showTabs, true);
  EXPECT_TRUE(tabs.get_sensitive());
  g_signal_emit_by_name(tabs.gobj(), "clicked");
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::tabs));
}

// What acts on the selected tab is the "tab" group beside "win": a button in
// the window bound to "tab.<name>" finds its action (and none under "win."),
// activating "tab.reload" reloads, and the toolbar's Reload runs that action,
// so with the action off the button does nothing.
TEST_F(RootViewTest, TheSelectedTabsActionsAreTheTabGroup) {
  // Atomic so that the route's handler may count on a different thread from the one that polls the
  // number.
  std::atomic<int> loads{0};
  server.handle("/count", [&](const testsupport::LoopbackRequest&) {
    ++loads;
    return LoopbackResponse::html("<title>Count</title>");
  });
  ShownWindow shown("scene-tab-actions");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/count"));
  shown.root->address().submitAddress();
  auto& toolbar = shown.root->desktopToolbar();
  // Waits for an exact number of requests and for the toolbar to have caught up. Checking the page
  // alone is not enough: while a page loads the toolbar offers Stop, and a click on the button
  // would not mean Reload.
  const auto settled = [&](int count) {
    auto* page = shown.workspace().tabs().selectedPage();
    return loads == count && page && !page->isLoading() && toolbar.state().reloadEnabled && !toolbar.state().showsStop;
  };
  TALVO_WAIT_UNTIL(settled(1));

  auto& area = testsupport::namedWidget<Gtk::Box>(toolbar, "desktop.configuredActions");
  // Uses a throwaway button to ask whether an action can be reached from inside the toolbar. GTK
  // keeps a button with an action name insensitive while that action is missing, disabled or given
  // a target of the wrong type. The probe must be appended before it is read, since the lookup
  // goes through its parents, and it is removed again so the toolbar keeps its own children.
  const auto bound = [&](const std::string& action, bool withTool) {
    Gtk::Button probe;
    probe.set_action_name(action);
    // The page tool action takes a string parameter. Without a matching target the probe would
    // stay insensitive even though the action exists.
    if (withTool) probe.set_action_target_value(Glib::Variant<Glib::ustring>::create("bookmark"));
    area.append(probe);
    const bool found = probe.get_sensitive();
    area.remove(probe);
    return found;
  };
  // Walks the whole command table, so a command added there is covered without touching the test.
  // Each row has to be found under the tab group and must not be found under the same name in the
  // window's group.
  for (const auto& row : selectedTabCommands) {
    const bool withTool = row.command == SelectedTabCommand::pageTool;
    EXPECT_TRUE(bound(selectedTabCommands.detailedName(row.command), withTool)) << row.name;
    EXPECT_FALSE(bound("win." + std::string(row.name), withTool)) << row.name;
  }

  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(toolbar.gobj()), "tab.reload", nullptr));
  TALVO_WAIT_UNTIL(settled(2));

  auto& reload = namedButton(toolbar, "desktop.reload");
  shown.root->commands().setEnabled(SelectedTabCommand::reload, false);
  g_signal_emit_by_name(reload.gobj(), "clicked");
  // There is no event to wait for when nothing should happen. The main loop runs for 300
  // milliseconds so that a reload that was wrongly started has time to reach the server and raise
  // the count above two.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(loads, 2);
  shown.root->commands().setEnabled(SelectedTabCommand::reload, true);
  g_signal_emit_by_name(reload.gobj(), "clicked");
  TALVO_WAIT_UNTIL(settled(3));
}

TEST_F(RootViewTest, APanelOverThePageDisablesChromeAndTabClosing) {
  ShownWindow shown("scene-7");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());

  // Shows the panel by changing the presentation state, and the checks below follow directly: the
  // page turns inert, the panel exists and the key context reports itself as disabled.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::orientation); });
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());
  ASSERT_NE(shown.root->panels().shownPanel(BrowserPanel::orientation), nullptr);
  const auto* context = DesktopCommandFocus::shared().keyContext();
  ASSERT_NE(context, nullptr);
  EXPECT_FALSE(context->isEnabled);
  selectedTabCommands.activate(context->tabCommands.get(), SelectedTabCommand::closeTab);
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);
  // The tab count alone proves little, because closing the only tab leaves a fresh one in its
  // place and the count stays at one. That the tab still has its URL is what shows that the close
  // was refused.
  EXPECT_TRUE(shown.workspace().tabs().selectedTab()->url.has_value());
  // Looks at the parent because GTK's get_sensitive() returns a widget's own flag and not one
  // inherited from above. The bar is switched off as a whole, which the button's own flag would
  // not show.
  EXPECT_FALSE(namedButton(shown.root->desktopToolbar(), "desktop.reload").get_parent()->get_sensitive());

  // The placeholder's own close clears the flag and gives the page back.
  auto* placeholder =
      dynamic_cast<BrowserPanelPlaceholder*>(shown.root->panels().shownPanel(BrowserPanel::orientation));
  ASSERT_NE(placeholder, nullptr);
  placeholder->closeButton().activate();
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::orientation));
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::orientation), nullptr);
  EXPECT_FALSE(shown.root->pageArea().shownPageView()->isInert());
  // The group is taken from a newly fetched context and not from the pointer kept above, which
  // dates from the time when the panel was open.
  selectedTabCommands.activate(DesktopCommandFocus::shared().keyContext()->tabCommands.get(),
                               SelectedTabCommand::closeTab);
  // The page is asked first whether it may be left.
  TALVO_WAIT_UNTIL(!shown.workspace().tabs().selectedTab()->url.has_value());
}

TEST_F(RootViewTest, NewTabOpensTheAddressInputAndEscapeRestoresTheAddress) {
  ShownWindow shown("scene-8");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/two"));
  shown.root->address().submitAddress();
  shown.root->tabs().newTab();
  // Opening a tab is expected to open the address input by itself, but not before the call
  // returns, hence the wait.
  TALVO_WAIT_UNTIL(shown.root->address().isShowingAddressInput());
  EXPECT_EQ(shown.root->address().addressText(), "");
  EXPECT_TRUE(shown.root->pageArea().isShowingHomePlaceholder());
  // Goes back to the tab at index 0, whose address is /two, because an address to restore is
  // needed for the dismissal below.
  shown.root->tabs().selectTab(shown.workspace().tabs().session().tabs()[0].id);
  shown.root->address().beginAddressInput();
  shown.root->address().setAddressText("typed but dropped");
  // Dismissing must throw away the typed text and put the selected tab's address back. The check
  // reads the address model straight away, without a wait.
  shown.root->address().dismissAddressInput();
  EXPECT_FALSE(shown.root->address().isShowingAddressInput());
  EXPECT_EQ(shown.root->address().addressText(), server.url("/two"));
}

TEST_F(RootViewTest, ALinkThatOnlyLeadsToAFileReturnsToItsTabAndAsksFirst) {
  auto file = LoopbackResponse::text("report body");
  // An attachment disposition makes the engine treat the response as a download even though it
  // could display plain text. The tab opened for the link therefore never gets a page of its own.
  file.headers.emplace_back("Content-Disposition", "attachment; filename=\"report.txt\"");
  server.handle("/file", file);
  server.handle("/links", LoopbackResponse::html("<title>Links</title><a id=blank target=_blank href=/file>file</a>"));
  ShownWindow shown("scene-9");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/links"));
  shown.root->address().submitAddress();
  auto& page = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());
  // Remembered before the click, because the blank tab takes the selection for a while and the
  // link's tab must have it back afterwards.
  const auto linkTab = shown.workspace().tabs().session().selectedTabID();

  page.scripts().evaluateScript("document.getElementById('blank').click(); return true;", nlohmann::json::object(),
                                [](auto) {});
  TALVO_WAIT_UNTIL(shown.root->downloadManager().pendingConfirmation().has_value());
  EXPECT_EQ(shown.root->downloadManager().pendingConfirmation()->fileName, "report.txt");
  EXPECT_TRUE(shown.root->presentation().hasDownloadConfirmation);
  TALVO_WAIT_UNTIL(shown.workspace().tabs().session().tabs().size() == 1); // the blank tab is gone again
  EXPECT_EQ(shown.workspace().tabs().session().selectedTabID(), linkTab);
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  // The confirmation blocks the page below it just as a panel does, and the page is released only
  // after the question is answered and the list that follows is closed.
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());

  // Accepting starts the transfer. The code then waits for the completed status first and for the
  // list second, since these come about independently through the main loop.
  shown.root->downloadManager().resolveConfirmation(true);
  // The started download opens the list, which takes the completion notice's place.
  const auto& downloads = shown.root->downloadManager().downloads();
  TALVO_WAIT_UNTIL(!downloads.empty() && downloads.front().status == ostrel::BrowserDownloadStatus::completed);
  TALVO_WAIT_UNTIL(shown.root->collectionPresentation() == BrowserCollectionPresentation::downloads());
  EXPECT_FALSE(shown.root->presentation().hasDownloadConfirmation);
  EXPECT_FALSE(shown.root->downloadManager().pendingCompletion().has_value());
  shown.root->screens().librarySheet().close();
  EXPECT_FALSE(shown.root->pageArea().shownPageView()->isInert());
  const auto fileURL = shown.root->downloadManager().fileURL(downloads.front().id);
  ASSERT_TRUE(fileURL);
}

TEST_F(RootViewTest, OverviewSearchSettingsAndSignInAreRealPanels) {
  // The loader is shared by the process, so the offline one has to be in place before the search
  // settings panel is made further down.
  SearchEngineIconLoader::setShared(SearchEngineIconLoader::offline());
  // The route answers with the page only for one exact Authorization value, and otherwise with
  // status 401 and a Basic challenge, which makes the engine ask for a sign-in. The header's name
  // is compared without regard to case, as HTTP requires.
  server.handle("/private", [](const testsupport::LoopbackRequest& request) {
    for (const auto& [name, value] : request.headers)
      if (g_ascii_strcasecmp(name.c_str(), "Authorization") == 0 && value == "Basic dXNlcjpzZWNyZXQ=")
        return LoopbackResponse::html("<title>Inside</title>");
    auto refused = LoopbackResponse::withStatus(401, "<title>refused</title>");
    refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Test\"");
    return refused;
  });
  ShownWindow shown("scene-10");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->tabs().openURLInNewTab(url(server.url("/one")));
  const auto first = shown.workspace().tabs().session().tabs()[0].id;
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());

  // The overview switches tabs and closes itself.
  TALVO_WAIT_UNTIL(DesktopCommandFocus::shared().keyContext() && DesktopCommandFocus::shared().keyContext()->commands);
  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showTabs);
  auto* overview = dynamic_cast<TabOverviewView*>(shown.root->panels().shownPanel(BrowserPanel::tabs));
  ASSERT_NE(overview, nullptr);
  EXPECT_FALSE(DesktopCommandFocus::shared().keyContext()->isEnabled);
  shown.root->tabs().selectTab(first);
  shown.root->closeTabOverview();
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::tabs), nullptr);
  EXPECT_EQ(shown.workspace().tabs().session().selectedTabID(), first);

  // Search settings: choosing an engine closes the panel and hands the caret back.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::searchSettings); });
  auto* search = dynamic_cast<TalvoSearchSettingsView*>(shown.root->panels().shownPanel(BrowserPanel::searchSettings));
  ASSERT_NE(search, nullptr);
  const auto engines = shown.workspace().search().availableEngines();
  ASSERT_GE(engines.size(), 2u);
  // Picks an engine that is not selected at present: the second when the first is the current one,
  // otherwise the first. Choosing the current engine again would prove nothing about the open
  // panel following the change.
  const auto other = engines[0].id == shown.workspace().search().selectedEngine().id ? engines[1] : engines[0];
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::tabs); });
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::searchSettings), search); // kept under the overview
  shown.root->closeTabOverview();
  shown.workspace().search().selectEngine(other);
  // The choice is made on the workspace and not in the view, so equality here shows that the open
  // panel listens to the model.
  EXPECT_EQ(search->selectedID(), other.id);
  shown.root->closeSearchSettings();
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::searchSettings), nullptr);

  // A sign-in request shows the sheet; its answer goes to the page.
  shown.root->address().setAddressText(server.url("/private"));
  shown.root->address().submitAddress();
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::httpAuthentication) != nullptr);
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());
  // The answer goes through the workspace's pending request. The title "Inside" is served only for
  // accepted credentials, so waiting for it also proves that they reached the server.
  shown.workspace().requests().submitHTTPAuthentication("user", "secret");
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedTab()->title == "Inside");
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::httpAuthentication), nullptr);
  EXPECT_FALSE(shown.root->pageArea().shownPageView()->isInert());
}

TEST_F(RootViewTest, SettingsOpenTheMoreMenuWhoseEntriesReachTheWorkspace) {
  ShownWindow shown("scene-11");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());
  TALVO_WAIT_UNTIL(DesktopCommandFocus::shared().keyContext() && DesktopCommandFocus::shared().keyContext()->commands);
  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showSettings);
  auto* menu = dynamic_cast<TalvoMoreMenuView*>(shown.root->panels().shownPanel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);

  // Font scale and night mode are compared with the values found at the start, so the test does
  // not depend on settings an earlier one left behind. One click on the font entry adds ten to the
  // scale.
  const int scale = shown.workspace().siteSettings().font().scale;
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::increaseFont)->gobj(), "clicked");
  EXPECT_EQ(shown.workspace().siteSettings().font().scale, scale + 10);
  EXPECT_EQ(menu->values().fontScale, scale + 10); // the open menu follows
  const bool night = shown.workspace().siteSettings().isNightModeEnabled();
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::night)->gobj(), "clicked");
  // The font scale is compared right after its click, but the night mode change may take some
  // turns of the main loop and has to be polled.
  TALVO_WAIT_UNTIL(shown.workspace().siteSettings().isNightModeEnabled() != night);
  EXPECT_EQ(NightModeSetting::isEnabled(), !night); // kept for the next start and the other windows

  EXPECT_TRUE(menu->entry(MoreMenuEntry::bookshelf)->get_sensitive());
  EXPECT_TRUE(menu->entry(MoreMenuEntry::webFont)->get_sensitive());
  EXPECT_TRUE(menu->entry(MoreMenuEntry::translate)->get_sensitive());
  EXPECT_TRUE(menu->entry(MoreMenuEntry::clearData)->get_sensitive());

  // Search settings open over the page; the URL scheme help replaces the menu.
  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showSettings);
  // The pointer is fetched again after each showSettings, because the menu may have been closed
  // and rebuilt in between and the earlier pointer would then be stale.
  menu = dynamic_cast<TalvoMoreMenuView*>(shown.root->panels().shownPanel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::urlScheme)->gobj(), "clicked");
  // Choosing an entry that leads to another panel must swap the two. The new panel is awaited
  // first, and by then the menu has to be gone.
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::schemeHelp) != nullptr);
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::moreMenu), nullptr);
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::schemeHelp); });
  SearchEngineIconLoader::setShared(SearchEngineIconLoader::offline());
  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showSettings);
  menu = dynamic_cast<TalvoMoreMenuView*>(shown.root->panels().shownPanel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::searchSettings)->gobj(), "clicked");
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::searchSettings) != nullptr);
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::moreMenu), nullptr);
  shown.root->closeSearchSettings();

  // The toolbar's speed button edits the selected tab's speed.
  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showTabAcceleration);
  EXPECT_TRUE(shown.root->presentation().isEditingTabAcceleration);
  EXPECT_NE(shown.root->panels().shownPanel(BrowserPanel::acceleration), nullptr);
}

TEST_F(RootViewTest, APageThatOpensAnotherApplicationAsksFirst) {
  ShownWindow shown("scene-12");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  auto& page = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());

  page.scripts().evaluateScript("location.href = 'mailto:someone@example.com'; return true;", nlohmann::json::object(),
                                [](auto) {});
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::externalRedirect) != nullptr);
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());
  // The request is read back from the manager because dismiss() takes the very request that is
  // being answered.
  const auto request = shown.root->redirectManager().pendingRequest();
  ASSERT_TRUE(request);
  shown.root->redirectManager().dismiss(request);
  // Dismissing needs no wait: the panel has to be gone and the page interactive again when the
  // call returns.
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::externalRedirect), nullptr);
  EXPECT_FALSE(shown.root->pageArea().shownPageView()->isInert());
}

TEST_F(RootViewTest, ATabOffScreenStillTakesItsPagesTitle) {
  ShownWindow shown("scene-12");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  const auto first = shown.workspace().tabs().selectedTab()->id;
  // Bound while the first tab is selected and used after another tab has taken its place. It stays
  // usable only as long as that tab is open, so nothing may touch it after closeTab() below.
  auto& page = *shown.workspace().tabs().page(first);
  TALVO_WAIT_UNTIL(page.title() == "One");
  shown.root->tabs().openURLInNewTab(url(server.url("/two")));
  // Guards the premise of the test: if the new tab had not taken the selection, the title change
  // would come from a page on screen and show nothing.
  ASSERT_NE(shown.workspace().tabs().selectedTab()->id, first);

  page.scripts().evaluateScript("document.title = 'Renamed'; return true;", nlohmann::json::object(), [](auto) {});
  TALVO_WAIT_UNTIL(shown.workspace().tabs().session().tab(first)->title == "Renamed");
  shown.root->tabs().closeTab(first); // the page goes while followed off screen
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);
}

namespace {

// What the engine reports for a secondary click: emitted on the page's web view
// the way WebKit does, so the page model's own handler takes it.
bool rightClick(nembra::WebPageModel& page, guint context, const std::string& link, const std::string& image,
                const std::string& label = "") {
  // Empty strings are passed as null, so that the result reports no link, image or label at all
  // and not one with empty text. The context flags are given separately and must agree with the
  // addresses that are passed.
  auto* hit = WEBKIT_HIT_TEST_RESULT(g_object_new(
      WEBKIT_TYPE_HIT_TEST_RESULT, "context", context, "link-uri", link.empty() ? nullptr : link.c_str(), "image-uri",
      image.empty() ? nullptr : image.c_str(), "link-label", label.empty() ? nullptr : label.c_str(), nullptr));
  WebKitContextMenu* menu = webkit_context_menu_new();
  gboolean handled = FALSE;
  // The handler's answer comes back through the last argument. TRUE means the window took the
  // click and shows its own card, FALSE leaves the click to the engine's menu.
  g_signal_emit_by_name(page.webView(), "context-menu", menu, hit, &handled);
  // Both objects were created here, so this function drops its references once the emission is
  // over. A handler that wants to keep either one needs a reference of its own.
  g_object_unref(menu);
  g_object_unref(hit);
  return handled;
}

using testsupport::clipboardText;

} // namespace

TEST_F(RootViewTest, ARightClickedLinkGetsTheWindowsCardAndItsChosenRow) {
  ShownWindow shown("scene-13");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  auto& page = *shown.workspace().tabs().selectedPage();
  TALVO_WAIT_UNTIL(page.title() == "One" && shown.root->pageArea().shownPageView());

  // Text and other elements keep the engine's own menu.
  EXPECT_FALSE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT, "", ""));
  EXPECT_FALSE(shown.root->contextMenu().webContextMenu());

  const auto link = server.url("/two");
  ASSERT_TRUE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, link, ""));
  ASSERT_TRUE(shown.root->contextMenu().webContextMenu());
  ASSERT_NE(shown.root->contextMenu().shownWebContextMenu(), nullptr);
  EXPECT_TRUE(shown.root->pageArea().shownPageView()->isInert());
  // The card locks the toolbar as well as the page, so nothing can change the selected tab while
  // the card still refers to an element of its page.
  EXPECT_FALSE(isDesktopChromeEnabled(shown.root->presentation()));

  // A link without text copies its address; the card is gone first, and a
  // second report of the row finds nothing to act on.
  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::copyLinkText);
  EXPECT_FALSE(shown.root->contextMenu().webContextMenu());
  EXPECT_FALSE(shown.root->pageArea().shownPageView()->isInert());
  // The toast is read before the clipboard read runs the main loop, which may outlast it.
  EXPECT_EQ(shown.root->notices().scanToast(), AppLanguage::localized("contextMenu.copied"));
  EXPECT_EQ(clipboardText(*shown.root), link);
  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::openInTab);
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);

  // The same link again, now with a label: the copy row must prefer the label over the address.
  ASSERT_TRUE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, link, "", "Second page"));
  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::copyLinkText);
  EXPECT_EQ(clipboardText(*shown.root), "Second page");
  ASSERT_TRUE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, link, ""));
  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::openInTab);
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 2u);
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), link);

  // Only the shown page reports; dismissing leaves everything as it was.
  EXPECT_FALSE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, link, ""));
  auto& second = *shown.workspace().tabs().selectedPage();
  // Selecting a tab and showing its page view are separate steps. The click on the second page is
  // accepted only once its view is the one on show, so this waits for the view to hold exactly
  // that page.
  TALVO_WAIT_UNTIL(shown.root->pageArea().shownPageView() &&
                   &shown.root->pageArea().shownPageView()->page() == &second);
  ASSERT_TRUE(rightClick(second, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, link, ""));
  shown.root->contextMenu().dismissWebContextMenu();
  EXPECT_FALSE(shown.root->contextMenu().webContextMenu());
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 2u);
}

TEST_F(RootViewTest, ARightClickedImageIsFetchedAndSavedIntoPictures) {
  const std::string image = testsupport::plainImage(4, 4);
  server.handle("/picture.png", LoopbackResponse::png(image));
  ShownWindow shown("scene-14");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  auto& page = *shown.workspace().tabs().selectedPage();
  TALVO_WAIT_UNTIL(page.title() == "One" && shown.root->pageArea().shownPageView());

  ASSERT_TRUE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE, "", server.url("/picture.png")));
  // The identifier is kept to prove that the fetched bytes are filled into the card already open.
  // A different one would mean that the card had been replaced during the fetch.
  const auto id = shown.root->contextMenu().webContextMenu()->id;
  // The card is tested again on each poll because it is optional and could go away while the
  // picture is being fetched.
  TALVO_WAIT_UNTIL(shown.root->contextMenu().webContextMenu() && shown.root->contextMenu().webContextMenu()->imageData);
  EXPECT_EQ(shown.root->contextMenu().webContextMenu()->id, id);
  EXPECT_EQ(*shown.root->contextMenu().webContextMenu()->imageData, image);
  EXPECT_FALSE(shown.root->contextMenu().webContextMenu()->qrText);

  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::saveImage);
  TALVO_WAIT_UNTIL(shown.root->notices().scanToast().has_value());
  // Lists the names in the pictures folder. The iterator promises no order, so the names are
  // sorted before they are compared. The first comparison expects a single file, which means that
  // the folder must be empty beforehand.
  const auto pictures = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(runtime::AppFolders::pictures()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The picture's own bytes under its own name; the toast names it.
  ASSERT_EQ(pictures(), std::vector<std::string>{"picture.png"});
  EXPECT_EQ(runtime::readWholeFile(runtime::AppFolders::pictures() / "picture.png").value_or(""), image);
  EXPECT_EQ(shown.root->notices().scanToast(), AppLanguage::localized("contextMenu.imageSavedAs", "picture.png"));

  // A picture inside a link offers the image's rows too, and saves the picture, not the link.
  ASSERT_TRUE(rightClick(page, WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE,
                         server.url("/two"), server.url("/picture.png")));
  // The rows are worked out from the element the card was opened for. With both the link and the
  // image flag set, the link's row and the image's row must be offered together.
  const auto rows = webContextMenuRows(shown.root->contextMenu().webContextMenu()->element);
  EXPECT_NE(std::find(rows.begin(), rows.end(), WebContextMenuAction::openInTab), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), WebContextMenuAction::saveImage), rows.end());
  // A new card starts its own fetch, so the bytes have to be awaited once more before they can be
  // saved.
  TALVO_WAIT_UNTIL(shown.root->contextMenu().webContextMenu() && shown.root->contextMenu().webContextMenu()->imageData);
  shown.root->contextMenu().performWebContextMenuAction(WebContextMenuAction::saveImage);
  // Waits for the second file and not for the toast, because the toast of the first save may still
  // be up and would end the wait too early.
  TALVO_WAIT_UNTIL(pictures().size() == 2);
  // The name is taken already, so the copy is numbered and the first file stays as it was. The
  // numbered name sorts first because a space comes before a full stop.
  EXPECT_EQ(pictures(), (std::vector<std::string>{"picture (2).png", "picture.png"}));
}

TEST_F(RootViewTest, ScannedTextOpensAnAddressOrIsCopied) {
  ShownWindow shown("scene-15");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // No text stands for a picture in which no code was found, and that must pass without a message.
  shown.root->contextMenu().scanQRCodeInImage(std::nullopt);
  EXPECT_FALSE(shown.root->notices().scanToast());
  shown.root->contextMenu().scanQRCodeInImage("  plain words\n");
  EXPECT_EQ(shown.root->notices().scanToast(), AppLanguage::localized("scan.copied"));
  EXPECT_EQ(clipboardText(*shown.root), "plain words");
  // The space and the line break around the address are trimmed before it is judged. It then loads
  // in the selected tab, whereas the plain words above were only copied.
  shown.root->contextMenu().scanQRCodeInImage(" " + server.url("/two") + "\n");
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), server.url("/two"));
}

TEST_F(RootViewTest, TheScannerPanelOpensClosesAndActsOnTheScannedText) {
  ShownWindow shown("scene-29");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Looks the panel up on each use, because it goes away when it is closed and a stored pointer
  // would outlive it. The result is null while the scanner is not shown.
  auto scanner = [&] {
    return dynamic_cast<TalvoQRScannerView*>(shown.root->panels().shownPanel(BrowserPanel::scanner));
  };
  shown.root->screens().scanner().showScanner();
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::scanner));
  ASSERT_NE(scanner(), nullptr);
  EXPECT_FALSE(isPageInteractive(shown.root->presentation()));
  // Its own Close button closes it.
  auto* close = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*scanner(), "scan.close"));
  ASSERT_NE(close, nullptr);
  close->activate();
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::scanner));
  TALVO_WAIT_UNTIL(scanner() == nullptr);

  // Other schemes and plain words are copied, trimmed, and never opened.
  const auto tabURL = shown.workspace().tabs().selectedTab()->url;
  // The tab's address must come through each of these unchanged. The last text is nothing but
  // spaces: it trims to an empty string, which is still copied and still reported.
  for (const std::string text : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,<b>x</b>",
                                 "talvo://open?url=http%3A%2F%2F127.0.0.1%2F", "two words.com", "   "}) {
    // Handling a result closes the panel, so it has to be opened again for each text.
    shown.root->screens().scanner().showScanner();
    // The toast carries the same words in each round. One still standing from the round before
    // would satisfy the check below, so it is taken away first.
    if (const auto toast = shown.root->notices().scanToast()) shown.root->notices().expireScanToast(*toast);
    shown.root->screens().scanner().handleScanResult(" " + text + "\n");
    EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::scanner)) << text;
    const std::string trimmed(ostrel::text::trimmingWhiteSpace(text));
    EXPECT_EQ(shown.root->notices().scanToast(), AppLanguage::localized("scan.copied")) << text;
    EXPECT_EQ(testsupport::clipboardText(*shown.root), trimmed) << text;
    EXPECT_EQ(shown.workspace().tabs().selectedTab()->url, tabURL) << text;
  }

  // A scanned code shows in the panel first; its Open button then acts on it.
  shown.root->screens().scanner().showScanner();
  ASSERT_NE(scanner(), nullptr);
  scanner()->showResult(server.url("/one"));
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::scanner)) << "nothing opens before the user confirms";
  auto* confirm = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*scanner(), "scan.confirm"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->get_label().raw(), AppLanguage::localized("collection.open"));
  g_signal_emit_by_name(confirm->gobj(), "clicked");
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::scanner));
  // The button's handler only starts the load, and the request reaching the server is the proof
  // that the confirmed address was opened.
  TALVO_WAIT_UNTIL(server.requestCount("/one") >= 1);

  // A web address loads in the selected tab, through the address field.
  const std::size_t tabs = shown.workspace().tabs().session().tabs().size();
  shown.root->screens().scanner().showScanner();
  shown.root->screens().scanner().handleScanResult("  " + server.url("/two") + "\n");
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::scanner));
  EXPECT_EQ(shown.root->address().addressText(), server.url("/two"));
  // An exact count works because the fixture's server is new for this test and nothing has asked
  // it for /two before. A second request would mean that the address was loaded twice.
  TALVO_WAIT_UNTIL(server.requestCount("/two") == 1);
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), server.url("/two"));
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), tabs);
}

TEST_F(RootViewTest, AnAddressTypedInItsOwnScriptOpensItsPageAndIsShownSoAgain) {
  ShownWindow shown("scene-30");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  // The network session is taken from the page's web view, so a page has to exist before the proxy
  // can be set.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() != nullptr);
  // The loopback server is the session's proxy: the names need no lookup and nothing leaves the machine.
  WebKitNetworkSession* session =
      webkit_web_view_get_network_session(shown.workspace().tabs().selectedPage()->webView());
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(server.url("").c_str(), nullptr);
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
  server.handle("/stadt/Köln", LoopbackResponse::html("<title>Stadt</title>")); // the server decodes paths

  // One row holds the three forms an address takes: as typed, with the host as it is sent, and as
  // the field shows it afterwards.
  struct Case {
    std::string typed;
    std::string host;  // as the server sees it
    std::string shown; // in the field once the page is there
  };
  // Hosts are sent in their ASCII form, while the path becomes percent-encoded UTF-8, so "ö" turns
  // into %C3%B6. The field turns only the host back into its own script. In the second row the
  // ideographic full stop is accepted as the separator and comes back as an ordinary dot.
  const Case cases[] = {
      {"http://münchen.de/stadt/Köln", "xn--mnchen-3ya.de", "http://münchen.de/stadt/K%C3%B6ln"},
      {"http://例子。中国/stadt/Köln", "xn--fsqu00a.xn--fiqs8s", "http://例子.中国/stadt/K%C3%B6ln"},
      // Cyrillic letters that read as "apple": opened, but shown as what they are.
      {"http://аррӏе.com/stadt/Köln", "xn--80ak6aa92e.com", "http://xn--80ak6aa92e.com/stadt/K%C3%B6ln"},
  };
  auto& field = shown.root->desktopToolbar().addressField();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Empties the request list, so that a count of one and the last Host header belong to this
    // round alone.
    server.clearRequests();
    shown.root->address().beginAddressInput();
    // The text goes into the widget itself and is submitted by its activate signal, which covers
    // the way from the key press to the load. Setting the address on the controller would leave
    // that part out.
    field.set_text(c.typed);
    g_signal_emit_by_name(field.gobj(), "activate"); // Return
    TALVO_WAIT_UNTIL(server.requestCount("/stadt/Köln") == 1);
    EXPECT_EQ(server.requests().back().header("Host"), c.host);
    TALVO_WAIT_UNTIL(shown.window->get_title() == "Stadt \u2014 TalvoBrowser");
    EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), "http://" + c.host + "/stadt/K%C3%B6ln");
    TALVO_WAIT_UNTIL(std::string(field.get_text()) == c.shown);
    // Returns to /one between the rounds. Each case ends on the same title, so without this step
    // the wait for "Stadt" in the next round would be satisfied by the page already on show.
    shown.root->address().setAddressText(server.url("/one"));
    shown.root->address().submitAddress();
    TALVO_WAIT_UNTIL(shown.window->get_title() == "One \u2014 TalvoBrowser");
  }
  // The proxy belongs to the network session and not to the address being loaded, so it is set
  // back to the default at the end.
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
}

TEST_F(RootViewTest, KeysGoBackToThePageWhenTypingAnAddressEnds) {
  ShownWindow shown("scene-16");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto focus = [&] { return gtk_root_get_focus(GTK_ROOT(shown.window->gobj())); };
  auto& field = shown.root->desktopToolbar().addressField();
  // A failed ASSERT_TRUE inside a lambda leaves just the lambda and not the test, and it requires
  // a void return. The field gets the focus explicitly first, so that the focus found on the page
  // later must have been handed over.
  auto typeAndSubmit = [&](const std::string& text) {
    shown.root->address().beginAddressInput();
    ASSERT_TRUE(field.grab_focus());
    shown.root->address().setAddressText(text);
    shown.root->address().submitAddress();
  };

  typeAndSubmit(server.url("/one"));
  auto* page = GTK_WIDGET(shown.workspace().tabs().selectedPage()->webView());
  TALVO_WAIT_UNTIL(focus() == page);

  // Leaving without submitting hands the keys back too; an input error keeps them in the field.
  shown.root->address().beginAddressInput();
  ASSERT_TRUE(field.grab_focus());
  shown.root->address().dismissAddressInput();
  TALVO_WAIT_UNTIL(focus() == page);
  // Submitting nothing is an input error, so the focus must stay where the user is typing. It goes
  // back to the page only with the dismissal that follows.
  typeAndSubmit(""); // the fixed error: typing goes on
  EXPECT_TRUE(field.holdsFocus());
  shown.root->address().dismissAddressInput();
  TALVO_WAIT_UNTIL(focus() == page);

  // Closing find in page hands them back as well.
  shown.root->commands().activate(SelectedTabCommand::findInPage);
  ASSERT_NE(shown.root->findInPageBar(), nullptr);
  ASSERT_TRUE(shown.root->findInPageBar()->queryField().grab_focus());
  shown.root->findInPageBar()->close();
  TALVO_WAIT_UNTIL(shown.root->findInPageBar() == nullptr);
  EXPECT_EQ(focus(), page);

  // And so does closing the last panel.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  // The focus is cleared while the menu is open. If the page has it afterwards, closing the panel
  // must have put it there and it cannot simply have stayed.
  gtk_root_set_focus(GTK_ROOT(shown.window->gobj()), nullptr);
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });
  TALVO_WAIT_UNTIL(focus() == page);

  // Keys on a page move to the page that replaces it, not to the toolbar.
  shown.root->tabs().openURLInNewTab(url(server.url("/two")));
  auto* second = GTK_WIDGET(shown.workspace().tabs().selectedPage()->webView());
  TALVO_WAIT_UNTIL(focus() == second);
  shown.root->tabs().closeCurrentTab();
  // Closing the second tab destroys the widget that held the focus, so it has to move to the page
  // that takes over, which is the first one again.
  TALVO_WAIT_UNTIL(focus() == page);
}

TEST_F(RootViewTest, ClosingTheSelectedTabInTheOverviewKeepsAddressPageSelectionAndTitleTogether) {
  ShownWindow shown("scene-17");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/one"));
  shown.root->address().submitAddress();
  const auto first = shown.workspace().tabs().selectedTab()->id;
  shown.root->tabs().openURLInNewTab(url(server.url("/two")));
  const auto closing = shown.workspace().tabs().selectedTab()->id;
  // The order is now /one, /two, private. When /two closes, the private tab is the next in line
  // and /one is the neighbour of the same kind, which makes the choice visible.
  shown.root->tabs().togglePrivateBrowsing(); // a private tab right after the one that closes
  shown.root->tabs().selectTab(closing);
  TALVO_WAIT_UNTIL(shown.window->get_title() == "Two \u2014 TalvoBrowser");
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());
  TALVO_WAIT_UNTIL(DesktopCommandFocus::shared().keyContext() && DesktopCommandFocus::shared().keyContext()->commands);

  browserWindowCommands.activate(DesktopCommandFocus::shared().keyContext()->commands.get(),
                                 BrowserWindowCommand::showTabs);
  auto* overview = dynamic_cast<TabOverviewView*>(shown.root->panels().shownPanel(BrowserPanel::tabs));
  ASSERT_NE(overview, nullptr);
  TabOverviewRow* row = nullptr;
  // The row is assigned inside the polled condition, so the variable holds the row of the last,
  // successful try once the wait ends.
  TALVO_WAIT_UNTIL((row = shownOverviewRow(*overview, closing)) != nullptr);
  g_signal_emit_by_name(namedButton(*row, "tabs.closeEntry").gobj(), "clicked");

  // The regular neighbour, not the private tab, and everything shows it (once the page let its tab go).
  TALVO_WAIT_UNTIL(!shown.workspace().tabs().session().tab(closing));
  EXPECT_EQ(shown.workspace().tabs().session().selectedTabID(), first);
  EXPECT_EQ(shown.root->address().addressText(), server.url("/one"));
  // Checked in the widget as well as in the controller, because the two could drift apart when the
  // selection changes through the overview and not through the address field.
  EXPECT_EQ(std::string(shown.root->desktopToolbar().addressField().get_text()), server.url("/one"));
  TALVO_WAIT_UNTIL(shown.root->pageArea().shownURL() == server.url("/one"));
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  // Compares page objects and not addresses, so a view that still held the closed tab's page would
  // be noticed even if the URL were right.
  EXPECT_EQ(&shown.root->pageArea().shownPageView()->page(), shown.workspace().tabs().page(first));
  TALVO_WAIT_UNTIL(shown.window->get_title() == "One \u2014 TalvoBrowser");

  // The last regular tab hands over to the private one: its empty address and its home page.
  overview = dynamic_cast<TabOverviewView*>(shown.root->panels().shownPanel(BrowserPanel::tabs));
  ASSERT_NE(overview, nullptr);
  TALVO_WAIT_UNTIL((row = shownOverviewRow(*overview, first)) != nullptr);
  row->activateMenuItem("close");
  TALVO_WAIT_UNTIL(!shown.workspace().tabs().session().tab(first));
  // With no regular tab left the private one is the only candidate, so the session moves the
  // selection there and opens no new regular tab.
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->privacy, ostrel::TabPrivacy::privateBrowsing);
  EXPECT_EQ(shown.root->address().addressText(), "");
  EXPECT_EQ(std::string(shown.root->desktopToolbar().addressField().get_text()), "");
  EXPECT_TRUE(shown.root->pageArea().isShowingHomePlaceholder());
}

namespace {

// Searches depth first from the given widget and returns the first one with that name, or null
// when there is none. It works on plain GTK widgets, so it can start at the window itself. GTK
// reports the type's name for a widget that was never named, so the name asked for must not look
// like one.
GtkWidget* widgetNamed(GtkWidget* root, const std::string& name) {
  if (gtk_widget_get_name(root) == name) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = widgetNamed(child, name)) return found;
  return nullptr;
}

} // namespace

TEST_F(RootViewTest, DecliningToDownloadAgainAlsoLeavesOnlyTheLinksTab) {
  auto file = LoopbackResponse::text("report body");
  file.headers.emplace_back("Content-Disposition", "attachment; filename=\"again.txt\"");
  server.handle("/again", file);
  server.handle("/links", LoopbackResponse::html("<title>Links</title><a id=blank target=_blank href=/again>file</a>"));
  ShownWindow shown("scene-18");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/links"));
  shown.root->address().submitAddress();
  auto& page = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());
  const auto linkTab = shown.workspace().tabs().session().selectedTabID();
  auto& manager = shown.root->downloadManager();
  // The link is clicked twice in this test. The page is captured by reference and has to survive
  // the first download, which it does because its tab is the one that stays.
  auto click = [&] {
    page.scripts().evaluateScript("document.getElementById('blank').click(); return true;", nlohmann::json::object(),
                                  [](auto) {});
  };

  // The first question, answered: the file is saved.
  click();
  TALVO_WAIT_UNTIL(manager.pendingConfirmation().has_value());
  manager.resolveConfirmation(true);
  // The started download opens the list, which takes the completion notice's place; it is closed again.
  TALVO_WAIT_UNTIL(!manager.downloads().empty() &&
                   manager.downloads().front().status == ostrel::BrowserDownloadStatus::completed);
  // The list is awaited before it is closed. Closing it too early would let it open later, on top
  // of the second question.
  TALVO_WAIT_UNTIL(shown.root->collectionPresentation().has_value());
  shown.root->screens().librarySheet().close();
  // The blank tab of the first click must be gone before the second click, or the tab counts below
  // would mix the two.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().session().tabs().size() == 1);

  // The second question ("download again?"), declined through its button.
  click();
  TALVO_WAIT_UNTIL(manager.pendingConfirmation().has_value());
  EXPECT_TRUE(manager.pendingConfirmation()->isRedownload);
  // Searched from the window's root by widget name, since the test wants to press the button that
  // is on show and not to resolve the question through the manager.
  GtkWidget* cancel = widgetNamed(GTK_WIDGET(shown.window->gobj()), "download.confirm.cancel");
  ASSERT_NE(cancel, nullptr);
  // Drawable means both visible and mapped, so this rules out a button that exists but could not
  // be pressed.
  ASSERT_TRUE(gtk_widget_is_drawable(cancel));
  g_signal_emit_by_name(cancel, "clicked");
  EXPECT_FALSE(manager.pendingConfirmation().has_value());
  TALVO_WAIT_UNTIL(shown.workspace().tabs().session().tabs().size() == 1);
  EXPECT_EQ(shown.workspace().tabs().session().selectedTabID(), linkTab);
  EXPECT_EQ(shown.root->address().addressText(), server.url("/links"));
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  // The same page object is still shown, so declining neither replaced nor reopened the page that
  // holds the link.
  EXPECT_EQ(&shown.root->pageArea().shownPageView()->page(), &page);
  // The count was already one, and this gives a late event the time to add or close another tab
  // before the final count.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(shown.workspace().tabs().session().tabs().size(), 1u);
}

TEST_F(RootViewTest, EachWindowReadsAloudOnItsOwnAndSaysWhenThereIsNoSound) {
  // Names a sink that is not expected to exist, so that playback fails on a machine with sound
  // too. It is set before the windows are made and removed at the end, because the environment is
  // shared with the tests that follow.
  g_setenv(runtime::AudioSinkSetting::environmentVariable, "talvonosuchsink", TRUE);
  ShownWindow first("scene-read-first");
  ShownWindow second("scene-read-second");
  ASSERT_NE(&first.root->webSpeechController(), &second.root->webSpeechController());

  first.root->webSpeechController().start({"Nothing can be heard here."}, {}, 0, 0, "Page", 0);
  // Looked up inside the first window's root view, since the second window may have a label of the
  // same name. The label can exist while it is hidden, so its visibility is awaited separately.
  auto* toast = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*first.root, "browser.confirmationToast"));
  ASSERT_NE(toast, nullptr);
  TALVO_WAIT_UNTIL(toast->get_visible());
  EXPECT_EQ(std::string(toast->get_text()),
            AppLanguage::localized(readaloud::ReaderSpeechController::noAudioOutputKey));
  // The failed start must leave the first reader inactive again, and the second window's reader
  // must never have been touched.
  EXPECT_FALSE(first.root->webSpeechController().isActive());
  EXPECT_FALSE(second.root->webSpeechController().isActive());
  g_unsetenv(runtime::AudioSinkSetting::environmentVariable);
}

TEST_F(RootViewTest, NormalPagesLeaveTheirIconInTheSharedStoreAndPrivateOnesNothing) {
  HomeFaviconStore::setShared(nullptr); // made again on this suite's TALVO_HOME
  // Clears the remembered failures and sources, so that the later checks for missing keys speak
  // about this test's private page alone.
  runtime::UserDefaults::standard().remove(HomeFaviconStore::failuresKey);
  runtime::UserDefaults::standard().remove(HomeFaviconStore::declaredSourcesKey);
  server.handle("/iconpage", LoopbackResponse::html("<title>Icon</title><link rel=icon href=/site-icon.png>"));
  server.handle("/site-icon.png", LoopbackResponse::png(testsupport::plainImage(16, 16)));
  const auto cacheFolder = runtime::AppFolders::caches() / HomeFaviconStore::cacheFolderName;
  // A folder that was never made counts as empty. The existence check has to come first, because
  // is_empty() throws for a path that does not exist.
  const auto folderIsEmpty = [&] {
    return !std::filesystem::exists(cacheFolder) || std::filesystem::is_empty(cacheFolder);
  };
  ShownWindow shown("scene-icons");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());

  shown.root->tabs().togglePrivateBrowsing();
  // The private page is reached as "localhost" and the regular one as 127.0.0.1. It is the same
  // server, but icons are kept by host, so an entry shows which of the two pages left it.
  shown.root->address().setAddressText(server.url("/iconpage", LoopbackServer::Scheme::http, "localhost"));
  shown.root->address().submitAddress();
  ASSERT_NE(shown.root->pageArea().shownPageView(), nullptr);
  auto& privatePage = shown.root->pageArea().shownPageView()->page();
  TALVO_WAIT_UNTIL(privatePage.currentURL() && !privatePage.isLoading() && privatePage.title() == "Icon");
  // The engine has the private page's icon; nothing of it reaches the store.
  TALVO_WAIT_UNTIL(webkit_web_view_get_favicon(privatePage.webView()) != nullptr);
  // The engine already has the icon at this point, so a store that wanted it would be told about
  // now. Running the main loop for 300 milliseconds gives a wrong save the time to show up.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(folderIsEmpty());
  EXPECT_FALSE(HomeFaviconStore::shared().holdsInMemory("localhost"));
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(HomeFaviconStore::failuresKey));
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(HomeFaviconStore::declaredSourcesKey));

  // Opens a regular tab next to the private one, which stays open. The last check for "localhost"
  // therefore also covers an icon that the private page might still have handed over late.
  shown.root->tabs().togglePrivateBrowsing();
  shown.root->address().setAddressText(server.url("/iconpage"));
  shown.root->address().submitAddress();
  TALVO_WAIT_UNTIL(HomeFaviconStore::shared().holdsInMemory("127.0.0.1"));
  // The icon is first held in memory and its file may be written later, so the two are awaited one
  // after the other.
  TALVO_WAIT_UNTIL(std::filesystem::exists(cacheFolder / HomeFaviconStore::fileName("127.0.0.1")));
  EXPECT_FALSE(HomeFaviconStore::shared().holdsInMemory("localhost"));
  // Drops the shared store together with the icon it holds in memory, so that the next user of it
  // starts with a new one.
  HomeFaviconStore::setShared(nullptr);
}
