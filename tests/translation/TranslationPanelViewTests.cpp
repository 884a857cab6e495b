// The translation panel and the paragraph-translation panel over a real page:
// their rows, lists, closing ways and texts, acting through a controller that
// talks to loopback stand-ins of the translation services.
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "TranslationServiceFakes.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationController.h"
#include "translation/panels/TalvoParagraphTranslationLanguageView.h"
#include "translation/panels/TalvoTranslationView.h"
#include "translation/panels/TranslationPanelStyle.h"

using namespace pagetest;
using namespace std::chrono_literals;
using testsupport::namedWidget;
using translationtest::TranslationServiceFakes;

namespace {

// Two texts, a heading and a paragraph, so paragraph translation inserts exactly two elements.
constexpr const char* articlePage = "<!doctype html><title>Article</title><h1>Hello world</h1><p>Good morning</p>";

// The check mark column of a list row: the first label of its content.
std::string checkOf(Gtk::Widget& row) {
  // "<no check>" is kept apart from the empty text of an unmarked row, so a changed row layout
  // fails the tests instead of passing as unmarked.
  auto* content = row.get_first_child();
  auto* check = content ? dynamic_cast<Gtk::Label*>(content->get_first_child()) : nullptr;
  return check ? std::string(check->get_text()) : "<no check>";
}

// Tests build one panel at a time in panelWindow, press its buttons by widget name, and look at
// the controller, the stored defaults and the page for the effect. The dismiss callback merely
// counts, so a panel stays in place and usable after it has asked to be closed.
struct PanelTest : PageTest {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  TranslationServiceFakes fakes;
  std::unique_ptr<WebTranslationController> controller;
  std::unique_ptr<Gtk::Window> panelWindow;
  int dismissals = 0;

  void SetUp() override {
    PageTest::SetUp();
    defaults.setString(WebTranslationServices::webTranslateBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationController::languageKey, "de");
    // The controller is made after the settings are stored, because it reads them when it is
    // built.
    remakeController();
    server.handle("/article", LoopbackResponse::html(articlePage));
    ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  }
  void TearDown() override {
    // The panel was built with a reference to the controller, so it is taken out and its window
    // dropped before the controller is destroyed.
    if (panelWindow) panelWindow->unset_child();
    panelWindow.reset();
    controller.reset();
    PageTest::TearDown();
  }

  // A controller that reads the stored settings afresh.
  void remakeController() {
    WebTranslationController::Options options;
    options.http = TranslationServiceFakes::http();
    // Panels are given a reference to the controller that exists when they are built, so tests
    // call this before making a panel.
    controller = std::make_unique<WebTranslationController>(defaults, options);
  }
  // Puts a view into a fresh window in place of the previous one. The window owns the view
  // afterwards, and the returned reference holds only until the next call or the teardown.
  template <typename View>
  View& present(std::unique_ptr<View> view, int width = 900, int height = 700) {
    if (panelWindow) panelWindow->unset_child();
    panelWindow = std::make_unique<Gtk::Window>();
    panelWindow->set_default_size(width, height);
    // The reference is taken before release() empties the pointer; Gtk::manage then leaves the
    // view's lifetime to its parent.
    View& shownView = *view;
    panelWindow->set_child(*Gtk::manage(view.release()));
    panelWindow->present();
    // A widget has no width before its first layout, and presses at coordinates need one.
    testsupport::spinUntil([&] { return shownView.get_width() > 0; });
    return shownView;
  }
  TalvoTranslationView& translationPanel(WebTranslationScope scope) {
    // The panel works on the page loaded in SetUp and reports closing through the counter.
    return present(std::make_unique<TalvoTranslationView>(*controller, page->translation(), std::move(scope),
                                                          [this] { ++dismissals; }));
  }
  TalvoParagraphTranslationLanguageView& paragraphPanel() {
    return present(std::make_unique<TalvoParagraphTranslationLanguageView>(*controller, page->translation(),
                                                                           [this] { ++dismissals; }));
  }
  // Searches the current window, so after another present() the same name leads to the new panel's
  // button.
  Gtk::Button& button(const std::string& name) {
    auto* found = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*panelWindow, name.c_str()));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  std::string bodyText() { return shown->evaluate("return document.body.innerText;").value_or("").get<std::string>(); }
  bool pageShows(const std::string& text) { return bodyText().find(text) != std::string::npos; }
  // Needs a loaded page, which SetUp has made sure of.
  foundation::URL pageURL() { return *page->currentURL(); }
};

