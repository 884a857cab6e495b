// The ad-block screen through its real widgets: switches, pages, the custom
// rules editor, the rule help, Escape and the toast.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../app/Shortcuts.h"
#include "contentblocking/AdBlockCustomRulesFile.h"
#include "contentblocking/screen/AdBlockScreenStyle.h"
#include "contentblocking/screen/TalvoAdBlockColors.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"
#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "language/StoreNoticeText.h"
#include "palvik/TalvoPalette.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/UnnamedControls.h"

namespace {

using testsupport::findWidget;

// The colours are compared exactly, so a small change to a decimal fails here. The night accent
// must be the palette's own colour, with its 0 to 255 channels divided by 255.
TEST(AdBlockColors, ExactDecimalsAndThePaletteAccentAtNight) {
  const auto& day = TalvoAdBlockColors::day();
  const auto& night = TalvoAdBlockColors::night();
  EXPECT_FALSE(day.isNight);
  EXPECT_TRUE(night.isNight);
  EXPECT_EQ(day.pageBackground, (AdBlockColor{0.957, 0.961, 0.98, 1}));
  // Channels are written as percentages and the alpha as a plain number, so 0.957 becomes 95.7%.
  EXPECT_EQ(day.pageBackground.css(), "rgba(95.7%,96.1%,98%,1)");
  EXPECT_EQ(day.card, (AdBlockColor{1, 1, 1, 0.92}));
  EXPECT_EQ(night.scrim, (AdBlockColor{0, 0, 0, 0.58}));
  EXPECT_EQ(day.blue, (AdBlockColor{0.08, 0.45, 1.0, 1}));
  const auto accent = TalvoPalette::accent.night;
  EXPECT_EQ(night.blue, (AdBlockColor{accent.red / 255.0, accent.green / 255.0, accent.blue / 255.0, accent.alpha}));
  // The pairs the two sets share.
  EXPECT_EQ(day.danger, night.danger);
  EXPECT_EQ(night.dialog, night.card);
  EXPECT_EQ(night.title, night.editorText);
  EXPECT_EQ(night.cardBorder, night.divider);
  // The addresses are compared, so forScheme has to return the two shared sets themselves and not
  // equal copies.
  EXPECT_EQ(&TalvoAdBlockColors::forScheme(palvik::ColorScheme::dark), &night);
  EXPECT_EQ(&TalvoAdBlockColors::forScheme(palvik::ColorScheme::light), &day);
  // Every colour and size makes a sheet GTK reads without complaint.
  for (const auto* colors : {&day, &night}) {
    auto provider = Gtk::CssProvider::create();
    bool failed = false;
    // The provider reports bad CSS through this signal while it loads the text, so the handler
    // must be connected before load_from_data or an error would go unseen.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error&) { failed = true; });
    provider->load_from_data(adBlockScreenCss(*colors, AdBlockFontSizes::scaled(1.25)));
    EXPECT_FALSE(failed);
  }
}

// The switch is driven from outside: a click only passes the opposite of the shown value to the
// callback, and setOn alone changes what is shown. That is why the first click leaves it on, and
// the click after setOn(false) asks for true.
TEST(AdBlockSwitchTest, AsksForTheOppositeAndShowsOnlyWhatItIsGiven) {
  std::vector<bool> asked;
  TalvoAdBlockSwitch on(true, true, [&](bool value) { asked.push_back(value); });
  click(on);
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_TRUE(on.isOn());
  EXPECT_TRUE(on.has_css_class("on"));
  on.setOn(false);
  EXPECT_FALSE(on.has_css_class("on"));
  click(on);
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  // On but not usable: the off colour with the knob at the right; clicks do nothing.
  TalvoAdBlockSwitch disabled(true, false, [&](bool value) { asked.push_back(value); });
  EXPECT_FALSE(disabled.has_css_class("on"));
  click(disabled);
  EXPECT_EQ(asked.size(), 2u);
}

// Stands in for the window's side of the screen and records what the screen asks for. It doesn't
// pass new values back, so a test that wants the screen to change has to call update itself. The
// subscription actions do nothing here.
struct Calls : TalvoAdBlockOwner {
  std::vector<bool> enabled;
  std::vector<bool> builtIn;
  std::vector<std::string> saved;
  int dismissed = 0;
  // Where Save writes, as the window's content blocking does; none: nowhere.
  std::optional<std::filesystem::path> rulesFile;

