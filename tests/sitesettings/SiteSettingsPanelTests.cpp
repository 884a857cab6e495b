// The site controls, user-agent, web font and boldness panels through their
// real widgets: what each control reports, what is disabled, and the sizes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "../panels/PanelTaps.h"
#include "language/AppLanguage.h"
#include "sitesettings/panels/TalvoFontBoldnessView.h"
#include "sitesettings/panels/TalvoSiteControlsView.h"
#include "sitesettings/panels/TalvoUserAgentView.h"
#include "sitesettings/panels/TalvoWebFontView.h"
#include "support/FindWidget.h"

namespace {

using Log = std::vector<std::string>;
using testsupport::namedButton;
using testsupport::namedWidget;

foundation::URL url(const char* text) { return *foundation::URL::parse(text); }

// Finds a button by its widget name. The cast also gives null for a widget of another type, so the
// expectation fails both for a missing name and for a name now used by something else.
Gtk::Button& button(Gtk::Widget& root, const char* name) {
  auto* found = dynamic_cast<Gtk::Button*>(testsupport::findWidget(root, name));
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

Gtk::Label& label(Gtk::Widget& root, const char* name) {
  auto* found = dynamic_cast<Gtk::Label*>(testsupport::findWidget(root, name));
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// Logs each action by name; translation, AI and reading aloud are not offered: screens
// this window may not have.
class LoggingOwner : public TalvoSiteControlsOwner {
public:
  // Keeps a reference to the caller's log, so the log has to outlive this owner and the view that
  // holds it.
  explicit LoggingOwner(Log& log) : log(log) {}
  // The name map doubles as the list of offered actions. Adding an action there enables its
  // control and gives it a log entry at the same time.
  bool offers(SiteControlsAction action) const override { return names.contains(action); }
  // at() throws for an action that is not in the map, so a view that runs something it was told is
  // not offered does not pass unnoticed.
  void run(SiteControlsAction action) override { log.push_back(names.at(action)); }

private:
  using A = SiteControlsAction;
  Log& log;
  const std::map<SiteControlsAction, std::string> names{
      {A::showUserAgent, "userAgent"}, {A::showUserScripts, "scripts"}, {A::showAcceleration, "acceleration"},
      {A::showAdBlock, "adBlock"},     {A::decreaseFont, "decrease"},   {A::increaseFont, "increase"},
      {A::clearData, "clearData"},     {A::addBookmark, "bookmark"},    {A::findPage, "find"},
      {A::addHome, "addHome"},         {A::reload, "reload"},           {A::dismiss, "dismiss"},
  };
};

std::shared_ptr<TalvoSiteControlsOwner> loggingActions(Log& log) { return std::make_shared<LoggingOwner>(log); }

// Works through one view with one log. The log is cleared before each group of steps, so a
// comparison with a single entry also proves that nothing else ran.
TEST(SiteControlsView, ControlsReportTheirTapsAndMissingScreensAreDisabled) {
  Log log;
  TalvoSiteControlsView view({.url = url("https://news.example.co.uk:8443/a")}, loggingActions(log));
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, view, view.layer(), 800, 700));
  // The title is the host alone: the scheme, the port 8443 and the path are left out.
  EXPECT_EQ(label(view, "siteControls.host").get_text(), "news.example.co.uk");
  for (const char* name : {"siteControls.translate", "siteControls.ai", "siteControls.readAloud"})
    EXPECT_FALSE(button(view, name).get_sensitive()) << name;
  const std::pair<const char*, const char*> taps[] = {
      {"siteControls.userAgent", "userAgent"},   {"siteControls.scripts", "scripts"},
      {"siteControls.adBlock", "adBlock"},       {"siteControls.acceleration", "acceleration"},
      {"siteControls.clearData", "clearData"},   {"siteControls.addBookmark", "bookmark"},
      {"siteControls.findPage", "find"},         {"siteControls.addHome", "addHome"},
      {"siteControls.reload", "reload"},         {"siteControls.close", "dismiss"},
      {"siteControls.increaseFont", "increase"},
  };
  // Each button must produce exactly one entry, so a tap that also closed the panel or ran a
  // second action would fail here.
  for (const auto& [name, expected] : taps) {
    log.clear();
    click(button(view, name));
    EXPECT_EQ(log, Log{expected}) << name;
  }
  // Sharing opens the share sheet itself: no handler runs.
  log.clear();
  EXPECT_TRUE(button(view, "siteControls.share").get_sensitive());
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  EXPECT_EQ(log, Log{"dismiss"});
  // A press beside the panel closes it; one on the panel does nothing.
  log.clear();
  // For a window of 800 by 700 the panel is at most 640 by 640, so (5, 5) lies beside it and (400,
  // 350), the middle of the window, lies on it. One dismiss for both presses shows that the second
  // did nothing.
  pressAt(view.layer(), 5, 5);
  pressAt(view.layer(), 400, 350);
  EXPECT_EQ(log, Log{"dismiss"});
}

// The limits are the same 50 and 300 as for a typed scale. At each end one button is disabled
// while the other has to stay usable, or the size could not be moved back.
TEST(SiteControlsView, TheTextSizeStopsAtItsLimitsAndTilesShowTheirState) {
  Log log;
  TalvoSiteControlsView view({.url = url("file:///home/me/page.html"), .fontScale = 50}, loggingActions(log));
  // A file address has no host, so the whole address is shown instead.
  EXPECT_EQ(label(view, "siteControls.host").get_text(), "file:///home/me/page.html");
  EXPECT_EQ(label(view, "siteControls.fontScale").get_text(), "50%");
  EXPECT_FALSE(button(view, "siteControls.decreaseFont").get_sensitive());
  EXPECT_TRUE(button(view, "siteControls.increaseFont").get_sensitive());
  view.update({.url = url("https://a.example/"), .fontScale = 300});
  EXPECT_EQ(label(view, "siteControls.host").get_text(), "a.example");
  EXPECT_TRUE(button(view, "siteControls.decreaseFont").get_sensitive());
  EXPECT_FALSE(button(view, "siteControls.increaseFont").get_sensitive());

  // Reads the highlight from the widgets themselves. It answers false unless the tile holds
  // exactly two labels, so a changed tile layout shows up in the cases that expect true.
  auto valueHighlighted = [&](const char* tile) {
    auto& root = button(view, tile);
    // The value is the tile's second label.
    std::vector<Gtk::Label*> labels;
    // A std::function is used because the lambda has to call itself. It visits a widget before its
    // children and siblings in order, so labels are collected in the order they stand in the tile
    // and the value is labels[1].
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (auto* l = dynamic_cast<Gtk::Label*>(&widget)) labels.push_back(l);
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(root);
    return labels.size() == 2 && labels[1]->has_css_class("talvo-site-highlight");
  };
  struct Case {
    TalvoSiteControlsValues values;
    bool scripts, adBlock, acceleration, userAgent;
  };
  const auto base = TalvoSiteControlsValues{.url = url("https://a.example/")};
  // Copies the base values and changes one field, so each case differs from the base in a single
  // respect and a wrong highlight can be traced to that field.
  auto with = [&](auto change) {
    auto v = base;
    change(v);
    return v;
  };
  // Acceleration is marked on both sides of normal, at 95 and at 105. For the user agent the mode
  // alone marks nothing; what counts is whether the site differs from the global choice.
  const Case cases[] = {
      {base, false, false, false, false},
      {with([](auto& v) { v.isUserScriptsEnabled = true; }), true, false, false, false},
      // Off but the site's own selection: still marked.
      {with([](auto& v) { v.userScriptsDifferFromGlobal = true; }), true, false, false, false},
      {with([](auto& v) { v.isAdBlockEnabled = true; }), false, true, false, false},
      {with([](auto& v) { v.accelerationPercent = 95; }), false, false, true, false},
      {with([](auto& v) { v.accelerationPercent = 105; }), false, false, true, false},
      {with([](auto& v) { v.userAgentMode = UserAgentMode::custom; }), false, false, false, false},
      {with([](auto& v) { v.userAgentDiffersFromGlobal = true; }), false, false, false, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // One view is updated through all the cases, so a highlight left by the case before would fail
    // the next one.
    view.update(cases[i].values);
    EXPECT_EQ(valueHighlighted("siteControls.scripts"), cases[i].scripts);
    EXPECT_EQ(valueHighlighted("siteControls.adBlock"), cases[i].adBlock);
    EXPECT_EQ(valueHighlighted("siteControls.acceleration"), cases[i].acceleration);
    EXPECT_EQ(valueHighlighted("siteControls.userAgent"), cases[i].userAgent);
  }
}

// Each card takes the space less a fixed margin, up to a maximum. For the site controls 400 - 32 =
// 368 and 600 - 32 = 568, with 640 as the cap; the web font card takes off 36, so 400 gives 364.
// When the margin exceeds the space, the width stops at 0: 30 - 32 would be -2. The site controls
// height stops at 1 instead.
TEST(SiteSettingsPanelSizes, CardsFollowTheSpaceAndNeverGoNegative) {
  EXPECT_EQ(siteControlsPanelSize(1200, 900), (PanelSize{640, 640}));
  EXPECT_EQ(siteControlsPanelSize(400, 600), (PanelSize{368, 568}));
  EXPECT_EQ(siteControlsPanelSize(20, 20), (PanelSize{0, 1}));
  EXPECT_EQ(userAgentCardSize(400, 300), (PanelSize{368, 268}));
  EXPECT_EQ(userAgentCardSize(1200, 900), (PanelSize{600, 580}));
  EXPECT_EQ(userAgentCardSize(20, 300).width, 0);
  EXPECT_EQ(webFontCardSize(400, 500), (PanelSize{364, 464}));
  EXPECT_EQ(webFontCardSize(2000, 2000), (PanelSize{420, 580}));
  EXPECT_EQ(webFontCardSize(30, 500).width, 0);
  EXPECT_EQ(fontBoldnessCardSize(400, 500), (PanelSize{368, 300}));
  EXPECT_EQ(fontBoldnessCardSize(1200, 900), (PanelSize{480, 300}));
  EXPECT_EQ(fontBoldnessCardSize(30, 30), (PanelSize{0, 0}));
}

// One call of the save handler. The defaulted equality lets whole calls be compared in
// expectations.
struct SavedAgent {
  UserAgentMode mode;
  std::string text;
  bool operator==(const SavedAgent&) const = default;
};

// Follows one view from an unusable custom text to a saved one, then through the phone mode and
// back. The steps share the view's state, so the text typed early on is what the later saves
// carry.
TEST(UserAgentView, SaveNeedsAUsableChoiceAndPassesTheTrimmedText) {
  std::vector<SavedAgent> saved;
  int dismissed = 0;
  const UserAgentScope scope{"example.com", url("https://www.example.com/path"), {UserAgentMode::desktop, "", false}};
  TalvoUserAgentView view(
      UserAgentMode::custom, " \n ", scope,
      [&](UserAgentMode mode, std::string text) {
        saved.push_back({mode, text});
      },
      [&] { ++dismissed; });
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, view, view.layer(), 800, 700));
  EXPECT_NE(testsupport::findWidget(view, "userAgent.site"), nullptr);
  EXPECT_TRUE(view.editor().get_visible());
  EXPECT_FALSE(namedButton(view, "userAgent.save").get_sensitive());
  // The shortcut still reports the key as handled, but as the text is white space alone there is
  // nothing to save.
  EXPECT_TRUE(activateShortcut(view, "Return"));
  EXPECT_TRUE(saved.empty());

