// The content-blocking screen in a real window: opened from the more menu for
// the global settings and for one site, its switches and saved rules taking
// effect on a real page from the loopback server.
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "contentblocking/AdBlockCustomRulesFile.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"
#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "language/StoreNoticeText.h"
#include "nembra/ContentRuleListStore.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

namespace {

using testsupport::findWidget;
using testsupport::LoopbackResponse;

// Works the blocking settings through their widgets and reads the effect inside a live page. That
// page has a plain script, an ad script and an ad element, so script rules and element rules can
// be told apart; "true block" means neither ad part is blocked and "false none" means both are.
// SetUp removes the saved settings, the separate rules file and the saved session, and a test
// waits for the scene restore before it acts. Compiles, page loads and downloads end later, so
// their results are polled.
constexpr const char* page = R"(<!doctype html><html><body>
<div class="ad-banner" id="ad">advert</div><div id="story">news</div>
<script src="/lib/app.js"></script><script src="/ads/ad.js"></script>
</body></html>)";

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

struct AdBlockWindow : testsupport::ShownRootView {
  explicit AdBlockWindow(const std::string& scene) : ShownRootView(scene, {1000, 700}) {}
  // Looked up on each call rather than kept, since tests close and reopen the screen. It gives
  // null when the panel is not shown.
  TalvoAdBlockView* screen() {
    return dynamic_cast<TalvoAdBlockView*>(root->panels().shownPanel(BrowserPanel::adBlock));
  }
  // Searches the whole window by widget name, so the button's page has to be built already. The
  // name is added to the failure text to tell the many lookups apart.
  Gtk::Button& button(const char* name) {
    auto* found = dynamic_cast<Gtk::Button*>(findWidget(*root, name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  TalvoAdBlockSwitch& adBlockSwitch(const std::string& name) {
    auto* found = dynamic_cast<TalvoAdBlockSwitch*>(findWidget(*root, name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Turns WebKit's callback into a direct call: the callback fills a local optional while the main
  // loop is spun until it has a value. An empty string stands for a script without a result.
  std::string evaluate(const char* script) {
    std::optional<std::string> answer;
    webkit_web_view_evaluate_javascript(
        workspace().tabs().selectedPage()->webView(), script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answer = static_cast<std::optional<std::string>*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          // Finish gives null when the script failed. Storing an empty string ends the wait; it
          // matches no expected state, so a caller that polls simply asks again.
          if (!value) {
            *answer = "";
            return;
          }
          char* text = jsc_value_to_string(value);
          *answer = text;
          // Both the text and the value belong to the caller here, so they are released once the
          // text has been copied into the answer.
          g_free(text);
          g_object_unref(value);
        },
        &answer);
    testsupport::spinUntil([&] { return answer.has_value(); });
    return answer.value_or("");
  }
  // "script element": whether the ad script ran and how the ad element shows.
  std::string adState() {
    // Until the document is complete and the plain script has run, the answer is 'loading', so
    // polling goes on. The plain script is the control: no test's rules match it, so a missing ad
    // flag means blocking and not scripts that have yet to run. A div shows as "block" by default
    // and as "none" once the element rule hides it.
    return evaluate("document.readyState == 'complete' && window.appLoaded === true ? "
                    "String(window.adLoaded === true) + ' ' + getComputedStyle(document.getElementById('ad')).display "
                    ": 'loading'");
  }
};

class AdBlockSheetTest : public ::testing::Test {
protected:
  testsupport::LoopbackServer server;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(AdBlockState::defaultsKey);
    // The rules file is read with or without the settings value: none left from a test before.
    AdBlockCustomRulesFile::flush();
    // The flush before this matters: a write still pending from the last test could bring the file
    // back after its removal.
    std::filesystem::remove(AdBlockCustomRulesFile::beside(runtime::UserDefaults::standard()));
    // A saved session could otherwise reopen an earlier test's tabs and select another page than
    // the one asked about.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/page.html", LoopbackResponse::html(page));
    auto script = [](const char* source) {
      auto response = LoopbackResponse::text(source);
      response.contentType = "text/javascript";
      return response;
    };
    server.handle("/lib/app.js", script("window.appLoaded = true;"));
    server.handle("/ads/ad.js", script("window.adLoaded = true;"));
  }
};

// Goes through the global settings first and the site's own second, with the same page showing the
// effect after each change.
TEST_F(AdBlockSheetTest, SwitchesAndSavedRulesTakeEffectGloballyAndForOneSite) {
  AdBlockWindow shown("ad-block-1");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->tabs().openURLInNewTab(url(server.url("/page.html")));
  // The starting point: with no settings saved, the ad script runs and the ad element shows.
  TALVO_WAIT_UNTIL(shown.adState() == "true block");

  // The more menu's entry opens the global settings and closes the menu.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  click(shown.button("moreMenu.adBlock"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::moreMenu));
  ASSERT_TRUE(shown.root->presentation().isShowing(BrowserPanel::adBlock));
  ASSERT_NE(shown.screen(), nullptr);
  // An empty scope means the settings for all sites.
  EXPECT_FALSE(shown.screen()->scope());

  // Rules typed in the editor, then Save; then blocking switched on.
  click(shown.button("ad-block-custom-rules-row"));
  auto* editor = dynamic_cast<Gtk::TextView*>(findWidget(*shown.root, "ad-block-custom-rules"));
  ASSERT_NE(editor, nullptr);
  // The first line blocks the script, the second hides the element and the third is no valid rule.
  // The text is saved as typed, and the bad line must not keep the other two from working.
  editor->get_buffer()->set_text("/ads/ad.js$script\n##.ad-banner\nnot a [valid line\n");
  click(shown.button("ad-block-save"));
  EXPECT_EQ(shown.workspace().contentBlocking().state().customRules,
            "/ads/ad.js$script\n##.ad-banner\nnot a [valid line\n");
  // The page says it saved, where the person sees it.
  auto* status = dynamic_cast<Gtk::Label*>(findWidget(*shown.root, "ad-block-save-status"));
  ASSERT_NE(status, nullptr);
  // The label needs a size before its bounds mean anything, so being mapped is not enough.
  TALVO_WAIT_UNTIL(status->get_mapped() && status->get_width() > 0);
  // Said once the rules' write has ended.
  TALVO_WAIT_UNTIL(std::string(status->get_text()).find(AppLanguage::localized("adBlock.rulesSaved")) !=
                   std::string::npos);
  graphene_rect_t seen;
  // The bounds are measured against the window: a top of at least 0 and a bottom within the
  // window's height mean that the label is in view without scrolling.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(status->gobj()), GTK_WIDGET(shown.window->gobj()), &seen));
  EXPECT_GE(seen.origin.y, 0);
  EXPECT_LE(seen.origin.y + seen.size.height, shown.window->get_height());
  // This Escape only leaves the rules page; the screen stays open and its main switch is used
  // next.
  EXPECT_TRUE(activateShortcut(*shown.screen(), "Escape"));
  auto& enabled = shown.adBlockSwitch("ad-block-enabled-switch");
  EXPECT_FALSE(enabled.isOn());
  click(enabled);
  EXPECT_TRUE(shown.workspace().contentBlocking().state().isEnabled);
  EXPECT_TRUE(enabled.isOn()); // the screen shows what the workspace published
  // A script that has run cannot be undone, so the ad flag turns false only after the page has
  // loaded anew. The compile comes before that, hence the longer limit.
  TALVO_WAIT_UNTIL(shown.adState() == "false none", std::chrono::seconds(60));

  // Closing clears the flag, then the scope.
  click(shown.button("ad-block-close"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::adBlock));
  // The scope has to go with the panel, or the next opening could still be tied to a site.
  EXPECT_FALSE(shown.root->screens().adBlock().scope());

  // For the page's site: its own switch goes off, the global one stays on.
  const auto pageURL = *shown.workspace().tabs().selectedTab()->url;
  // Called directly with the page's address; the domain expected below is its bare host.
  shown.root->screens().adBlock().showSiteAdBlock(pageURL);
  ASSERT_NE(shown.screen(), nullptr);
  ASSERT_TRUE(shown.screen()->scope());
  EXPECT_EQ(shown.screen()->scope()->domain, "127.0.0.1");
  auto* domain = dynamic_cast<Gtk::Label*>(findWidget(*shown.root, "ad-block-site-domain"));
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(std::string(domain->get_text()), "127.0.0.1");
  // The switch has the same name in both scopes. Here it shows the site's state, which is on
  // because the global setting is on and the site has none of its own yet.
  auto& siteSwitch = shown.adBlockSwitch("ad-block-enabled-switch");
  EXPECT_TRUE(siteSwitch.isOn());
  click(siteSwitch);
  EXPECT_FALSE(siteSwitch.isOn());
  EXPECT_TRUE(shown.workspace().contentBlocking().state().isEnabled);
  // What a page gets is asked by address: the global state stays on while the selection for this
  // one is off.
  EXPECT_FALSE(shown.workspace().contentBlocking().selection(pageURL).isEnabled);
  TALVO_WAIT_UNTIL(shown.adState() == "true block", std::chrono::seconds(60));
  // No inner page is open this time, so Escape closes the whole screen.
  EXPECT_TRUE(activateShortcut(*shown.screen(), "Escape"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::adBlock));
  EXPECT_FALSE(shown.root->screens().adBlock().scope());
}

// The inner block stands for the first run: its window is gone before the stored files are read
// and the second window starts.
TEST_F(AdBlockSheetTest, SavedRulesBlockAgainAfterARestartFromTheStoredCompile) {
  const std::string rules = "/ads/ad.js$script\n##.ad-banner\n";
  {
    AdBlockWindow shown("ad-block-5");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    shown.root->tabs().openURLInNewTab(url(server.url("/page.html")));
    TALVO_WAIT_UNTIL(shown.adState() == "true block");
    shown.root->screens().adBlock().showAdBlock();
    click(shown.button("ad-block-custom-rules-row"));
    dynamic_cast<Gtk::TextView*>(findWidget(*shown.root, "ad-block-custom-rules"))->get_buffer()->set_text(rules);
    click(shown.button("ad-block-save"));
    EXPECT_TRUE(activateShortcut(*shown.screen(), "Escape"));
    click(shown.adBlockSwitch("ad-block-enabled-switch"));
    // Seeing the rules at work shows that the compile has finished, so there is something to load
    // after the restart.
    TALVO_WAIT_UNTIL(shown.adState() == "false none", std::chrono::seconds(60));
  }
  // The rules live in their own file; the settings value does not carry them.
  auto& defaults = runtime::UserDefaults::standard();
  EXPECT_EQ(AdBlockCustomRulesFile::read(AdBlockCustomRulesFile::beside(defaults)), rules);
  // The rules text is kept in one place, so the copy decoded from the settings has to be empty.
  EXPECT_EQ(AdBlockState::decode(*defaults.dataValue(AdBlockState::defaultsKey))->customRules, "");

  // Started again: the compiled list comes from the store, not another compile.
  auto& store = nembra::ContentRuleListStore::shared();
  // The store is shared by the whole process and outlives the first window. Lists still in memory
  // would hide whether the second window can load them from storage.
  store.forgetLoadedFilters();
  // Read before the second window exists, so a compile that it starts would raise the count.
  const auto compiles = store.compileCount();
  AdBlockWindow again("ad-block-6");
  TALVO_WAIT_UNTIL(again.root->sceneSnapshots().hasRestoredScene());
  EXPECT_EQ(again.workspace().contentBlocking().state().customRules, rules);
  EXPECT_TRUE(again.workspace().contentBlocking().state().isEnabled);
  again.root->tabs().openURLInNewTab(url(server.url("/page.html")));
  TALVO_WAIT_UNTIL(again.adState() == "false none", std::chrono::seconds(60));
  // Compared after the page shows the blocking, when a compile needed for it would already have
  // been counted.
  EXPECT_EQ(store.compileCount(), compiles);
}

// A rules file kept elsewhere through a link: the editor shows what Save will
// replace, and one it cannot read is said so and never written over.
TEST_F(AdBlockSheetTest, TheRulesEditorShowsALinkedFileAndNeverWritesOverOneItCannotRead) {
  const auto rulesFile = AdBlockCustomRulesFile::beside(runtime::UserDefaults::standard());
  const auto elsewhere = rulesFile.parent_path() / "dotfiles";
  std::filesystem::create_directories(elsewhere);
  const std::string lines = "||mine.net^\n##.ad-banner\n";
  ASSERT_TRUE(runtime::writeFileAtomically(elsewhere / "rules.txt", lines));
  // SetUp removed the rules file, so the name is free; creating a link over an existing file would
  // throw.
  std::filesystem::create_symlink(elsewhere / "rules.txt", rulesFile);
  const auto editorText = [](AdBlockWindow& shown) {
    auto& editor = testsupport::namedWidget<Gtk::TextView>(*shown.root, "ad-block-custom-rules");
    return editor.get_buffer()->get_text(true).raw();
  };
  {
    AdBlockWindow shown("ad-block-links-1");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    shown.root->screens().adBlock().showAdBlock();
    click(shown.button("ad-block-custom-rules-row"));
    // The editor has to show the linked file's own text, because Save replaces all of it.
    EXPECT_EQ(editorText(shown), lines);
    EXPECT_FALSE(findWidget(*shown.root, "ad-block-rules-unreadable")->get_visible());
    auto buffer = testsupport::namedWidget<Gtk::TextView>(*shown.root, "ad-block-custom-rules").get_buffer();
    // Added at the end so that the expected file is the old text plus this line, which shows that
    // the old rules were kept.
    buffer->insert(buffer->end(), "||added.net^\n");
    click(shown.button("ad-block-save"));
    // Read at the target and not through the link, to show that the write landed in the linked
    // file.
    TALVO_WAIT_UNTIL(runtime::readWholeFile(elsewhere / "rules.txt") == lines + "||added.net^\n");
    // Writing a new file and renaming it over the old name is a common way to save, and done on
    // the link's own name it would replace the link with a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(rulesFile)) << "the link stays";
  }
  // Over the size the editor reads (sparse: only its size is large).
  std::filesystem::resize_file(elsewhere / "rules.txt", AdBlockCustomRulesFile::maximumBytes + 1);
  {
    AdBlockWindow shown("ad-block-links-2");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    shown.root->screens().adBlock().showAdBlock();
    // A settings change made while the rules cannot be read: saving it must not put empty rules
    // over the file.
    click(shown.adBlockSwitch("ad-block-enabled-switch"));
    click(shown.button("ad-block-custom-rules-row"));
    auto* note = findWidget(*shown.root, "ad-block-rules-unreadable");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->get_visible());
    // The expected text comes from the same function that words the notice, so the check holds in
    // whichever language is in use.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(note)->get_text().raw(),
              storeNoticeText(runtime::StoreNotice{runtime::StoreNotice::Kind::unreadable,
                                                   runtime::StoredData::customRules,
                                                   runtime::FileError::tooLarge,
                                                   {},
                                                   {}}));
    EXPECT_EQ(editorText(shown), "");
    // The editor is empty although the file is not, so typing and saving both have to be off; a
    // save would replace the rules with almost nothing.
    EXPECT_FALSE(testsupport::namedWidget<Gtk::TextView>(*shown.root, "ad-block-custom-rules").get_editable());
    EXPECT_FALSE(shown.button("ad-block-save").get_sensitive());
  }
  // Pending writes are finished first; otherwise the size check could pass just before a late
  // write changed the file.
  AdBlockCustomRulesFile::flush();
  EXPECT_TRUE(std::filesystem::is_symlink(rulesFile));
  EXPECT_EQ(std::filesystem::file_size(elsewhere / "rules.txt"), AdBlockCustomRulesFile::maximumBytes + 1);
  // Removing a link deletes the link and not its target, so the directory with the real file is
  // removed separately.
  std::filesystem::remove(rulesFile);
  std::filesystem::remove_all(elsewhere);
}

TEST_F(AdBlockSheetTest, AnAddressWithoutASiteKeyOpensNothing) {
  AdBlockWindow shown("ad-block-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // This address has no host to name a site by, so neither the panel's flag nor its view may
  // appear.
  shown.root->screens().adBlock().showSiteAdBlock(url("about:blank"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::adBlock));
  EXPECT_EQ(shown.screen(), nullptr);
}

// The refusals are sent by hand through the pages' own events, so no rule list has to fail for
// real.
TEST_F(AdBlockSheetTest, RefusedRulesShowOneToastPerCompiledList) {
  AdBlockWindow shown("ad-block-3");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->tabs().openURLInNewTab(url(server.url("/page.html")));
  shown.root->tabs().openURLInNewTab(url(server.url("/page.html")));
  // A compile still running could report a failure of its own and spoil the count.
  TALVO_WAIT_UNTIL(!shown.workspace().contentBlocking().isCompiling());
  shown.root->screens().adBlock().showAdBlock();
  ASSERT_NE(shown.screen(), nullptr);
  int failures = 0;
  shown.workspace().contentBlocking().rulesFailed.connect([&] { ++failures; });
  // Every page refuses the same list: one report.
  for (const auto& tab : shown.workspace().tabs().session().tabs())
    if (auto* page = shown.workspace().tabs().page(tab.id)) page->events().contentRulesFailed.emit();
  // The tabs opened above each have a page that sends the signal, yet the count must stop at 1.
  EXPECT_EQ(failures, 1);
  ASSERT_TRUE(shown.screen()->toastMessage());
  EXPECT_EQ(*shown.screen()->toastMessage(), AppLanguage::localized("adBlock.compileFailed"));
}

// Takes subscription lists through their whole life in one window, with one good, one missing and
// one very slow address.
TEST_F(AdBlockSheetTest, LoopbackListsAreAddedUpdatedCancelledAndDeleted) {
  server.handle("/list.txt", LoopbackResponse::text("||a.example^\n||b.example^\n! a comment\n"));
  server.handle("/missing.txt", LoopbackResponse::withStatus(404, "gone"));
  server.handle("/slow.txt", [](const testsupport::LoopbackRequest&) {
    auto response = LoopbackResponse::text("");
    // 600 pieces at 100 ms apart take about 60 seconds, so the download is still running whenever
    // the test cancels it or closes the screen.
    response.chunks = std::vector<std::string>(600, "||slow.example^\n");
    response.chunkInterval = std::chrono::milliseconds(100);
    return response;
  });
  AdBlockWindow shown("ad-block-4");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto& workspace = shown.workspace();
  // Fills in the form and finds the new list by its address, because the title may be changed on
  // saving. An empty id means that no list has that address.
  auto add = [&](const std::string& title, const std::string& address) {
    click(shown.button("ad-block-add-subscription"));
    dynamic_cast<Gtk::Entry*>(findWidget(*shown.root, "ad-block-subscription-title"))->set_text(title);
    dynamic_cast<Gtk::Entry*>(findWidget(*shown.root, "ad-block-subscription-url"))->set_text(address);
    click(shown.button("ad-block-subscription-save"));
    const auto& subscriptions = workspace.contentBlocking().state().subscriptions;
    for (const auto& subscription : subscriptions)
      if (subscription.url.string() == address) return subscription.id;
    return std::string();
  };
  // Gives a copy of the list's state at this moment, so it is called again after each change. The
  // id has to exist.
  auto subscription = [&](const std::string& id) { return *workspace.contentBlocking().state().subscription(id); };
  // Depends on how the row is built: the button's child holds the labels, and the second of them
  // is the status.
  auto statusOf = [&](const std::string& id) {
    auto* label = dynamic_cast<Gtk::Button*>(findWidget(*shown.root, "ad-block-subscription-row-" + id));
    return std::string(
        dynamic_cast<Gtk::Label*>(label->get_child()->get_first_child()->get_next_sibling())->get_text());
  };

  shown.root->screens().adBlock().showAdBlock();
  click(shown.button("ad-block-subscriptions-row"));
  const std::string listID = add("  Loopback  ", server.url("/list.txt"));
  ASSERT_FALSE(listID.empty());
  EXPECT_EQ(subscription(listID).name, "Loopback");
  EXPECT_TRUE(subscription(listID).isEnabled);
  // Adding a list starts its download by itself, so the rule count is read only after its id has
  // left the running set.
  TALVO_WAIT_UNTIL(!workspace.contentBlocking().downloadingSubscriptionIDs().contains(listID));
  EXPECT_EQ(subscription(listID).ruleCount, 2); // the comment is no rule
  EXPECT_NE(statusOf(listID).find("2"), std::string::npos);
  // This address is plain HTTP, so the row has to carry its warning.
  EXPECT_TRUE(findWidget(*shown.root, "ad-block-insecure-source-" + listID)->get_visible());
  // The same address again switches that list on and adds nothing.
  const auto count = workspace.contentBlocking().state().subscriptions.size();
  // Lists are matched by address: the new title is ignored, the old id comes back and the number
  // of lists stays the same.
  EXPECT_EQ(add("Again", server.url("/list.txt")), listID);
  EXPECT_EQ(workspace.contentBlocking().state().subscriptions.size(), count);

  // A failing list: its status and one toast; the other list keeps its rules.
  const std::string missingID = add("", server.url("/missing.txt"));
  TALVO_WAIT_UNTIL(subscription(missingID).lastError.has_value());
  // The label is compared with what the shared function makes of the same state, so the test does
  // not depend on the language.
  EXPECT_EQ(statusOf(missingID), adBlockSubscriptionStatusLine(subscription(missingID), false, false));
  ASSERT_TRUE(shown.screen()->toastMessage());
  EXPECT_EQ(subscription(listID).ruleCount, 2);

  // Update: the progress dialog stays while the list downloads, then goes.
  click(shown.button("ad-block-update"));
  // Checked with no wait in between, so the dialog has to be up as soon as the button is pressed.
  EXPECT_TRUE(shown.screen()->isUpdating());
  TALVO_WAIT_UNTIL(!shown.screen()->isUpdating());
  EXPECT_FALSE(subscription(listID).lastError);

  // A slow list: switched off while it downloads, the download is cancelled.
  const std::string slowID = add("Slow", server.url("/slow.txt"));
  TALVO_WAIT_UNTIL(workspace.contentBlocking().downloadingSubscriptionIDs().contains(slowID));
  auto& slowSwitch = shown.adBlockSwitch(("ad-block-subscription-switch-" + slowID).c_str());
  EXPECT_TRUE(slowSwitch.isOn());
  // Switching off has to end a download that would otherwise run for a minute. The status must
  // then be cancelled, not an error.
  click(slowSwitch);
  TALVO_WAIT_UNTIL(!workspace.contentBlocking().downloadingSubscriptionIDs().contains(slowID));
  EXPECT_EQ(subscription(slowID).lastDownloadStatus, AdBlockSubscriptionDownloadStatus::cancelled);
  EXPECT_FALSE(slowSwitch.isOn());

  // Closing the screen during a run leaves the download going and no dialog at the next opening.
  click(slowSwitch);
  TALVO_WAIT_UNTIL(workspace.contentBlocking().downloadingSubscriptionIDs().contains(slowID));
  click(shown.button("ad-block-update"));
  EXPECT_TRUE(shown.screen()->isUpdating());
  shown.root->screens().adBlock().closeAdBlock();
  // Opened again right after closing, while the same download still runs: the dialog belongs to
  // the screen that was closed, the download to the workspace.
  shown.root->screens().adBlock().showAdBlock();
  ASSERT_NE(shown.screen(), nullptr);
  EXPECT_FALSE(shown.screen()->isUpdating());
  EXPECT_TRUE(workspace.contentBlocking().downloadingSubscriptionIDs().contains(slowID));

  // A long press reaches a list that downloads: deleting it cancels the download first.
  click(shown.button("ad-block-subscriptions-row"));
  auto& slowLabel = shown.button(("ad-block-subscription-row-" + slowID).c_str());
  // A long press is hard to fake with real input, so the row's gesture is found among its
  // controllers and its signal is sent by hand.
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(slowLabel.gobj()));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    // The position is passed through a variable argument list, where nothing converts it, so the
    // numbers have to be written as doubles.
    if (GTK_IS_GESTURE_LONG_PRESS(object)) g_signal_emit_by_name(object, "pressed", 4.0, 4.0);
    // Getting an item from the list model adds a reference, so each one is given back here, and
    // the model itself after the loop.
    g_object_unref(object);
  }
  g_object_unref(controllers);
  click(shown.button("ad-block-delete-confirm"));
  // The list is gone from the settings at once, while its download may take a moment longer to
  // end, hence the wait that follows.
  EXPECT_FALSE(workspace.contentBlocking().state().subscription(slowID));
  TALVO_WAIT_UNTIL(workspace.contentBlocking().downloadingSubscriptionIDs().empty());

  // The delete button: the cached copy goes with the list.
  ASSERT_TRUE(AdBlockRuleCache::hasCachedRules(listID));
  // The button only asks; the list stays until the confirm button is pressed.
  click(shown.button(("ad-block-delete-subscription-" + listID).c_str()));
  click(shown.button("ad-block-delete-confirm"));
  EXPECT_FALSE(workspace.contentBlocking().state().subscription(listID));
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules(listID));
  EXPECT_EQ(findWidget(*shown.root, "ad-block-subscription-row-" + listID), nullptr);
}

} // namespace