  void setEnabled(bool value) override { enabled.push_back(value); }
  void setBuiltInEnabled(bool value) override { builtIn.push_back(value); }
  void saveCustomRules(std::string text) override {
    saved.push_back(text);
    if (rulesFile) AdBlockCustomRulesFile::write(*rulesFile, text);
  }
  void setSubscription(const std::string&, bool) override {}
  void updateSubscriptions(const std::set<std::string>&) override {}
  void cancelSubscriptionUpdates(const std::set<std::string>&) override {}
  void addSubscription(const std::string&, const foundation::URL&) override {}
  void removeSubscription(const std::string&) override {}
  void dismiss() override { ++dismissed; }
};

// The selection is worked out from the same state for all sites, so the two halves of the values
// agree. Changing the state afterwards doesn't change the selection.
TalvoAdBlockValues globalValues(bool enabled, std::string customRules = "") {
  TalvoAdBlockValues values;
  values.state.isEnabled = enabled;
  values.state.customRules = std::move(customRules);
  values.selection = values.state.selection(std::nullopt);
  return values;
}

// Puts the view in a real window, since sizes, mapping and shortcuts need one. The order of the
// members matters: calls is declared before view, so it is built first and outlives the view that
// reports to it.
struct ShownScreen {
  Calls calls;
  Gtk::Window window;
  std::unique_ptr<TalvoAdBlockView> view;

