// Every sheet and panel of the window in both colour schemes: each text reads
// on what is drawn behind it, and no sheet lets the page show through (what
// lies behind its texts stays the same when the page under it changes
// colour). The private window's home page reads in both schemes too.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "runtime/UserDefaults.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "support/LoopbackServer.h"
#include "support/PaintedFrame.h"
#include "support/ShownRootView.h"
#include "userscripts/views/TalvoScriptsView.h"
#include "web/scanner/TalvoQRScannerView.h"
#include "window/BrowserRootView.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

using palvik::ColorScheme;
using testsupport::LoopbackResponse;

// The two page colours lie far apart in red and green (224 and 33 against 0 and 255), the two
// channels paintPage() compares, so one can't be taken for the other.
constexpr const char* pageColor = "#e0218a";
constexpr const char* otherPageColor = "#00ff00";

// One sheet to read: the panel that tells whether it is up, and a function that turns it on or off
// in the presentation state. The name is also the key under which the first pass keeps its
// backgrounds, so it must be unique in the list.
struct SheetCase {
  const char* name;
  BrowserPanel panel;
  std::function<void(BrowserPresentationState&, bool)> flag;
  // A screen inside the sheet to read instead of its first one.
  std::function<void(Gtk::Widget&)> open = {};
};

void settle(Gtk::Window& window) {
  // Panels fade in over 150 ms from the frame that first lays them out; read them once they are fully shown.
  testsupport::waitForPaintedFrame(window);
  testsupport::spinFor(std::chrono::milliseconds(400));
  // The first drawing after a change may still be under way: draw once, then read.
  looktest::lowContrastTexts(window);
  testsupport::spinFor(std::chrono::milliseconds(100));
}

// The browser window with its root view, driven through the presentation state as the program's
// own panels are. show() and hide() wait for the panel to come and go, and paintPage() changes
// what lies behind it.
struct LookWindow : testsupport::ShownRootView {
  LookWindow() : ShownRootView("sheet-look", {1000, 760}) {}

  // Null while the panel is not up; show() and hide() both wait on this.
  Gtk::Widget* shown(const SheetCase& c) { return root->panels().shownPanel(c.panel); }

  Gtk::Widget& show(const SheetCase& c) {
    root->updatePresentation([&](BrowserPresentationState& state) { c.flag(state, true); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return shown(c) != nullptr; })) << c.name << " did not show";
    // The inner screen is opened before settling, so that the wait covers its drawing as well as
    // the sheet's.
    if (shown(c) && c.open) c.open(*shown(c));
    settle(*window);
    return *shown(c);
  }

  void hide(const SheetCase& c) {
    root->updatePresentation([&](BrowserPresentationState& state) { c.flag(state, false); });
    // Several cases share one panel: bookmarks, history and downloads are all the collection
    // panel. If the old one were still up, the next show() would find its panel at once and read
    // the wrong sheet.
    TALVO_WAIT_UNTIL(shown(c) == nullptr);
  }

  // Recolours the loaded page in place, on both the root element and the body, so that no strip
  // keeps the old colour. It waits twice: for the script to return, and then for the new colour to
  // be drawn in the window, since the first does not mean the second.
  void paintPage(const std::string& color) {
    bool done = false;
    workspace().tabs().selectedPage()->scripts().evaluateScript(
        fmt::format("document.documentElement.style.background = '{0}'; document.body.style.background = '{0}'; "
                    "return true;",
                    color),
        nlohmann::json::object(), [&](std::optional<nlohmann::json>) { done = true; });
    TALVO_WAIT_UNTIL(done);
    auto* view = Glib::wrap(GTK_WIDGET(workspace().tabs().selectedPage()->webView()));
    const auto wanted = Gdk::RGBA(color);
    // Reads the drawn colour again until red and green are within 0.02 of the wanted values, about
    // 5 steps of 255. An empty reading counts as not yet drawn.
    TALVO_WAIT_UNTIL([&] {
      const auto drawn = looktest::backgroundOf(*window, *view);
      return drawn && std::abs(drawn->get_red() - wanted.get_red()) < 0.02 &&
             std::abs(drawn->get_green() - wanted.get_green()) < 0.02;
    }());
  }
};

// Searches depth first, the widget itself before its children, and returns the first match in tree
// order, or null. A prefix is enough because the callers look for names that end in something they
// don't know.
Gtk::Widget* firstNamed(Gtk::Widget& root, const std::string& prefix) {
  if (root.get_name().raw().starts_with(prefix)) return &root;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* found = firstNamed(*child, prefix)) return found;
  }
  return nullptr;
}