TEST(TranslationPanelSizes, CardsFollowTheOfferedSpace) {
  struct Height {
    int offered, languagePage;
  };
  // The heights follow from 32 less than offered, at most 460 and at least 1: 600 gives 460, 300
  // gives 268, 33 gives 1, and 10 would go negative but also gives 1.
  for (const Height& c : {Height{600, 460}, Height{300, 268}, Height{33, 1}, Height{10, 1}})
    EXPECT_EQ(translationLanguagePageHeight(c.offered), c.languagePage) << c.offered;
  struct Area {
    int width, height;
    PanelSize card;
  };
  // Each side loses 32 and is capped, at 520 wide and 600 high. So 540x700 becomes 508x600, with
  // only the height capped. Too small an area gives 0 here, not 1 as above.
  for (const Area& a :
       {Area{400, 300, {368, 268}}, Area{1200, 900, {520, 600}}, Area{540, 700, {508, 600}}, Area{20, 31, {0, 0}}})
    EXPECT_EQ(paragraphTranslationCardSize(a.width, a.height), a.card) << a.width << "x" << a.height;
}

TEST_F(PanelTest, TheSiteSwitchTranslatesThePageAndPutsItBack) {
  auto& panel = translationPanel(WebTranslationScope::domain(pageURL()));
  const std::string original = bodyText();
  EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
  // "de" is already stored, yet the row names no language as long as translation is off.
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.languageValue").get_text()),
            AppLanguage::localized("translation.none"));

  click(button("translation.enable"));
  // Site entries are keyed by host without the port. The fallback is the opposite of what is
  // expected, here and after switching off, so an entry without the flag fails the check.
  EXPECT_TRUE(controller->domainPreferences().at("127.0.0.1").isEnabled.value_or(false));
  EXPECT_FALSE(controller->isGloballyEnabled());
  // The text can show up before the run is over, so both are awaited before the row is read.
  TALVO_WAIT_UNTIL(pageShows("de:Hello world") && !controller->isLoading());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.languageValue").get_text()), "Deutsch");

  click(button("translation.enable"));
  TALVO_WAIT_UNTIL(bodyText() == original);
  // Switching off keeps the site's entry and sets its flag to false; at() would throw if the entry
  // had been removed.
  EXPECT_FALSE(controller->domainPreferences().at("127.0.0.1").isEnabled.value_or(true));
  EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
  EXPECT_EQ(dismissals, 0);
}

TEST_F(PanelTest, GlobalChoicesActAtOnceAndMarkTheirRows) {
  // A stored site entry gives the choice of an engine something to clear; the controller is remade
  // so that it knows the entry.
  defaults.setData(WebTranslationDomainPreferences::defaultsKey, R"({"example.org":{"isEnabled":true}})");
  remakeController();
  auto& panel = translationPanel(WebTranslationScope::global());

  // Off: no language row is marked, yet the list's header names the language and the engine list marks the engine.
  click(button("translation.language"));
  EXPECT_EQ(panel.panel(), TalvoTranslationView::Panel::languages);
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.languagesBackValue").get_text()), "Deutsch");
  // Empty means that the check label exists but holds no mark.
  EXPECT_EQ(checkOf(button("translation.language.de")), "");
  click(button("translation.back"));
  EXPECT_EQ(panel.panel(), TalvoTranslationView::Panel::settings);
  click(button("translation.engine"));
  EXPECT_EQ(checkOf(button("translation.engine.builtIn")), "✓");
  EXPECT_EQ(checkOf(button("translation.engine.google")), "");

  // An engine: all sites on with it, every site entry gone, the page translated.
  click(button("translation.engine.google"));
  // Choosing a row leads back to the settings without closing the panel.
  EXPECT_EQ(panel.panel(), TalvoTranslationView::Panel::settings);
  EXPECT_EQ(controller->engine(), WebTranslationEngine::google);
  EXPECT_TRUE(controller->isGloballyEnabled());
  EXPECT_TRUE(controller->domainPreferences().empty());
  EXPECT_EQ(defaults.stringValue(WebTranslationController::engineKey), "google");
  TALVO_WAIT_UNTIL(pageShows("de:Hello world") && !controller->isLoading());

  // A language: marked alone in its list; choosing it again still translates again.
  click(button("translation.language"));
  click(button("translation.language.ja"));
  EXPECT_EQ(controller->language().code, "ja");
  EXPECT_EQ(defaults.stringValue(WebTranslationController::languageKey), "ja");
  TALVO_WAIT_UNTIL(pageShows("ja:Hello world") && !controller->isLoading());
  click(button("translation.language"));
  // Going through the whole list shows that the mark has moved: "ja" carries it and "de" does not.
  for (const auto& language : WebTranslationLanguage::all())
    EXPECT_EQ(checkOf(button("translation.language." + language.code)), language.code == "ja" ? "✓" : "")
        << language.code;
  // The page already reads "ja:", so its text cannot tell a second run from the first; the request
  // count can.
  const auto requests = fakes.webTranslateRequests();
  click(button("translation.language.ja"));
  EXPECT_EQ(panel.panel(), TalvoTranslationView::Panel::settings);
  TALVO_WAIT_UNTIL(fakes.webTranslateRequests() > requests && !controller->isLoading());
  EXPECT_EQ(dismissals, 0);
}

