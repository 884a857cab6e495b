// The script manager in a real window: opened from the more menu, by a page's
// script link and for one site, driven through its own buttons and editor.
#include "window/BrowserRootView.h"

#include "chrome/menu/DesktopCommandFocus.h"
#include "language/AppLanguage.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "userscripts/views/TalvoScriptsView.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

#include <gtest/gtest.h>

#include "app/Shortcuts.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Runs the script manager inside a real window, from opening it to writing, fetching, switching
// and uninstalling scripts. The tests press the manager's own buttons by widget name and then
// compare the workspace's script state, so they cover the path from control to stored record and
// back to the list. A loopback server supplies the page and the scripts, and its two host names
// serve as two different sites. The fixture clears the stored session and script state, so a test
// starts from the built-in scripts.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Adds lookups by widget name to a shown root view. They search the manager as it is at the moment
// of the call, so nothing is held across a change of screen.
struct Window : testsupport::ShownRootView {
  explicit Window(const std::string& scene) : ShownRootView(scene, {900, 760}) {}
  TalvoScriptsView* manager() {
    return dynamic_cast<TalvoScriptsView*>(root->panels().shownPanel(BrowserPanel::userScripts));
  }
  // A control of the shown manager, by its widget name.
  Gtk::Widget* control(const std::string& name) {
    // The search is confined to the manager, so a widget of the same name elsewhere in the window
    // is not picked up. With the manager closed the result is null, as for a missing control.
    auto* shown = manager();
    return shown ? testsupport::findWidget(*shown, name) : nullptr;
  }
  bool click(const std::string& name) {
    auto* button = dynamic_cast<Gtk::Button*>(control(name));
    // Emitting the signal directly would run the handlers of a disabled button too, so sensitivity
    // is checked first. False therefore means that a user could not have pressed it.
    if (!button || !button->is_sensitive()) return false;
    g_signal_emit_by_name(button->gobj(), "clicked");
    return true;
  }
  std::string text(const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(control(name));
    // A missing label and an empty one both read as empty text; tests that must tell them apart
    // ask control() instead.
    return label ? label->get_text().raw() : std::string();
  }
};

struct UserScriptManagerTest : ::testing::Test {
  LoopbackServer server;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    // Without stored state the workspace begins with the seed scripts, and the tests compare
    // against that list.
    runtime::UserDefaults::standard().remove(UserScriptState::defaultsKey);
    server.handle("/page", LoopbackResponse::html("<title>Page</title><a id=s href=/fetched.user.js>script</a>"));
    // The match names localhost with this server's port, so the script applies to pages reached by
    // that name and not to the same server under its other host.
    server.handle("/fetched.user.js",
                  LoopbackResponse::text("// ==UserScript==\n// @name Fetched\n// @match http://"
                                         "localhost:" +
                                         std::to_string(server.port()) +
                                         "/*\n// ==/UserScript==\ndocument.title = 'fetched ran';"));
    // The path looks like a script but the body is a web page, for the case where a download
    // cannot be read as a script.
    server.handle("/notascript.user.js", LoopbackResponse::html("<html><body>not a script</body></html>"));
  }

  // The same server under the name the fetched script matches. Plain server.url() gives the other
  // host, which that script must leave alone.
  std::string local(const std::string& path) { return server.url(path, LoopbackServer::Scheme::http, "localhost"); }
};

} // namespace