  explicit ShownScreen(TalvoAdBlockValues values, int width = 1000, int height = 700) {
    view = std::make_unique<TalvoAdBlockView>(std::move(values), calls);
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
  }
  // The view is declared after the window and so is destroyed first. Taking it out of the window
  // beforehand keeps the window from holding a child whose object is gone.
  ~ShownScreen() { window.unset_child(); }
  Gtk::Button& button(const char* name) {
    auto* widget = dynamic_cast<Gtk::Button*>(findWidget(*view, name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  TalvoAdBlockSwitch& toggle(const char* name) {
    auto* widget = dynamic_cast<TalvoAdBlockSwitch*>(findWidget(*view, name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  Gtk::TextView& editor() { return *dynamic_cast<Gtk::TextView*>(findWidget(*view, "ad-block-custom-rules")); }
  // Inserts at the caret, as typing would. The tests expect the typed text after the saved text,
  // so they also rely on the rules page opening with its caret at the end.
  void type(const std::string& text) {
    auto buffer = editor().get_buffer();
    buffer->insert_at_cursor(text);
  }
};

TEST(AdBlockScreenTest, PanelTakesItsSizeFromTheWindow) {
  struct Case {
    int width, height;
    AdBlockPanelSize expected;
  } cases[] = {{1000, 700, {760, 668}}, {500, 400, {468, 368}}};
  for (const auto& c : cases) {
    ShownScreen shown(globalValues(true), c.width, c.height);
    // The size is known only after GTK has laid the window out, so the main loop has to run until
    // it matches. Reading it straight after present would be too early.
    EXPECT_TRUE(testsupport::spinUntil([&] { return shown.view->panelSize() == c.expected; }))
        << c.width << "x" << c.height << ": " << shown.view->panelSize().width << "x" << shown.view->panelSize().height;
  }
  // Smaller than the paddings: nothing to show, and no failure.
  ShownScreen tiny(globalValues(true), 20, 20);
  // The condition is never met on purpose: the main loop runs for the full 200 ms so that layout
  // at this size really happens, and the result is not needed.
  testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST(AdBlockScreenTest, SwitchesReportToTheirOwnActionAndShowOnlyNewValues) {
  ShownScreen shown(globalValues(true));
  auto& enabled = shown.toggle("ad-block-enabled-switch");
  auto& builtIn = shown.toggle("ad-block-built-in-switch");
  EXPECT_TRUE(enabled.isOn());
  EXPECT_FALSE(builtIn.isOn());
  click(enabled);
  EXPECT_EQ(shown.calls.enabled, std::vector<bool>{false});
  EXPECT_TRUE(enabled.isOn()); // until the owner passes the new value
  click(builtIn);
  EXPECT_EQ(shown.calls.builtIn, std::vector<bool>{true});
  EXPECT_EQ(shown.calls.enabled.size(), 1u);
  shown.view->update(globalValues(false));
  EXPECT_FALSE(enabled.isOn());
  // Rapid clicks each ask for the opposite of what is shown; the last value given wins.
  for (int i = 0; i < 5; ++i) click(enabled);
  // The first false comes from the click further up. The five rapid clicks each ask for true,
  // because the switch keeps showing off while no new value arrives.
  EXPECT_EQ(shown.calls.enabled, (std::vector<bool>{false, true, true, true, true, true}));
}

TEST(AdBlockScreenTest, ScreenReadersHearNamedSwitchesWithTheirStateOnEveryPage) {
  ShownScreen shown(globalValues(true, "draft"));
  auto& enabled = shown.toggle("ad-block-enabled-switch");
  // The accessible state is checked on a switch that is on screen, so the test stops here if it is
  // never mapped.
  ASSERT_TRUE(testsupport::spinUntil([&] { return enabled.get_mapped(); }));
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(enabled.gobj())), GTK_ACCESSIBLE_ROLE_SWITCH);
  // GTK returns null when the state matches and otherwise an allocated description of the
  // mismatch. The result is therefore noted before the text is freed; g_free accepts null.
  const auto checked = [&](GtkAccessibleTristate expected) {
    char* mismatch =
        gtk_test_accessible_check_state(GTK_ACCESSIBLE(enabled.gobj()), GTK_ACCESSIBLE_STATE_CHECKED, expected);
    const bool matches = mismatch == nullptr;
    g_free(mismatch);
    return matches;
  };
  EXPECT_TRUE(checked(GTK_ACCESSIBLE_TRISTATE_TRUE));
  click(enabled); // asked, not taken: still on
  TALVO_WAIT_UNTIL(checked(GTK_ACCESSIBLE_TRISTATE_TRUE));
  shown.view->update(globalValues(false, "draft"));
  EXPECT_TRUE(checked(GTK_ACCESSIBLE_TRISTATE_FALSE));

  EXPECT_EQ(testsupport::unnamedControls(*shown.view), std::vector<std::string>{});
  // The controls are checked again on the rules page, because the first check ran while the
  // settings page was shown.
  click(shown.button("ad-block-custom-rules-row"));
  ASSERT_EQ(shown.view->screen(), AdBlockScreen::customRules);
  testsupport::spinUntil([&] { return shown.editor().get_mapped(); });
  EXPECT_EQ(testsupport::unnamedControls(*shown.view), std::vector<std::string>{});
}

TEST(AdBlockScreenTest, SiteCardShowsDomainAndAddressAsPlainText) {
  auto values = globalValues(true);
  // The domain starts with what looks like markup and is 211 characters long without a space, so
  // it tests both literal display and wrapping. The address drops the three characters of "<b>"
  // and adds a path of 4000.
  const std::string domain = "<b>" + std::string(200, 'd') + ".example";
  const std::string address = "https://" + domain.substr(3) + "/" + std::string(4000, 'p');
  values.scope = AdBlockScope{domain, foundation::URL::parse(address).value()};
  ShownScreen shown(std::move(values));
  auto* domainLabel = dynamic_cast<Gtk::Label*>(findWidget(*shown.view, "ad-block-site-domain"));
  auto* urlLabel = dynamic_cast<Gtk::Label*>(findWidget(*shown.view, "ad-block-site-url"));
  ASSERT_TRUE(domainLabel && urlLabel);
  EXPECT_TRUE(domainLabel->is_visible());
  EXPECT_EQ(std::string(domainLabel->get_text()), domain);
  EXPECT_FALSE(domainLabel->get_use_markup());
  EXPECT_EQ(std::string(urlLabel->get_text()), address);
  // The heights and widths below mean something only after layout, so the test first waits for the
  // panel to reach its full width.
  EXPECT_TRUE(testsupport::spinUntil([&] { return shown.view->panelSize().width == 760; }));
  // The domain wraps onto further lines; the address stays on one, cut to the panel.
  EXPECT_GT(domainLabel->get_height(), 2 * urlLabel->get_height());
  EXPECT_LE(urlLabel->get_width(), 760);
  // The global settings have no site card.
  ShownScreen global(globalValues(true));
  // The label's parent is the card. The label still exists for the global settings, and it is the
  // card around it that is hidden.
  EXPECT_FALSE(findWidget(*global.view, "ad-block-site-domain")->get_parent()->is_visible());
}

TEST(AdBlockScreenTest, CustomRulesAreSavedOnlyBySaveAndEachVisitStartsFromTheSavedText) {
  ShownScreen shown(globalValues(true, "||saved.example^\n"));
  click(shown.button("ad-block-custom-rules-row"));
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::customRules);
  EXPECT_EQ(shown.view->rulesDraft(), "||saved.example^\n");
  shown.type("  ##.ad  \n\n");
  EXPECT_TRUE(shown.calls.saved.empty()); // typing hands nothing on
  click(shown.button("ad-block-save"));
  // A second click saves again even though nothing was typed in between, so Save doesn't depend on
  // the text having changed.
  click(shown.button("ad-block-save"));
  ASSERT_EQ(shown.calls.saved.size(), 2u);
  // The text is handed on as typed, with its leading spaces, trailing spaces and blank line.
  EXPECT_EQ(shown.calls.saved[0], "||saved.example^\n  ##.ad  \n\n");
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::customRules); // Save leaves the page open

  // Back without saving: the next visit shows the saved text again.
  shown.type("unsaved");
  click(shown.button("ad-block-back"));
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::settings);
  click(shown.button("ad-block-custom-rules-row"));
  // The saved text is the one in the view's values. This owner records saves without updating the
  // view, so the draft returns to the first text and not to the one saved above.
  EXPECT_EQ(shown.view->rulesDraft(), "||saved.example^\n");
  // Escape goes back too, and saves nothing.
  shown.type("unsaved");
  // What Escape does depends on the page: on the rules page it goes back and dismisses nothing,
  // and only the next Escape, on the settings page, reaches the owner.
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::settings);
  EXPECT_EQ(shown.calls.saved.size(), 2u);
  EXPECT_EQ(shown.calls.dismissed, 0);
  // On the settings page Escape closes the screen.
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_EQ(shown.calls.dismissed, 1);
}

TEST(AdBlockScreenTest, SaveConfirmsAndListsTheLinesThatCouldNotBeUsed) {
  ShownScreen shown(globalValues(true, ""));
  click(shown.button("ad-block-custom-rules-row"));
  auto* report = findWidget(*shown.view, "ad-block-save-report");
  ASSERT_NE(report, nullptr);
  EXPECT_FALSE(report->get_visible()); // nothing saved on this visit yet
  shown.type("||ads.example^\n! a note\n||pop.example^$popup\n\n/(a)\\1/\nexample.com#?#div:has(> a)\n##.ad\n");
  click(shown.button("ad-block-save"));
  EXPECT_TRUE(report->get_visible());
  auto& status = *dynamic_cast<Gtk::Label*>(findWidget(*shown.view, "ad-block-save-status"));
  const std::string saved = AppLanguage::localized("adBlock.rulesSaved");
  // The report appears at the click, but its final text comes later, so it is waited for.
  TALVO_WAIT_UNTIL(status.get_text().raw() == saved + " 3 lines could not be used.");

  // The lines with their numbers and reasons, on demand.
  auto& lines = *findWidget(*shown.view, "ad-block-skipped-lines");
  EXPECT_FALSE(lines.get_visible());
  click(shown.button("ad-block-skipped-toggle"));
  ASSERT_TRUE(lines.get_visible());
  // Each unusable line gives two labels, the line with its number and then the reason, so three
  // lines make six texts in this order.
  std::vector<std::string> texts;
  for (auto* child = lines.get_first_child(); child; child = child->get_next_sibling())
    texts.push_back(dynamic_cast<Gtk::Label*>(child)->get_text().raw());
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "Line 3: ||pop.example^$popup", AppLanguage::localized("adBlock.skip.unsupportedOption"),
                "Line 5: /(a)\\1/", AppLanguage::localized("adBlock.skip.unsupportedRegex"),
                "Line 6: example.com#?#div:has(> a)", AppLanguage::localized("adBlock.skip.unsupportedCosmetic")}));
  click(shown.button("ad-block-skipped-toggle"));
  EXPECT_FALSE(lines.get_visible());

  // A clean text says only that it was saved; a new visit starts without a report.
  shown.editor().get_buffer()->set_text("||ads.example^\n");
  click(shown.button("ad-block-save"));
  // The old report stays in the widgets until the new result arrives. Waiting for both the hidden
  // toggle and the shorter text makes sure that the second result is the one being checked.
  TALVO_WAIT_UNTIL(!findWidget(*shown.view, "ad-block-skipped-toggle")->get_visible() &&
                   status.get_text().raw() == saved);
  click(shown.button("ad-block-back"));
  click(shown.button("ad-block-custom-rules-row"));
  EXPECT_FALSE(report->get_visible());
}