  view.editor().get_buffer()->set_text("  Agent/2 (X11)\n");
  EXPECT_TRUE(namedButton(view, "userAgent.save").get_sensitive());
  // Return inside the editor is a line break, not Save.
  view.editor().grab_focus();
  // Focus may arrive later, through the main loop. Return means a line break only while the editor
  // has it, so pressing the key before that would test the Save shortcut instead.
  ASSERT_TRUE(testsupport::spinUntil([&] { return view.editor().has_focus(); }));
  activateShortcut(view, "Return");
  EXPECT_TRUE(saved.empty());
  click(namedButton(view, "userAgent.save"));
  // The handler receives the trimmed text: the two leading spaces and the line break typed above
  // are gone, the inner space stays.
  EXPECT_EQ(saved, (std::vector<SavedAgent>{{UserAgentMode::custom, "Agent/2 (X11)"}}));

  // Phone: the shown text is the phone identity, and the typed text still goes along.
  click(view.modeButton(UserAgentMode::phone));
  // It is the editor's parent that is hidden, so the visibility of the editor itself would not
  // tell the difference.
  EXPECT_FALSE(view.editor().get_parent()->get_visible());
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "userAgent.value").get_text(), nembra::defaultUserAgent);
  click(namedButton(view, "userAgent.save"));
  EXPECT_EQ(saved.back(), (SavedAgent{UserAgentMode::phone, "Agent/2 (X11)"}));
  // Back to custom, the text is as it was.
  click(view.modeButton(UserAgentMode::custom));
  // Trimming applies to what is handed to the save handler. The editor's own text keeps its spaces
  // and line break, even after two saves and a change of mode.
  EXPECT_EQ(view.customValue(), "  Agent/2 (X11)\n");
  // The view does not close itself after a save: two saves have not called the dismiss handler.
  // Escape and Cancel then call it once each, which makes two.
  EXPECT_EQ(dismissed, 0);
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  click(button(view, "userAgent.cancel"));
  EXPECT_EQ(dismissed, 2);
}