TEST_F(PanelTest, TheSwitchGivesWayToASpinnerWhileARunWorksAndStillActs) {
  // Never answered: the run is surely still working when the row is used again.
  for (const char* path : {translationtest::webTranslatePath, translationtest::translationMemoryPath})
    fakes.server.handle(path, testsupport::LoopbackResponse::never());
  auto& panel = translationPanel(WebTranslationScope::page());
  click(button("translation.enable"));
  // Checked without waiting: the click itself must put the controller into its loading state.
  ASSERT_TRUE(controller->isLoading());
  // Spinner and switch share one place, so exactly one of them is visible at a time.
  EXPECT_TRUE(namedWidget<Gtk::Widget>(panel, "translation.busy").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.switch").get_visible());
  // The spinner's circle keeps its size; it does not take the row.
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Widget>(panel, "translation.busy").get_width() > 0);
  EXPECT_EQ(namedWidget<Gtk::Widget>(panel, "translation.busy").get_width(), 30);
  // The row still reaches the controller, which settles the page one way or the other.
  click(button("translation.enable"));
  // As the services never answer, it is the second click that ends the loading.
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.busy").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(panel, "translation.switch").get_visible());
  // Either outcome is allowed, so the switch is compared with the controller's state and not with
  // a fixed value.
  EXPECT_EQ(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"),
            controller->isTranslated());
}

TEST_F(PanelTest, APageThatNavigatesUnderThePanelReadsUntranslated) {
  auto& panel = translationPanel(WebTranslationScope::page());
  click(button("translation.enable"));
  TALVO_WAIT_UNTIL(pageShows("de:Hello world") && !controller->isLoading());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
  // The same address is loaded anew and the test does not tell the controller, so the panel has to
  // follow the page by itself.
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  TALVO_WAIT_UNTIL(!namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
  EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.busy").get_visible());
  // The page object outlives its documents, so the panel stays bound to it across the navigation.
  EXPECT_EQ(panel.page(), &page->translation());
  EXPECT_EQ(dismissals, 0);
}

TEST_F(PanelTest, AFailedRunShowsItsWrappedMessageUntilATapClearsIt) {
  // Both services have to fail; with one still answering, the run could succeed through it.
  for (const char* path : {translationtest::webTranslatePath, translationtest::translationMemoryPath})
    fakes.server.handle(path, LoopbackResponse::withStatus(500));
  auto& panel = translationPanel(WebTranslationScope::global());
  EXPECT_FALSE(namedWidget<Gtk::Label>(panel, "translation.error").get_visible());
  click(button("translation.enable"));
  // An explicit limit of 60 s, so a run that takes long to give up does not fail the test.
  TALVO_WAIT_UNTIL(controller->errorKey().has_value(), 60s);
  EXPECT_TRUE(namedWidget<Gtk::Label>(panel, "translation.error").get_visible());
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.error").get_text()),
            AppLanguage::localized(*controller->errorKey()));
  EXPECT_TRUE(namedWidget<Gtk::Label>(panel, "translation.error").get_wrap());
  // A press just inside the label's corner. The key and the label are checked right after it, so
  // clearing must happen within the press.
  pressAt(namedWidget<Gtk::Label>(panel, "translation.error"), 4, 4);
  EXPECT_FALSE(controller->errorKey().has_value());
  EXPECT_FALSE(namedWidget<Gtk::Label>(panel, "translation.error").get_visible());
}