// Uses a real disk that can be filled, and is skipped where none can be set up. The same draft is
// saved twice, first refused and then taken, so the message has to follow the result of each write
// and not the click.
TEST(AdBlockScreenTest, SaveSaysSavedOnlyOnceTheDiskTookTheRules) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  ShownScreen shown(globalValues(true, ""));
  shown.calls.rulesFile = disk.path() / AdBlockCustomRulesFile::fileName;
  click(shown.button("ad-block-custom-rules-row"));
  auto& status = *dynamic_cast<Gtk::Label*>(findWidget(*shown.view, "ad-block-save-status"));
  const std::string saved = AppLanguage::localized("adBlock.rulesSaved");
  const std::string notSaved =
      AppLanguage::localized("adBlock.rulesNotSaved", storeFailureReason(runtime::FileError::diskFull));
  disk.fill();
  shown.type("||full.example^\n");
  click(shown.button("ad-block-save"));
  // This has to be checked before the main loop runs again, because the result of the write would
  // replace the text.
  EXPECT_EQ(status.get_text().raw(), AppLanguage::localized("adBlock.rulesSaving")) << "not before the write ended";
  TALVO_WAIT_UNTIL(status.get_text().raw() == notSaved);
  disk.giveSpaceBack();
  // The page and its draft are still there after the refusal, so a plain second click is enough to
  // try again.
  click(shown.button("ad-block-save"));
  TALVO_WAIT_UNTIL(status.get_text().raw() == saved);
  EXPECT_EQ(runtime::readWholeFile(*shown.calls.rulesFile), "||full.example^\n");
  // Store notices are kept for the whole process. They are collected and dropped here so that the
  // refused write isn't counted in a later test.
  ASSERT_TRUE(testsupport::runQueuedWork());
  (void)runtime::takeStoreNotices();
}