// Desktop mode needs no typed text, so Save is enabled although the custom text is empty.
TEST(UserAgentView, WithoutAScopeThereIsNoSiteCard) {
  TalvoUserAgentView view(
      UserAgentMode::desktop, "", std::nullopt, [](UserAgentMode, std::string) {}, [] {});
  EXPECT_EQ(testsupport::findWidget(view, "userAgent.site"), nullptr);
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "userAgent.value").get_text(), UserAgentSettings::desktopUserAgent);
  EXPECT_TRUE(namedButton(view, "userAgent.save").get_sensitive());
}

// Records the three callbacks of the font view apart from each other, so a test can tell saving
// from closing and from asking for the file picker.
struct FontLog {
  std::vector<std::pair<int, WebFontFamilyChoice>> saved;
  int chooser = 0;
  int dismissed = 0;
};

// Builds the view with callbacks that hold the log by reference, so the log has to be declared
// before the view in each test and thereby outlives it.
std::unique_ptr<TalvoWebFontView> fontView(FontLog& log, std::optional<std::string> name, int scale,
                                           WebFontFamilyChoice family) {
  return std::make_unique<TalvoWebFontView>([&log](int s, WebFontFamilyChoice f) { log.saved.emplace_back(s, f); },
                                            [&log] { ++log.chooser; }, [&log] { ++log.dismissed; }, name, scale,
                                            family);
}