TEST_F(UserScriptManagerTest, TheMoreMenuOpensItAndAScriptIsWrittenSwitchedAndUninstalled) {
  Window shown("scripts-1");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/page"));
  shown.root->address().submitAddress();
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = dynamic_cast<TalvoMoreMenuView*>(shown.root->panels().shownPanel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->entry(MoreMenuEntry::scripts)->get_sensitive());
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::scripts)->gobj(), "clicked");
  ASSERT_NE(shown.manager(), nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::moreMenu));
  // No scope means the manager is open for all sites.
  EXPECT_FALSE(shown.root->presentation().userScriptScope);
  // A copy, not a reference: it is compared with the state again after a script has been added and
  // removed.
  const auto seeds = shown.workspace().userScripts().state().scripts;
  for (const auto& seed : seeds) EXPECT_NE(shown.control("user-script-row-" + seed.id), nullptr) << seed.id;

  // Write a new script from the template: the name follows the text, blank text cannot be saved.
  ASSERT_TRUE(shown.click("user-scripts-add"));
  ASSERT_TRUE(shown.click("user-scripts-new"));
  auto* editor = dynamic_cast<Gtk::TextView*>(shown.control("user-script-editor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(shown.text("user-script-editor-name"), "New Script");
  EXPECT_FALSE(shown.control("user-script-editor-validation")->get_visible());
  // Spaces and a line break count as blank, so the check cannot be a plain test for empty text.
  // Both save buttons, the editor's and the manager's, have to follow it.
  editor->get_buffer()->set_text("  \n ");
  EXPECT_TRUE(shown.control("user-script-editor-validation")->get_visible());
  EXPECT_FALSE(shown.control("user-script-editor-save")->is_sensitive());
  EXPECT_FALSE(shown.control("user-scripts-save")->is_sensitive());
  editor->get_buffer()->set_text("// ==UserScript==\n// @name Written\n// @match http://localhost:" +
                                 std::to_string(server.port()) + "/*\n// ==/UserScript==\ndocument.title = 'written';");
  EXPECT_EQ(shown.text("user-script-editor-name"), "Written");
  ASSERT_TRUE(shown.click("user-script-editor-save"));
  const auto& scripts = shown.workspace().userScripts().state().scripts;
  ASSERT_EQ(scripts.size(), seeds.size() + 1);
  // A new script goes to the front of the list. The record is copied because its id is still
  // needed after the uninstall.
  const auto written = scripts.front();
  EXPECT_EQ(written.name, "Written");
  // The list shows it; its switch reaches the workspace and the row follows.
  ASSERT_NE(shown.control("user-script-row-" + written.id), nullptr);
  ASSERT_TRUE(shown.click("user-script-switch-" + written.id));
  // An empty optional asks for the choice that holds for all sites, which is what a manager
  // without a scope edits.
  EXPECT_TRUE(shown.workspace().userScripts().selection(std::nullopt).enabledScriptIDs.contains(written.id));

  // Detail, then uninstall only after the confirmation.
  ASSERT_TRUE(shown.click("user-script-info-" + written.id));
  EXPECT_EQ(shown.text("user-script-name"), "Written");
  ASSERT_TRUE(shown.click("user-script-uninstall-plate"));
  ASSERT_TRUE(shown.manager()->isShowingUninstallConfirmation());
  // The panel behind the question is disabled as a whole. Sensitivity passes down to children, so
  // the confirmation's own buttons have to sit outside that panel for click() to accept them.
  EXPECT_FALSE(shown.manager()->panel().is_sensitive());
  ASSERT_TRUE(shown.click("user-script-uninstall-cancel"));
  EXPECT_EQ(shown.workspace().userScripts().state().scripts.size(), seeds.size() + 1);
  EXPECT_EQ(shown.text("user-script-name"), "Written");
  ASSERT_TRUE(shown.click("user-script-uninstall-plate"));
  ASSERT_TRUE(shown.click("user-script-uninstall-confirm"));
  // Compares whole records in order, so it also shows that the uninstall left the built-in scripts
  // as they were.
  EXPECT_EQ(shown.workspace().userScripts().state().scripts, seeds);
  EXPECT_EQ(shown.control("user-script-row-" + written.id), nullptr);

  // The list's close ends the presentation.
  ASSERT_TRUE(shown.click("user-scripts-close"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::userScripts));
  // The presentation state changes first and the widget may go later, hence a wait here and a
  // plain check above.
  TALVO_WAIT_UNTIL(shown.manager() == nullptr);
}

// Escape leaves the editor as the close button does, but never throws typed text away.
TEST_F(UserScriptManagerTest, EscapeLeavesAnUnchangedEditorAndKeepsTypedText) {
  Window shown("scripts-escape");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::userScripts); });
  ASSERT_NE(shown.manager(), nullptr);
  ASSERT_TRUE(shown.click("user-scripts-add"));
  ASSERT_TRUE(shown.click("user-scripts-new"));
  ASSERT_NE(shown.control("user-script-editor"), nullptr);
  // The template is untouched, so there is nothing to lose and Escape closes the editor. It goes
  // back one level and leaves the manager open.
  EXPECT_TRUE(activateShortcut(*shown.manager(), "Escape"));
  EXPECT_EQ(shown.control("user-script-editor"), nullptr) << "an untouched editor closes";
  EXPECT_NE(shown.manager(), nullptr) << "one Escape leaves one level";

  ASSERT_TRUE(shown.click("user-scripts-add"));
  ASSERT_TRUE(shown.click("user-scripts-new"));
  auto* editor = dynamic_cast<Gtk::TextView*>(shown.control("user-script-editor"));
  ASSERT_NE(editor, nullptr);
  editor->get_buffer()->set_text("// typed by hand");
  EXPECT_TRUE(activateShortcut(*shown.manager(), "Escape"));
  ASSERT_NE(shown.control("user-script-editor"), nullptr);
  // The editor is looked up again, so one that had been rebuilt without the typed text would fail
  // here.
  EXPECT_EQ(dynamic_cast<Gtk::TextView*>(shown.control("user-script-editor"))->get_buffer()->get_text().raw(),
            "// typed by hand");
}