TEST(AdBlockScreenTest, EmptyAndLargeRuleTextsAreSavedUnchanged) {
  // Builds a little over a million bytes. Each line carries the length so far, so no two lines are
  // alike and a lost or moved line would show in the comparison.
  std::string large;
  while (large.size() < 1'000'000) large += "||ads" + std::to_string(large.size()) + ".example^$script\n";
  ShownScreen shown(globalValues(true, large));
  click(shown.button("ad-block-custom-rules-row"));
  EXPECT_FALSE(shown.editor().get_buffer()->get_text().empty());
  shown.type("##.one-more\n");
  click(shown.button("ad-block-save"));
  ASSERT_EQ(shown.calls.saved.size(), 1u);
  // Comparing the whole text shows that nothing was cut or rewritten on its way through the
  // editor.
  EXPECT_EQ(shown.calls.saved[0], large + "##.one-more\n");
  // Clearing the editor shows the placeholder and saves the empty text.
  shown.editor().get_buffer()->set_text("");
  click(shown.button("ad-block-save"));
  EXPECT_EQ(shown.calls.saved.back(), "");
}

TEST(AdBlockScreenTest, APasteOfManyLinesShowsTheCaretWithAWholeLineAtTheTop) {
  ShownScreen shown(globalValues(true, "||first.example^\n"));
  click(shown.button("ad-block-custom-rules-row"));
  auto& editor = shown.editor();
  // Without a height the visible area is empty, and the scroll position checked below would mean
  // nothing.
  ASSERT_TRUE(testsupport::spinUntil([&] { return editor.get_mapped() && editor.get_height() > 0; }));
  auto buffer = editor.get_buffer();
  buffer->place_cursor(buffer->end());
  std::string pasted;
  for (int line = 0; line < 300; ++line) pasted += "||ads" + std::to_string(line) + ".example^$script,third-party\n";
  editor.get_clipboard()->set_text(pasted);
  // The paste signal takes the same path as the keyboard shortcut, including the scrolling
  // afterwards. The clipboard is read asynchronously, so the draft is waited for.
  g_signal_emit_by_name(editor.gobj(), "paste-clipboard");
  TALVO_WAIT_UNTIL(shown.view->rulesDraft() == "||first.example^\n" + pasted);

  // Holds when the caret's line is fully inside the visible area and the top edge falls exactly on
  // the start of a line. All the rectangles are in buffer coordinates, so they can be compared
  // directly.
  const auto settled = [&] {
    Gdk::Rectangle visible;
    editor.get_visible_rect(visible);
    Gdk::Rectangle caret, lineTop;
    editor.get_iter_location(buffer->get_iter_at_mark(buffer->get_insert()), caret);
    auto top = buffer->begin();
    editor.get_iter_at_location(top, 0, visible.get_y());
    // A long rule may wrap, so the start of the displayed row is used and not the start of the
    // buffer line.
    editor.backward_display_line_start(top);
    editor.get_iter_location(top, lineTop);
    return caret.get_y() >= visible.get_y() &&
           caret.get_y() + caret.get_height() <= visible.get_y() + visible.get_height() &&
           lineTop.get_y() == visible.get_y();
  };
  TALVO_WAIT_UNTIL(settled());
  // Nothing moves it afterwards.
  testsupport::spinFor(std::chrono::milliseconds(300));
  // Scrolling can go on after the text has arrived, so a position that was right once is checked
  // again after a pause.
  EXPECT_TRUE(settled());
}