// One long walk through the view, in which each step starts from the scale and family left by the
// one before. The count of dismissals is what separates the choices that close the view from those
// that keep it open.
TEST(WebFontView, PresetsAndFamiliesSaveAndCloseTheCustomScaleStays) {
  FontLog log;
  auto view = fontView(log, std::nullopt, 135, std::nullopt);
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, *view, view->layer(), 800, 800));
  EXPECT_TRUE(view->isCustomScale());
  // 135 is not one of the presets, so the custom button carries the value as its label and is the
  // one marked as selected.
  EXPECT_EQ(namedButton(*view, "webFont.customScale").get_label(), "135%");
  EXPECT_TRUE(namedButton(*view, "webFont.customScale").has_css_class("talvo-font-selected"));
  EXPECT_FALSE(view->presetChip(150).has_css_class("talvo-font-selected"));

  // No stored custom font: its row only asks for the picker.
  click(view->familyButton("webFont.family.custom"));
  EXPECT_EQ(log.chooser, 1);
  EXPECT_TRUE(log.saved.empty());
  EXPECT_EQ(view->family(), std::nullopt);

  // The custom scale: apply only while the text parses; Escape and Return stay in the dialog.
  click(namedButton(*view, "webFont.customScale"));
  // Stops the test here if the dialog did not open, since the steps below look up widgets inside
  // it.
  ASSERT_TRUE(view->isShowingCustomScaleInput());
  EXPECT_EQ(namedWidget<Gtk::Entry>(*view, "webFont.customScaleField").get_text(), "135");
  namedWidget<Gtk::Entry>(*view, "webFont.customScaleField").set_text("1e2");
  EXPECT_FALSE(namedButton(*view, "webFont.apply").get_sensitive());
  // With Apply disabled, Return must not save either. The dialog stays open, as the field is used
  // again right after.
  activateShortcut(*view, "Return");
  EXPECT_TRUE(log.saved.empty());
  // The plus sign is accepted and dropped, so "+150" is saved as 150.
  namedWidget<Gtk::Entry>(*view, "webFont.customScaleField").set_text("+150");
  EXPECT_TRUE(namedButton(*view, "webFont.apply").get_sensitive());
  activateShortcut(*view, "Return");
  EXPECT_FALSE(view->isShowingCustomScaleInput());
  EXPECT_EQ(log.saved, (std::vector<std::pair<int, WebFontFamilyChoice>>{{150, std::nullopt}}));
  // Applying a custom scale closes the dialog but not the view, unlike a preset or a family
  // further down.
  EXPECT_EQ(log.dismissed, 0);
  // The typed 150 happens to be a preset, so the selection moves to that chip and the custom
  // button goes back to its plain label.
  EXPECT_TRUE(view->presetChip(150).has_css_class("talvo-font-selected"));
  EXPECT_EQ(namedButton(*view, "webFont.customScale").get_label().raw(), AppLanguage::localized("webFont.customScale"));
  click(namedButton(*view, "webFont.customScale"));
  // While the dialog is open, Escape belongs to it: the dialog closes and the dismiss handler is
  // not called.
  activateShortcut(*view, "Escape");
  EXPECT_FALSE(view->isShowingCustomScaleInput());
  EXPECT_EQ(log.dismissed, 0);

  click(view->presetChip(110));
  EXPECT_EQ(log.saved.back(), (std::pair<int, WebFontFamilyChoice>{110, std::nullopt}));
  EXPECT_EQ(log.dismissed, 1);
  // A family is saved together with the scale in force, here the 110 chosen just before, so one
  // choice does not reset the other.
  click(view->familyButton("webFont.family.minchoJapanese"));
  EXPECT_EQ(log.saved.back(), (std::pair<int, WebFontFamilyChoice>{110, nembra::WebSiteFontFamily::minchoJapanese}));
  click(namedButton(*view, "webFont.done"));
  // One dismissal each for the preset, the family and Done.
  EXPECT_EQ(log.dismissed, 3);
}