TEST_F(UserScriptManagerTest, APageScriptLinkIsFetchedOnceShownAndInstalledOnConfirm) {
  Window shown("scripts-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Opened as localhost, so the relative link leads to a script on the host that its match line
  // names.
  shown.root->address().setAddressText(local("/page"));
  shown.root->address().submitAddress();
  auto* page = shown.workspace().tabs().selectedPage();
  ASSERT_NE(page, nullptr);
  TALVO_WAIT_UNTIL(page->title() == "Page" && !page->isLoading());

  // The page follows a link to a script: the window takes the request and offers it.
  page->scripts().evaluateScript("document.getElementById('s').click(); return 1;", nlohmann::json::object(),
                                 [](auto) {});
  TALVO_WAIT_UNTIL(shown.manager() != nullptr);
  // The request is taken out of the workspace once the window has accepted it, and its address
  // moves on to the presentation checked next.
  EXPECT_FALSE(shown.workspace().requests().requestedUserScriptURL());
  EXPECT_EQ(shown.root->presentation().initialUserScriptURL->string(), local("/fetched.user.js"));
  TALVO_WAIT_UNTIL(shown.control("user-script-install") != nullptr);
  // One request in total: following the link did not load the address as a page in addition to the
  // manager's download.
  EXPECT_EQ(server.requestCount("/fetched.user.js"), 1u);
  EXPECT_EQ(shown.text("user-script-name"), "Fetched");
  // Fetched over plain http: the preview says so above the install button.
  ASSERT_NE(shown.control("user-script-insecure-source"), nullptr);
  // Showing the preview installs nothing; the state is still exactly the seed list.
  EXPECT_EQ(shown.workspace().userScripts().state().scripts, UserScriptState::seedScripts());

  // The source shows exactly what would be installed; Back returns to the preview.
  ASSERT_TRUE(shown.click("user-script-view-source"));
  auto* source = dynamic_cast<Gtk::TextView*>(shown.control("user-script-source-code"));
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->get_editable());
  // Code reads from left to right whatever the direction of the interface language.
  EXPECT_EQ(source->get_direction(), Gtk::TextDirection::LTR);
  ASSERT_TRUE(shown.click("user-scripts-back"));
  ASSERT_TRUE(shown.click("user-script-install"));
  ASSERT_EQ(shown.workspace().userScripts().state().scripts.front().name, "Fetched");
  // Still one request after installing, so what was installed is the text already shown and not a
  // second download that might differ.
  EXPECT_EQ(server.requestCount("/fetched.user.js"), 1u);

  // It runs on its loopback site, not on another host.
  TALVO_WAIT_UNTIL(page->title() == "fetched ran");
  shown.root->screens().userScripts().closeUserScripts();
  shown.root->address().setAddressText(server.url("/page"));
  shown.root->address().submitAddress();
  // The old page could satisfy a check on loading alone, so the wait also asks for the new address
  // and for the title the server sent.
  TALVO_WAIT_UNTIL(page->currentURL() && page->currentURL()->string() == server.url("/page") && !page->isLoading() &&
                   page->title() == "Page");
  // A script that must not run gives no event to wait for, so the page gets 300 ms in which a late
  // run would still change the title.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(page->title(), "Page");

  // An address that answers with a web page ends on the installing screen with the reason.
  shown.workspace().requests().setRequestedUserScriptURL(url(server.url("/notascript.user.js")));
  // The message is built from two localized texts, with the reason placed inside the general
  // sentence.
  TALVO_WAIT_UNTIL(
      shown.text("user-script-installing-message") ==
      AppLanguage::localized("script.parseFailed", AppLanguage::localized("script.download.cannotParseResponse")));
  // The failed download added no record: the script installed earlier is still at the front.
  EXPECT_EQ(shown.workspace().userScripts().state().scripts.front().name, "Fetched");
}