TEST_F(PanelTest, UnreachableServicesAreSaidAndTheSwitchGoesOffAgain) {
  // Unlike the status 500 case, there is no answer at all here, which has a message of its own.
  const translationtest::RefusingAddress unreachable;
  defaults.setString(WebTranslationServices::webTranslateBaseKey, unreachable.base());
  defaults.setString(WebTranslationServices::translationMemoryBaseKey, unreachable.base());
  // The addresses were changed after SetUp built its controller, so a new one is needed to use
  // them.
  remakeController();
  const std::string original = bodyText();
  // Both scopes run on the same controller, so the second round also shows that a failed run does
  // not block the next one.
  for (const auto& scope : {WebTranslationScope::global(), WebTranslationScope::domain(pageURL())}) {
    auto& panel = translationPanel(scope);
    click(button("translation.enable"));
    // The switch goes on with the click, before the outcome is known; the checks after the wait
    // show it being taken back.
    EXPECT_TRUE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
    TALVO_WAIT_UNTIL(!controller->isLoading());
    EXPECT_TRUE(namedWidget<Gtk::Label>(panel, "translation.error").get_visible());
    EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.error").get_text()),
              AppLanguage::localized("translation.error.unreachable"));
    EXPECT_FALSE(namedWidget<Gtk::Widget>(panel, "translation.switch").has_css_class("talvo-tr-on"));
    EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.languageValue").get_text()),
              AppLanguage::localized("translation.none"));
    EXPECT_EQ(bodyText(), original);
  }
  // The setting itself has been taken back too, not just the look of the switch.
  EXPECT_FALSE(controller->isGloballyEnabled());
}

TEST_F(PanelTest, CloseEscapeAndTheBackdropDismissButTheCardDoesNot) {
  auto& panel = translationPanel(WebTranslationScope::global());
  const PanelSize card = panel.layer().panelSize();
  // The middle of the layer lies on the card, where a press must not dismiss.
  const double centreX = panel.layer().get_width() / 2.0, centreY = panel.layer().get_height() / 2.0;
  pressAt(panel.layer(), centreX, centreY);
  EXPECT_EQ(dismissals, 0);
  // Two pixels from the corner is outside the card, on the backdrop. This dismissal is awaited,
  // while those by Escape and the close button are counted at once.
  pressAt(panel.layer(), 2, 2);
  TALVO_WAIT_UNTIL(dismissals == 1);
  // With a list open, Escape still dismisses the whole panel and does not step back to the
  // settings.
  click(button("translation.engine"));
  EXPECT_TRUE(activateShortcut(panel, "Escape"));
  EXPECT_EQ(dismissals, 2);
  click(button("translation.close"));
  EXPECT_EQ(dismissals, 3);
  // Nothing was chosen, so nothing changed; the card keeps its width.
  EXPECT_FALSE(controller->isGloballyEnabled());
  // Only the width is compared, as the engine list was opened since the first measurement.
  EXPECT_EQ(panel.layer().panelSize().width, card.width);
}

TEST_F(PanelTest, TextsFollowTheAppLanguageAndLanguageNamesStayAsTheyAre) {
  // The app language is kept in the process-wide defaults, not in the fixture's own file, so the
  // test has to remove it again at its end.
  auto& standard = runtime::UserDefaults::standard();
  standard.setString(std::string(AppLanguage::storedTagKey), "en");
  auto& panel = translationPanel(WebTranslationScope::global());
  // This view is never put into a window; its texts must follow the language all the same.
  auto paragraph = std::make_unique<TalvoParagraphTranslationLanguageView>(*controller, page->translation(), [] {});
  // Changed after both views were built, so the labels that already exist have to update
  // themselves.
  standard.setString(std::string(AppLanguage::storedTagKey), "zh-Hans");
  EXPECT_EQ(std::string(panel.titleLabelForTesting().get_text()),
            AppLanguage::localizedIn("zh-Hans", "menu.translate"));
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(panel, "translation.engineValue").get_text()),
            AppLanguage::localizedIn("zh-Hans", "translation.engine.builtIn"));
  EXPECT_EQ(std::string(paragraph->titleLabelForTesting().get_text()),
            AppLanguage::localizedIn("zh-Hans", "translation.paragraphLanguage.title"));
  // A language is shown by its own name, so "Deutsch" must not turn into the Chinese word for it.
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(*paragraph, "paragraphTranslation.languageValue").get_text()),
            "Deutsch");
  standard.remove(std::string(AppLanguage::storedTagKey));
}