// With a stored font the row and its gear button part ways: the gear asks for the picker, while
// the row selects the stored font, saves it with the current scale and closes the view.
TEST(WebFontView, AStoredCustomFontIsChosenAndTheGearStillPicks) {
  FontLog log;
  auto view = fontView(log, "My Font", 100, std::nullopt);
  EXPECT_TRUE(view->presetChip(100).has_css_class("talvo-font-selected"));
  auto* title = dynamic_cast<Gtk::Label*>(view->familyButton("webFont.family.custom").get_child());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get_text().raw(), AppLanguage::localized("webFont.customFontFormat", std::string("My Font")));
  click(namedButton(*view, "webFont.family.custom.settings"));
  EXPECT_EQ(log.chooser, 1);
  click(view->familyButton("webFont.family.custom"));
  EXPECT_EQ(log.saved.back(), (std::pair<int, WebFontFamilyChoice>{100, nembra::WebSiteFontFamily::custom}));
  EXPECT_EQ(log.dismissed, 1);
}

// Follows the slider from its starting weight of 700. Steps are saved while it moves, so the four
// ways of closing have nothing left to save.
TEST(FontBoldnessView, EachStepIsSavedAtOnceAndClosingSavesNothing) {
  std::vector<int> saved;
  int dismissed = 0;
  TalvoFontBoldnessView view(
      12, [&](int weight) { saved.push_back(weight); }, [&] { ++dismissed; }, 700);
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, view, view.layer(), 600, 500));
  auto& slider = namedWidget<Gtk::Scale>(view, "boldFont.slider");
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "boldFont.value").get_text().raw(),
            AppLanguage::localized("boldFont.value", 700));
  EXPECT_DOUBLE_EQ(slider.get_value(), 700);
  // Emits GtkRange's change-value signal, which GTK sends when a user moves the slider. Setting
  // the value from code would not send it, and so would not go through the same handler.
  auto move = [&](double value) {
    bool handled = false;
    g_signal_emit_by_name(slider.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
  };
  // From 700 the moves give 800, then 820 which settles on 800 and is not saved twice, then 700,
  // then a huge value that stops at 900. Three saves come from four moves.
  move(800);
  move(820); // rests on 800 again: nothing new
  move(700);
  move(1e9);
  EXPECT_EQ(saved, (std::vector<int>{800, 700, 900}));
  EXPECT_DOUBLE_EQ(slider.get_value(), 900);
  for (const char* key : {"Escape", "Return"}) EXPECT_TRUE(activateShortcut(view, key));
  click(namedButton(view, "boldFont.close"));
  click(namedButton(view, "boldFont.done"));
  // Escape, Return, the close button and Done each dismiss once. The dismiss handler here just
  // counts, so the view stays up and all four can be tried in turn.
  EXPECT_EQ(dismissed, 4);
  EXPECT_EQ(saved.size(), 3u);
}

} // namespace