TEST(AdBlockScreenTest, HelpOpensOverThePageAndClosesWithDoneOrEscape) {
  ShownScreen shown(globalValues(true, "draft"));
  click(shown.button("ad-block-custom-rules-row"));
  // The edit isn't saved. The last check of this test finds it again, so opening and closing the
  // help must leave the draft alone.
  shown.type(" edited");
  click(shown.button("ad-block-help"));
  EXPECT_TRUE(shown.view->showsHelp());
  EXPECT_TRUE(shown.view->isDialogPresented());
  auto* panel = findWidget(*shown.view, "ad-block-panel");
  EXPECT_FALSE(panel->get_sensitive()); // the page takes no input under the dialog
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_FALSE(shown.view->showsHelp());
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::customRules); // only the dialog went
  EXPECT_TRUE(panel->get_sensitive());
  click(shown.button("ad-block-help"));
  click(shown.button("ad-block-help-done"));
  EXPECT_FALSE(shown.view->showsHelp());
  EXPECT_EQ(shown.view->rulesDraft(), "draft edited");
}

// Two lists fail in the same update, and a single message covers both. It goes by itself when its
// time is up, and another error on a list that had already failed doesn't bring it back.
TEST(AdBlockScreenTest, ANewlyFailedSubscriptionShowsOneToastThatGoes) {
  auto values = globalValues(true);
  ShownScreen shown(values);
  auto failing = values;
  failing.state.subscriptions[0].lastError = "network";
  failing.state.subscriptions[1].lastError = "network";
  shown.view->update(failing);
  ASSERT_TRUE(shown.view->toastMessage());
  EXPECT_EQ(*shown.view->toastMessage(), AppLanguage::localized("adBlock.updateFailedDisabled"));
  EXPECT_TRUE(findWidget(*shown.view, "ad-block-toast")->is_visible());
  // Waits for the real expiry on the main loop; nothing here closes the toast.
  TALVO_WAIT_UNTIL(!shown.view->toastMessage());
  EXPECT_FALSE(findWidget(*shown.view, "ad-block-toast")->is_visible());
  // Failing again is no news.
  auto again = failing;
  again.state.subscriptions[0].lastError = "timed out";
  shown.view->update(again);
  EXPECT_FALSE(shown.view->toastMessage());
}

} // namespace