// The sheets to read, with three helpers that build their functions. A sheet with several screens
// is listed once for each screen, with the same panel and a different open function.
std::vector<SheetCase> sheetCases() {
  using S = BrowserPresentationState;
  // The panel is captured by value, as the returned function is called long after this one has
  // ended.
  auto flag = [](BrowserPanel panel) { return [panel](S& state, bool on) { state.setShowing(panel, on); }; };
  auto collection = [](BrowserCollectionPresentation shown) {
    // Turning on picks which collection to show; turning off hides the shared panel whichever
    // collection it holds.
    return [shown](S& state, bool on) { on ? state.showCollection(shown) : state.hide(BrowserPanel::collection); };
  };
  auto scripts = [](std::function<void(TalvoScriptsSheet&)> go) {
    return [go](Gtk::Widget& panel) {
      auto* view = dynamic_cast<TalvoScriptsView*>(&panel);
      // ASSERT leaves only this function: the failure is recorded, and the caller goes on to
      // settle and read the sheet.
      ASSERT_NE(view, nullptr);
      go(view->sheet());
    };
  };
  return {
      {"tab overview", BrowserPanel::tabs, flag(BrowserPanel::tabs)},
      {"bookmarks", BrowserPanel::collection, collection(BrowserCollectionPresentation::bookmarks())},
      {"history", BrowserPanel::collection, collection(BrowserCollectionPresentation::history(std::nullopt))},
      {"downloads", BrowserPanel::collection, collection(BrowserCollectionPresentation::downloads())},
      {"more menu", BrowserPanel::moreMenu, flag(BrowserPanel::moreMenu)},
      {"feedback", BrowserPanel::feedback, flag(BrowserPanel::feedback)},
      {"page regions", BrowserPanel::touchPagingSettings, flag(BrowserPanel::touchPagingSettings)},
      {"home settings", BrowserPanel::homeSettings, flag(BrowserPanel::homeSettings)},
      {"content blocking", BrowserPanel::adBlock, flag(BrowserPanel::adBlock)},
      {"user scripts", BrowserPanel::userScripts, flag(BrowserPanel::userScripts)},
      {"user scripts, add", BrowserPanel::userScripts, flag(BrowserPanel::userScripts),
       scripts([](TalvoScriptsSheet& sheet) { sheet.showAddMethod(); })},
      {"user scripts, script info", BrowserPanel::userScripts, flag(BrowserPanel::userScripts),
       [](Gtk::Widget& panel) {
         // The first script's row opens its information.
         auto* info = firstNamed(panel, "user-script-info-");
         ASSERT_NE(info, nullptr);
         // Emits the button's own signal, so the row's handler runs as it would for a click, with
         // no pointer events needed.
         g_signal_emit_by_name(info->gobj(), "clicked");
       }},
      {"user scripts, editor", BrowserPanel::userScripts, flag(BrowserPanel::userScripts),
       scripts([](TalvoScriptsSheet& sheet) { sheet.startNewScript(); })},
      {"saved pages", BrowserPanel::savedPages, flag(BrowserPanel::savedPages)},
      {"scheme help", BrowserPanel::schemeHelp, flag(BrowserPanel::schemeHelp)},
      {"user agent", BrowserPanel::userAgent, flag(BrowserPanel::userAgent)},
      {"orientation", BrowserPanel::orientation, flag(BrowserPanel::orientation)},
      {"page speed", BrowserPanel::acceleration, flag(BrowserPanel::acceleration)},
      {"language", BrowserPanel::language, flag(BrowserPanel::language)},
      {"site controls", BrowserPanel::siteControls, flag(BrowserPanel::siteControls)},
      {"web fonts", BrowserPanel::webFontSettings, flag(BrowserPanel::webFontSettings)},
      {"bold weight", BrowserPanel::webBoldWeight, flag(BrowserPanel::webBoldWeight)},
      {"translation", BrowserPanel::translation, flag(BrowserPanel::translation)},
      {"paragraph language", BrowserPanel::paragraphTranslationLanguage,
       flag(BrowserPanel::paragraphTranslationLanguage)},
      {"read aloud", BrowserPanel::webReadAloud, flag(BrowserPanel::webReadAloud)},
      {"AI tasks", BrowserPanel::taskMenu, flag(BrowserPanel::taskMenu)},
      {"custom AI task", BrowserPanel::customTask, flag(BrowserPanel::customTask)},
      {"screenshot choices", BrowserPanel::screenshotChoices, flag(BrowserPanel::screenshotChoices)},
      {"QR scanner", BrowserPanel::scanner, flag(BrowserPanel::scanner)},
      {"QR scanner, a found code", BrowserPanel::scanner, flag(BrowserPanel::scanner),
       [](Gtk::Widget& panel) {
         auto* scanner = dynamic_cast<TalvoQRScannerView*>(&panel);
         ASSERT_NE(scanner, nullptr);
         // Hands the scanner a result directly, so its result screen can be read without a camera.
         // The address is long, to take in text that has to wrap.
         scanner->showResult("https://www.example.org/a/long/address/that/wraps?with=a&query=1");
       }},
      {"clear data", BrowserPanel::clearData, flag(BrowserPanel::clearData)},
      {"book import", BrowserPanel::readerImportSheet, flag(BrowserPanel::readerImportSheet)},
      {"toolbar editor", BrowserPanel::toolbarConfiguration, flag(BrowserPanel::toolbarConfiguration)},
      {"search settings", BrowserPanel::searchSettings, flag(BrowserPanel::searchSettings)},
  };
}