// Each row names the language as it names itself and, under that, in the app language.
TEST_F(PanelTest, LanguageRowsNameEachLanguageInTheAppLanguageToo) {
  auto& standard = runtime::UserDefaults::standard();
  auto secondName = [](Gtk::Widget& row) -> std::string {
    auto* content = row.get_first_child();
    auto* names = content && content->get_first_child() ? content->get_first_child()->get_next_sibling() : nullptr;
    auto* second = names && names->get_first_child() ? names->get_first_child()->get_next_sibling() : nullptr;
    auto* label = dynamic_cast<Gtk::Label*>(second);
    return label ? std::string(label->get_text()) : "<none>";
  };
  // Each case holds the app language, the code of the row, and the name expected in that app
  // language.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"en", "ja", "Japanese"},  {"en", "zh-CN", "Simplified Chinese"},
      {"en", "de", "German"},    {"zh-Hans", "ja", "日语"},
      {"zh-Hans", "en", "英语"}, {"fr", "de", "allemand"},
  };
  for (const auto& [tag, code, name] : cases) {
    SCOPED_TRACE(tag + " " + code);
    standard.setString(std::string(AppLanguage::storedTagKey), tag);
    // A new panel is built for each case, after the app language has been set.
    translationPanel(WebTranslationScope::global());
    EXPECT_EQ(secondName(button("translation.language." + code)), name);
    // The row and the language type must agree on the name.
    EXPECT_EQ(WebTranslationLanguage::named(code).nameIn(tag), name);
  }
  // Without this, later tests in the same process would run with the last case's app language.
  standard.remove(std::string(AppLanguage::storedTagKey));
}

TEST_F(PanelTest, ParagraphChoicesAreDroppedByEveryWayOfCancelling) {
  const auto storedLanguage = defaults.stringValue(WebTranslationController::languageKey);
  const auto style = controller->paragraphStyle();
  using Cancel = std::function<void(PanelTest&, TalvoParagraphTranslationLanguageView&)>;
  // The fixture is passed in because the buttons are looked up through it, while Escape and the
  // backdrop act on the view itself.
  const std::pair<const char*, Cancel> ways[] = {
      {"cancel", [](PanelTest& t, auto&) { click(t.button("paragraphTranslation.cancel")); }},
      {"close", [](PanelTest& t, auto&) { click(t.button("paragraphTranslation.close")); }},
      {"escape", [](PanelTest&, auto& view) { EXPECT_TRUE(activateShortcut(view, "Escape")); }},
      {"backdrop", [](PanelTest&, auto& view) { pressAt(view.layer(), 1, 1); }},
  };
  for (const auto& [name, cancel] : ways) {
    // A new panel starts from the controller's values, so the "fr" and "bold" picked in the
    // previous round must not show up here.
    auto& view = paragraphPanel();
    EXPECT_EQ(view.selectedLanguage(), controller->language()) << name;
    EXPECT_EQ(view.selectedStyle(), style) << name;
    click(button("paragraphTranslation.language"));
    click(button("paragraphTranslation.language.fr"));
    click(button("paragraphTranslation.style"));
    click(button("paragraphTranslation.style.bold"));
    // The pick is held by the view alone; the controller checks below show that it never got
    // there.
    EXPECT_EQ(view.selectedLanguage().code, "fr") << name;
    // The counter runs on through all four rounds, so each one checks for a single step up from
    // its own start.
    const int before = dismissals;
    cancel(*this, view);
    TALVO_WAIT_UNTIL(dismissals == before + 1);
    EXPECT_EQ(controller->language().code, "de") << name;
    EXPECT_EQ(controller->paragraphStyle(), style) << name;
    EXPECT_EQ(defaults.stringValue(WebTranslationController::languageKey), storedLanguage) << name;
    // The style key was never stored, and cancelling must not write it, not even with its old
    // value.
    EXPECT_FALSE(defaults.optionalString(WebTranslationController::paragraphStyleKey)) << name;
  }
  // Covers all four rounds: neither choosing nor cancelling sends anything to either service.
  EXPECT_EQ(fakes.webTranslateRequests() + fakes.translationMemoryRequests(), 0u);
}

