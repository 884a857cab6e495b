/*
 * Opens the browser's panels and stand-alone cards in the light and the dark scheme and checks
 * that their texts have enough contrast and their icons exist. The first test loads a local page
 * in a full root view, then opens and closes the panels one at a time through the presentation
 * state. The second builds each card afresh in a window of its own. Both hand the window to the
 * same readability check. The scheme outlives a single window, so each test sets it before showing
 * anything and returns to light at the end.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "app/consent/TalvoPrivacyConsentView.h"
#include "downloads/views/TalvoDownloadConfirmationView.h"
#include "runtime/UserDefaults.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "search/settings/TalvoSearchSettingsView.h"
#include "support/LoopbackServer.h"
#include "support/PaintedFrame.h"
#include "web/auth/TalvoHTTPAuthenticationView.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/redirect/TalvoExternalRedirectPrompt.h"
#include "window/BrowserRootView.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

// The cards here are only looked at.
struct IgnoredAnswer : TalvoDownloadConfirmationOwner {
  // The object sits at file scope, so it outlives the cards that are given it.
  void answerConfirmation(bool) override {}
} ignoredAnswer;

using palvik::ColorScheme;
using testsupport::LoopbackResponse;

// Uses non-fatal checks, so one unreadable panel does not stop the ones after it; the given name
// tells which case failed.
void expectReadable(Gtk::Window& window, const std::string& what) {
  // Panels fade in over 150 ms from the frame that first lays them out (a busy
  // machine may draw that frame late); read them once they are fully shown.
  testsupport::waitForPaintedFrame(window);
  // Leaves 250 ms beyond the fade, since text read halfway through would be judged at reduced
  // opacity.
  testsupport::spinFor(std::chrono::milliseconds(400));
  // The first drawing after a theme switch may still be under way: draw once, then read.
  looktest::lowContrastTexts(window);
  testsupport::spinFor(std::chrono::milliseconds(100));
  // Only this second reading counts; the result of the first is dropped on purpose.
  const auto low = looktest::lowContrastTexts(window);
  EXPECT_TRUE(low.empty()) << what << ":\n" << looktest::describe(low);
  // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
  // the icons concerned.
  EXPECT_EQ(looktest::missingImages(window), std::vector<std::string>{}) << what;
}

// The queue and the signal are declared before the root view that is bound to them, so they are
// destroyed after it.
struct ShownRoot {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  Gtk::Window window;
  std::unique_ptr<BrowserRootView> root;

  ShownRoot() {
    // Must come before the root view is built, so that a session stored by an earlier test is no
    // longer there for it.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    window.set_default_size(1000, 760);
    // The identifier is attached before the root view is created and put in the window. The window
    // owns the copied string and frees it with g_free.
    g_object_set_data_full(G_OBJECT(window.gobj()), BrowserRootView::sceneIdentifierKey, g_strdup("look-scene"),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window.set_child(*root);
    window.present();
  }
  // Detaches the view first, then destroys it while the window, queue and signal are still alive.
  ~ShownRoot() {
    window.unset_child();
    root.reset();
  }
};

// The function turns the panel on or off in the state, while the panel value is used to look up
// what is shown. Both must name the same panel, or the waits in the test look for the wrong one.
struct PanelCase {
  const char* name;
  BrowserPanel panel;
  std::function<void(BrowserPresentationState&, bool)> flag;
};

} // namespace

// Every panel the window shows, and the toolbar under it, in both GTK theme
// variants: each text has at least the body-text contrast on what is drawn
// behind it.
TEST(PanelLook, WindowPanelsReadInBothSchemes) {
  // Set before the root view exists, so that views created later find this loader as the shared
  // one.
  SearchEngineIconLoader::setShared(SearchEngineIconLoader::offline());
  testsupport::LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>text</p>"));
  ShownRoot shown;
  // The address is entered only once the scene is restored, so that the restore and the page load
  // do not overlap.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/page"));
  shown.root->address().submitAddress();
  // The title comes from the HTML served above, so seeing it shows that this page has arrived. The
  // null check has to come first, as there may be no selected page yet.
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage() &&
                   shown.root->workspace().tabs().selectedPage()->title() == "Page");

  const std::vector<PanelCase> cases = {
      {"more menu", BrowserPanel::moreMenu, [](auto& s, bool on) { s.setShowing(BrowserPanel::moreMenu, on); }},
      {"page speed", BrowserPanel::acceleration,
       [](auto& s, bool on) { s.setShowing(BrowserPanel::acceleration, on); }},
      {"language", BrowserPanel::language, [](auto& s, bool on) { s.setShowing(BrowserPanel::language, on); }},
      {"scheme help", BrowserPanel::schemeHelp, [](auto& s, bool on) { s.setShowing(BrowserPanel::schemeHelp, on); }},
      {"feedback", BrowserPanel::feedback, [](auto& s, bool on) { s.setShowing(BrowserPanel::feedback, on); }},
      {"search settings", BrowserPanel::searchSettings,
       [](auto& s, bool on) { s.setShowing(BrowserPanel::searchSettings, on); }},
      {"tab overview", BrowserPanel::tabs, [](auto& s, bool on) { s.setShowing(BrowserPanel::tabs, on); }},
  };
  // Each scheme takes nine readings: the bare toolbar, seven panels and the form for adding an
  // engine, so 18 in all.
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    looktest::useScheme(scheme);
    expectReadable(shown.window, fmt::format("toolbar, {}", looktest::schemeName(scheme)));
    for (const auto& c : cases) {
      const std::string what = fmt::format("{}, {}", c.name, looktest::schemeName(scheme));
      shown.root->updatePresentation([&](BrowserPresentationState& state) { c.flag(state, true); });
      // The state change alone does not prove the panel is there; reading too early would check
      // only the toolbar and pass.
      TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(c.panel) != nullptr);
      expectReadable(shown.window, what);
      // The cast succeeds only for search settings. Its form is opened after the plain panel was
      // read, so both appearances are checked.
      if (auto* search = dynamic_cast<TalvoSearchSettingsView*>(shown.root->panels().shownPanel(c.panel))) {
        search->showAddForm();
        expectReadable(shown.window, what + ", add engine form");
      }
      shown.root->updatePresentation([&](BrowserPresentationState& state) { c.flag(state, false); });
      // The reading covers the whole window, so the old panel has to be gone before the next one
      // opens, or its texts would be reported under the wrong name.
      TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(c.panel) == nullptr);
    }
  }
  // Later tests in the same process would otherwise start in the dark scheme.
  looktest::useScheme(ColorScheme::light);
}

// The views built from values alone: the first-run consent, download confirmation, the redirect
// prompt in both forms, the context-menu card and the sign-in sheet.
TEST(PanelLook, CardsReadInBothSchemes) {
  // Holds functions rather than widgets, because each card is built once per scheme: seven entries
  // make 14 windows.
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<Gtk::Widget>()>>> views = {
      // Always light, whatever the desktop: its agree button must still read.
      {"privacy consent", [] { return std::make_unique<TalvoPrivacyConsentView>([] {}); }},
      {"download confirmation",
       [] {
         return std::make_unique<TalvoDownloadConfirmationView>(
             BrowserDownloadConfirmation{foundation::UUID(), "annual report.pdf", false}, ignoredAnswer);
       }},
      {"download again",
       [] {
         // Differs from the entry above only in the last flag, so both forms of the card are read.
         return std::make_unique<TalvoDownloadConfirmationView>(
             BrowserDownloadConfirmation{foundation::UUID(), "annual report.pdf", true}, ignoredAnswer);
       }},
      {"redirect bar",
       [] {
         return std::make_unique<TalvoExternalRedirectPrompt>(
             ExternalRedirectRequest{foundation::UUID::random(), "shop.example",
                                     foundation::URL::parse("weixin://dl/chat").value(), 1, false},
             12, [] {}, [] {}, [] {});
       }},
      {"redirect card",
       [] {
         // Same request as the bar except for the number after the address, 3 instead of 1, which
         // brings up the other form.
         return std::make_unique<TalvoExternalRedirectPrompt>(
             ExternalRedirectRequest{foundation::UUID::random(), "shop.example",
                                     foundation::URL::parse("weixin://dl/chat").value(), 3, false},
             12, [] {}, [] {}, [] {});
       }},
      {"context menu",
       [] {
         return std::make_unique<TalvoWebContextMenuView>(
             WebContextMenuPresentation{foundation::UUID::random(),
                                        {nembra::WebPageContextElement::Kind::link,
                                         foundation::URL::parse("https://a.example/p").value(), std::nullopt, "A link"},
                                        std::nullopt,
                                        std::nullopt},
             [](WebContextMenuAction) {}, [] {});
       }},
      {"sign-in sheet",
       [] {
         return std::make_unique<TalvoHTTPAuthenticationView>(
             nembra::WebHTTPAuthenticationRequest{foundation::UUID(), "intranet.example", "Staff"}, [] {},
             [](const std::string&, const std::string&) {});
       }},
  };
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    // Switched before the card is made, so colours chosen during construction follow the scheme
    // too.
    looktest::useScheme(scheme);
    for (const auto& [name, make] : views) {
      Gtk::Window window;
      window.set_default_size(900, 700);
      auto view = make();
      window.set_child(*view);
      window.present();
      // A card has no width until it is laid out, and eachShownText skips texts without a size, so
      // an earlier reading could pass without checking anything.
      testsupport::spinUntil([&] { return view->get_width() > 0; });
      expectReadable(window, fmt::format("{}, {}", name, looktest::schemeName(scheme)));
      // The card belongs to the unique pointer, which is destroyed before the window, so it is
      // taken out of the window first.
      window.unset_child();
    }
  }
  looktest::useScheme(ColorScheme::light);
}