struct SheetLook : ::testing::Test {
  // Runs before the test body builds its window, so the window starts with the offline icon loader
  // and with no stored session from an earlier run to restore.
  void SetUp() override {
    SearchEngineIconLoader::setShared(SearchEngineIconLoader::offline());
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  }
  void TearDown() override { looktest::useScheme(ColorScheme::light); }
};

} // namespace

// Works in two passes for each scheme. The first reads the texts of each sheet over one page
// colour and keeps their backgrounds; the second shows the same sheets over another colour and
// compares. A background that moved with the page gives away a sheet that lets it through.
TEST_F(SheetLook, EverySheetReadsAndHidesThePageInBothSchemes) {
  testsupport::LoopbackServer server;
  server.handle("/page",
                LoopbackResponse::html(fmt::format(
                    "<title>Page</title><body style='background:{}'><p>text under the sheets</p>", pageColor)));
  LookWindow shown;
  // The address is entered only after the session restore is over, so the two do not compete for
  // the selected tab.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->address().setAddressText(server.url("/page"));
  shown.root->address().submitAddress();
  // There may be no selected page at first, so that is checked before its title. The title shows
  // that the served page has arrived, which paintPage() needs for its script.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Page");

  const auto cases = sheetCases();
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    looktest::useScheme(scheme);
    // Needed in both rounds: the light round leaves the page in the other colour, and the dark
    // round has to start from this one again.
    shown.paintPage(pageColor);
    // Declared inside the scheme loop, so backgrounds read in the light scheme are never compared
    // with those of the dark one.
    std::map<std::string, std::vector<looktest::TextBackground>> first;
    for (const auto& c : cases) {
      const std::string what = fmt::format("{}, {}", c.name, looktest::schemeName(scheme));
      shown.show(c);
      const auto low = looktest::lowContrastTexts(*shown.window);
      EXPECT_TRUE(low.empty()) << what << ":\n" << looktest::describe(low);
      EXPECT_EQ(looktest::missingImages(*shown.window), std::vector<std::string>{}) << what;
      first[c.name] = looktest::textBackgrounds(*shown.window);
      shown.hide(c);
    }
    // Done while all sheets are hidden, because paintPage() waits until it can see the new colour
    // in the window.
    shown.paintPage(otherPageColor);
    for (const auto& c : cases) {
      shown.show(c);
      // Gets both readings and both page colours, and lists the texts whose background let the
      // page through. Comparing with an empty list makes a failure print them.
      EXPECT_EQ(looktest::pageShowsThrough(first[c.name], looktest::textBackgrounds(*shown.window),
                                           Gdk::RGBA(pageColor), Gdk::RGBA(otherPageColor)),
                std::vector<std::string>{})
          << c.name << ", " << looktest::schemeName(scheme) << ": the page shows through";
      shown.hide(c);
    }
  }
}

TEST_F(SheetLook, ThePrivateHomePageReadsInBothSchemes) {
  LookWindow shown;
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Comes after the restore, so that the private tab is not replaced by a restored one. The checks
  // below make sure a private tab is selected; otherwise the ordinary home page might be read in
  // its place.
  shown.root->tabs().togglePrivateBrowsing();
  ASSERT_TRUE(shown.workspace().tabs().selectedTab());
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->privacy, ostrel::TabPrivacy::privateBrowsing);
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    looktest::useScheme(scheme);
    // useScheme() waits for the scheme to change, not for the window to be painted in it; this
    // waits for the painting.
    settle(*shown.window);
    const auto low = looktest::lowContrastTexts(*shown.window);
    EXPECT_TRUE(low.empty()) << "private home page, " << looktest::schemeName(scheme) << ":\n"
                             << looktest::describe(low);
  }
}