TEST_F(PanelTest, ParagraphListsMarkTheSelectionAndBackKeepsIt) {
  auto& view = paragraphPanel();
  // The same button is followed through the panel: hidden while a list is open and visible again
  // in the settings.
  auto& translate = button("paragraphTranslation.translate");
  click(button("paragraphTranslation.language"));
  EXPECT_EQ(view.panel(), TalvoParagraphTranslationLanguageView::Panel::languages);
  EXPECT_FALSE(translate.get_visible());
  for (const auto& language : WebTranslationLanguage::all())
    EXPECT_EQ(checkOf(button("paragraphTranslation.language." + language.code)), language.code == "de" ? "✓" : "");
  click(button("paragraphTranslation.language.fr"));
  EXPECT_EQ(view.panel(), TalvoParagraphTranslationLanguageView::Panel::settings);
  EXPECT_TRUE(translate.get_visible());
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(view, "paragraphTranslation.languageValue").get_text()), "Français");
  // The marks are already moved although the list has not been opened again.
  EXPECT_EQ(checkOf(button("paragraphTranslation.language.fr")), "✓");
  EXPECT_EQ(checkOf(button("paragraphTranslation.language.de")), "");

  click(button("paragraphTranslation.style"));
  EXPECT_EQ(view.panel(), TalvoParagraphTranslationLanguageView::Panel::styles);
  EXPECT_EQ(std::string(view.titleLabelForTesting().get_text()), AppLanguage::localized("translation.paragraphStyle"));
  // Leaving the style list without a pick keeps the style as it was, as well as the language
  // chosen before.
  click(view.backButton());
  EXPECT_EQ(view.panel(), TalvoParagraphTranslationLanguageView::Panel::settings);
  EXPECT_EQ(view.selectedLanguage().code, "fr");
  EXPECT_EQ(view.selectedStyle(), controller->paragraphStyle());
  EXPECT_EQ(dismissals, 0);
}

TEST_F(PanelTest, ParagraphTranslateWritesBothChoicesRunsAndCloses) {
  auto& view = paragraphPanel();
  click(button("paragraphTranslation.language"));
  click(button("paragraphTranslation.language.fr"));
  click(button("paragraphTranslation.style"));
  click(button("paragraphTranslation.style.gray"));
  // The row shows the new style at once, before anything is written to the controller.
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(view, "paragraphTranslation.styleValue").get_text()),
            AppLanguage::localized("translation.paragraphStyle.gray"));
  click(button("paragraphTranslation.translate"));
  // The panel closes within the click and does not wait for the run, whose end is awaited further
  // down.
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(controller->language().code, "fr");
  EXPECT_EQ(controller->paragraphStyle(), nembra::WebParagraphTranslationStyle::gray);
  EXPECT_EQ(defaults.stringValue(WebTranslationController::paragraphStyleKey), "gray");
  // The second condition keeps the wait from ending on a controller that is idle without having
  // translated anything.
  TALVO_WAIT_UNTIL(!controller->isLoading() && controller->isTranslated());
  auto inserted = shown->evaluate(
      "return [...document.querySelectorAll('[data-talvo-translation]')].map(e => [e.textContent, e.lang]);");
  ASSERT_TRUE(inserted);
  // The explicit array() is needed: a plain list of two-element arrays that each start with a
  // string would be read by nlohmann::json as an object.
  EXPECT_EQ(*inserted, nlohmann::json::array({{"fr:Hello world", "fr"}, {"fr:Good morning", "fr"}}));

  // Unchanged choices are still written before the run.
  defaults.remove(WebTranslationController::languageKey);
  // Only the stored values are removed; the controller still holds "fr" and gray, and the new
  // panel starts from those.
  defaults.remove(WebTranslationController::paragraphStyleKey);
  paragraphPanel();
  click(button("paragraphTranslation.translate"));
  // Checked right after the click, so both values must be written before the run has finished.
  EXPECT_EQ(defaults.stringValue(WebTranslationController::languageKey), "fr");
  EXPECT_EQ(defaults.stringValue(WebTranslationController::paragraphStyleKey), "gray");
}

} // namespace