TEST_F(UserScriptManagerTest, ASitesManagerListsOnlyItsScriptsWithItsCard) {
  Window shown("scripts-3");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // The built-in scripts run everywhere: without them a site can have none.
  for (const auto& seed : UserScriptState::seedScripts()) shown.workspace().userScripts().remove(seed.id, false);
  auto confined =
      UserScriptRecord::fromSource("// @name Here\n// @match *://localhost/*\nrun();", "script.source.manual").value();
  auto elsewhere =
      UserScriptRecord::fromSource("// @name There\n// @match *://example.org/*\nrun();", "script.source.manual")
          .value();
  auto everywhere =
      UserScriptRecord::fromSource("// @name Everywhere\n// @match *://*/*\nrun();", "script.source.manual").value();
  // The three scripts differ only in reach: another host, this host alone, and any host. The
  // site's list below should show the last two.
  shown.workspace().userScripts().install(elsewhere, std::nullopt, false);
  shown.workspace().userScripts().install(confined, std::nullopt, false);
  shown.workspace().userScripts().install(everywhere, std::nullopt, false);

  // A scope with an empty domain names no site, so the call must open nothing, even though its
  // address is valid.
  shown.root->screens().userScripts().showSiteUserScripts(UserScriptScope{"", url(local("/page"))});
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::userScripts));
  // The domain is the host without the port, while the address keeps it.
  const UserScriptScope site{"localhost", url(local("/page"))};
  shown.root->screens().userScripts().showSiteUserScripts(site);
  ASSERT_NE(shown.manager(), nullptr);
  EXPECT_NE(shown.control("user-scripts-scope"), nullptr);
  EXPECT_NE(shown.control("user-script-row-" + confined.id), nullptr);
  EXPECT_EQ(shown.control("user-script-row-" + elsewhere.id), nullptr);

  EXPECT_NE(shown.control("user-script-row-" + everywhere.id), nullptr);

  // A script of this site alone follows its switch everywhere: no choice of the site's own.
  ASSERT_TRUE(shown.click("user-script-switch-" + confined.id));
  // The manager is open for one site, yet the choice that changes is the one for all sites,
  // because this script runs nowhere else.
  EXPECT_FALSE(shown.workspace().userScripts().selection(std::nullopt).enabledScriptIDs.contains(confined.id));
  EXPECT_EQ(shown.control("user-scripts-reset-domain"), nullptr);
  // Off here for a script of every site: the site differs, and the card offers to follow all sites again.
  ASSERT_TRUE(shown.click("user-script-switch-" + everywhere.id));
  EXPECT_FALSE(shown.workspace().userScripts().selection(site).enabledScriptIDs.contains(everywhere.id));
  // The two selections now disagree: off for localhost, on everywhere else. That difference is
  // what brings up the reset button.
  EXPECT_TRUE(shown.workspace().userScripts().selection(std::nullopt).enabledScriptIDs.contains(everywhere.id));
  ASSERT_TRUE(shown.click("user-scripts-reset-domain"));
  // Resetting removes the site's entry altogether. An empty set left behind would still be a
  // choice of its own, namely no scripts here.
  EXPECT_FALSE(shown.workspace().userScripts().state().domainEnabledScriptIDs.contains("localhost"));
  EXPECT_EQ(shown.control("user-scripts-reset-domain"), nullptr);

  // A site no script concerns: the empty state, no card.
  shown.workspace().userScripts().remove(everywhere.id, false);
  // The two scripts left match localhost and example.org, so neither applies to this host and the
  // list is empty.
  shown.root->screens().userScripts().showSiteUserScripts(
      UserScriptScope{"nothing.test", url("https://nothing.test/")});
  TALVO_WAIT_UNTIL(shown.control("user-scripts-empty") != nullptr);
  EXPECT_EQ(shown.control("user-scripts-scope"), nullptr);
  ASSERT_TRUE(shown.click("user-scripts-close"));
  // Closing also clears the scope, so the site does not carry over into the next time the manager
  // is opened.
  EXPECT_FALSE(shown.root->presentation().userScriptScope);
}
