// The subscriptions page, the new-subscription form and the delete and
// progress dialogs through their real widgets, with the texts they build.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../app/Shortcuts.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockSubscriptionAddress.h"
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"
#include "contentblocking/screen/TalvoAdBlockView.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/UnnamedControls.h"

namespace {

using testsupport::findWidget;
using IDs = std::set<std::string>;

// Takes the parsed value without a check, so pass only text that parses.
foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Fields not set here keep their defaults. The tests count on a new subscription being off, with a
// rule count of 0 and no last update.
AdBlockSubscription custom(std::string id, std::string name, std::string address) {
  AdBlockSubscription subscription;
  subscription.id = std::move(id);
  subscription.name = std::move(name);
  subscription.url = url(address);
  return subscription;
}

TEST(AdBlockSubscriptionAddressTest, OnlyHttpAndHttpsWithAHostAfterTrimming) {
  // Covers wrong schemes, no scheme, no host, blank input and a space inside the address; trimming
  // takes white space only from the ends.
  for (const char* refused : {"ftp://x.example/l.txt", "x.example/l.txt", "https:///l.txt", "javascript:x", "", "   ",
                              "https://x.example/a b.txt", "file:///etc/passwd", "http://"}) {
    EXPECT_FALSE(adBlockSubscriptionAddress(refused)) << refused;
  }
  struct Case {
    const char* typed;
    const char* stored;
    bool insecure;
  } cases[] = {
      {" https://x.example/l.txt\n", "https://x.example/l.txt", false},
      {"HTTPS://X.example/l.txt", "HTTPS://X.example/l.txt", false},
      {"\u3000http://127.0.0.1:8080/list.txt\t", "http://127.0.0.1:8080/list.txt", true},
      {"HtTp://x.example", "HtTp://x.example", true},
  };
  // The stored text keeps the letter case as typed, while the scheme is matched without regard to
  // case. The wide space U+3000 is trimmed like ordinary white space.
  for (const auto& c : cases) {
    const auto address = adBlockSubscriptionAddress(c.typed);
    ASSERT_TRUE(address) << c.typed;
    EXPECT_EQ(address->string(), c.stored);
    EXPECT_EQ(isInsecureAdBlockSubscriptionAddress(*address), c.insecure) << c.typed;
  }
}

// The fields are filled one at a time and none is cleared, so each step shows that the new value
// beats those set before it. From strongest to weakest: downloading, failed, cancelled, last
// updated, never updated.
TEST(AdBlockSubscriptionStatusTest, FirstRuleThatHoldsWinsAndTheCountIsAlwaysShown) {
  auto subscription = custom("a", "A", "https://a.example/l.txt");
  subscription.ruleCount = 42;
  using Word = AdBlockSubscriptionStatusWord;
  EXPECT_EQ(adBlockSubscriptionStatusWord(subscription, false), Word::neverUpdated);
  subscription.lastUpdatedAt = 731340420;
  EXPECT_EQ(adBlockSubscriptionStatusWord(subscription, false), Word::lastUpdated);
  subscription.lastDownloadStatus = AdBlockSubscriptionDownloadStatus::cancelled;
  EXPECT_EQ(adBlockSubscriptionStatusWord(subscription, false), Word::cancelled);
  subscription.lastError = "network";
  EXPECT_EQ(adBlockSubscriptionStatusWord(subscription, false), Word::failed); // the error beats cancelled
  EXPECT_EQ(adBlockSubscriptionStatusWord(subscription, true), Word::downloading);

  const std::string downloading = AppLanguage::localized("adBlock.subscriptionMetadata", std::int64_t{42},
                                                         AppLanguage::localized("adBlock.downloading"));
  EXPECT_NE(downloading.find("42"), std::string::npos);
  EXPECT_EQ(adBlockSubscriptionStatusLine(subscription, true, false), downloading);
  // The second flag stands for a site's scope and wraps the finished line in another text; it does
  // not change the status word.
  EXPECT_EQ(adBlockSubscriptionStatusLine(subscription, true, true),
            AppLanguage::localized("adBlock.domainSubscriptionMetadata", downloading));
  EXPECT_NE(adBlockSubscriptionStatusLine(subscription, true, true), downloading);
}

TEST(AdBlockSubscriptionStatusTest, LastUpdateFollowsLocaleOrderHourCycleAndTimeZone) {
  // Seconds since 2001-01-01 UTC: 8464 days of 86,400 seconds make 731,289,600, and the other
  // 50,820 are 14 h 7 min.
  constexpr double at = 731340420; // 2024-03-05 14:07 UTC
  struct Case {
    const char* locale;
    const char* zone;
    const char* expected;
  } cases[] = {
      {"de_DE.UTF-8", "UTC", "05.03.2024, 14:07"},
      {"zh_CN.UTF-8", "Asia/Shanghai", "2024/03/05 22:07"},
      // A 12-hour locale keeps its hour cycle but shows no AM/PM marker.
      {"en_US.UTF-8", "UTC", "03/05/2024, 02:07"},
      {"C", "UTC", "2024-03-05 14:07"},
  };
  // Locale and zone are passed in, so the process settings play no part. Shanghai is eight hours
  // ahead of UTC, which turns 14:07 into 22:07.
  for (const auto& c : cases) EXPECT_EQ(adBlockLastUpdateText(at, c.locale, c.zone), c.expected) << c.locale;
  // Unknown names fall back instead of failing.
  EXPECT_FALSE(adBlockLastUpdateText(at, "xx_YY", "Not/AZone").empty());
}

// The first number is the count of finished lists in the run plus one, held between 1 and the
// total. With b and c still loading out of three, one is done and the result is 2 of 3. Ids
// outside the run, such as "other", do not count, and a total of 0 is shown as 1.
TEST(AdBlockSubscriptionStatusTest, ProgressCountsFinishedListsAndNeverShowsZero) {
  struct Case {
    int total;
    IDs run;
    IDs downloading;
    AdBlockUpdateProgress expected;
  } cases[] = {
      {3, {"a", "b", "c"}, {"a", "b", "c"}, {1, 3}},
      {3, {"a", "b", "c"}, {"b", "c", "other"}, {2, 3}},
      {3, {"a", "b", "c"}, {"c"}, {3, 3}},
      {3, {"a", "b", "c"}, {}, {3, 3}}, // done, waiting for the end of the run
      {1, {"a"}, {"a"}, {1, 1}},
      {1, {"a"}, {}, {1, 1}},
      {0, {"a", "b"}, {"a", "b"}, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(adBlockUpdateProgress(c.total, c.run, c.downloading), c.expected);
  EXPECT_EQ(adBlockUpdateProgressTitle({2, 5}), "2/5");
}

// Stands in for the owner and writes down what the view asks for. It changes no state, so the view
// shows new values only when a test passes them to update().
struct Calls : TalvoAdBlockOwner {
  std::vector<std::pair<std::string, bool>> set;
  std::vector<IDs> updates;
  std::vector<IDs> cancels;
  std::vector<std::pair<std::string, std::string>> added;
  std::vector<std::string> removed;

  void setEnabled(bool) override {}
  void setBuiltInEnabled(bool) override {}
  void saveCustomRules(std::string) override {}
  void setSubscription(const std::string& id, bool value) override { set.emplace_back(id, value); }
  void updateSubscriptions(const IDs& ids) override { updates.push_back(ids); }
  void cancelSubscriptionUpdates(const IDs& ids) override { cancels.push_back(ids); }
  void addSubscription(const std::string& name, const foundation::URL& address) override {
    // Kept as text, so a test can compare the exact spelling of the address.
    added.emplace_back(name, address.string());
  }
  void removeSubscription(const std::string& id) override { removed.push_back(id); }
  void dismiss() override {}
};

// Two built-in lists with a custom one between them, and a custom one without a name over plain http.
TalvoAdBlockValues listValues() {
  TalvoAdBlockValues values;
  values.state.isEnabled = true;
  const auto& builtIns = AdBlockSubscription::builtIns();
  // Tests reach these by position: 1 is "mine" and 3 is "bare". Changing the order breaks them.
  values.state.subscriptions = {builtIns[0], custom("mine", "Mine", "https://lists.example/mine.txt"), builtIns[1],
                                custom("bare", "", "http://lists.example/bare.txt")};
  values.state.subscriptions[1].isEnabled = true;
  // Derived from the state, so it must come after the flags are set. Passing no scope selects the
  // global one.
  values.selection = values.state.selection(std::nullopt);
  return values;
}

// Puts the view into a real window and finds its widgets by name. The owner and the window are
// declared before the view, so both are still there when the view is destroyed.
struct ShownScreen {
  Calls calls;
  Gtk::Window window;
  std::unique_ptr<TalvoAdBlockView> view;

  explicit ShownScreen(TalvoAdBlockValues values) {
    // The view is owned here and not by the window, so the tests can call it directly.
    view = std::make_unique<TalvoAdBlockView>(std::move(values), calls);
    window.set_default_size(1000, 700);
    window.set_child(*view);
    window.present();
  }
  // Runs before the members are destroyed, so the window lets go of the child while the view still
  // exists.
  ~ShownScreen() { window.unset_child(); }
  Gtk::Widget* find(const std::string& name) { return findWidget(*view, name); }
  Gtk::Button& button(const std::string& name) {
    auto* widget = dynamic_cast<Gtk::Button*>(find(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  TalvoAdBlockSwitch& adBlockSwitch(const std::string& name) {
    auto* widget = dynamic_cast<TalvoAdBlockSwitch*>(find(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  Gtk::Entry& entry(const char* name) { return *dynamic_cast<Gtk::Entry*>(find(name)); }
  std::string text(const std::string& name) { return dynamic_cast<Gtk::Label*>(find(name))->get_text(); }
  void openSubscriptions() {
    click(button("ad-block-subscriptions-row"));
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(view->screen(), AdBlockScreen::subscriptions);
  }
  // The labels of a row, top to bottom.
  std::vector<std::string> rowTexts(const std::string& id) {
    std::vector<std::string> texts;
    auto* column = button("ad-block-subscription-row-" + id).get_child();
    // Looks at direct children only and skips hidden labels, so a row without the plain-http note
    // gives two texts and one with it gives three.
    for (auto* child = column->get_first_child(); child; child = child->get_next_sibling())
      if (auto* label = dynamic_cast<Gtk::Label*>(child); label && label->get_visible())
        texts.push_back(label->get_text());
    return texts;
  }
};

TEST(AdBlockSubscriptionsPageTest, RowsFollowTheStateOrderWithSeparatorsOnlyBetweenThem) {
  ShownScreen shown(listValues());
  ASSERT_TRUE(shown.button("ad-block-subscriptions-row").get_sensitive());
  shown.openSubscriptions();
  auto* card = shown.find("ad-block-subscriptions");
  ASSERT_NE(card, nullptr);
  // The card holds the list of rows first and the add row after it. Rows and dividers are siblings
  // inside the list, and a row's id is found in the name of one of its parts.
  auto* rowList = card->get_first_child();
  std::vector<std::string> order;
  int separators = 0;
  for (auto* child = rowList->get_first_child(); child; child = child->get_next_sibling()) {
    if (child->has_css_class("talvo-adblock-divider")) {
      ++separators;
      continue;
    }
    for (auto* part = child->get_first_child(); part; part = part->get_next_sibling()) {
      const std::string name = part->get_name();
      // The prefix is 26 characters long, so the rest is the subscription id.
      if (name.starts_with("ad-block-subscription-row-")) order.push_back(name.substr(26));
    }
  }
  const auto& builtIns = AdBlockSubscription::builtIns();
  EXPECT_EQ(order, (std::vector<std::string>{builtIns[0].id, "mine", builtIns[1].id, "bare"}));
  // Four rows have three gaps between them, which leaves no divider before the first or after the
  // last.
  EXPECT_EQ(separators, 3);
  EXPECT_EQ(rowList->get_next_sibling()->get_name(), "ad-block-add-subscription"); // no line above the add row

  // Titles: the name, else the address; plain http carries its note.
  EXPECT_EQ(shown.rowTexts("mine")[0], "Mine");
  const auto bare = shown.rowTexts("bare");
  ASSERT_EQ(bare.size(), 3u);
  EXPECT_EQ(bare[0], "http://lists.example/bare.txt");
  EXPECT_EQ(bare[2], AppLanguage::localized("adBlock.insecureSource"));
  EXPECT_EQ(shown.rowTexts("mine").size(), 2u);
  // Only custom rows can be deleted.
  EXPECT_NE(shown.find("ad-block-delete-subscription-mine"), nullptr);
  // Built-in rows do not hide the button but have none at all, so the lookup gives null.
  EXPECT_EQ(shown.find("ad-block-delete-subscription-" + builtIns[0].id), nullptr);
  // In the global scope the line is the bare metadata.
  auto mine = listValues().state.subscriptions[1];
  EXPECT_EQ(shown.rowTexts("mine")[1], adBlockSubscriptionStatusLine(mine, false, false));
}

TEST(AdBlockSubscriptionsPageTest, SwitchAndLabelClicksAskTheOwnerAndShowOnlyNewValues) {
  ShownScreen shown(listValues());
  shown.openSubscriptions();
  auto& mineSwitch = shown.adBlockSwitch("ad-block-subscription-switch-mine");
  auto& bareSwitch = shown.adBlockSwitch("ad-block-subscription-switch-bare");
  // Waits until the page is on screen before its controls are checked for missing names.
  testsupport::spinUntil([&] { return bareSwitch.get_mapped(); });
  EXPECT_EQ(testsupport::unnamedControls(*shown.view), std::vector<std::string>{});
  EXPECT_TRUE(mineSwitch.isOn());
  EXPECT_FALSE(bareSwitch.isOn());
  click(mineSwitch);
  click(bareSwitch);
  // Each switch asks for the opposite of what it showed: "mine" was on and asks for off, "bare"
  // was off and asks for on.
  EXPECT_EQ(shown.calls.set, (std::vector<std::pair<std::string, bool>>{{"mine", false}, {"bare", true}}));

  // A click on a label downloads only a list with no cached copy, even one already on.
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||cached.example^\n", "bare"));
  shown.calls.set.clear();
  click(shown.button("ad-block-subscription-row-bare"));
  click(shown.button("ad-block-subscription-row-mine"));
  // "bare" now has a cached copy, so its label asks for nothing. "mine" has none and asks to be on
  // again, although it is on already.
  EXPECT_EQ(shown.calls.set, (std::vector<std::pair<std::string, bool>>{{"mine", true}}));
  // No fixture clears the cache here, and a copy left behind would change what a label click does
  // in later tests.
  AdBlockRuleCache::removeRules("bare");

  // Downloading: the switch shows on, the status says so and deleting is blocked; the switch turns it off.
  auto values = listValues();
  values.downloadingIDs = {"bare"};
  // An old error is left in place to show that a running download hides it.
  values.state.subscriptions[3].lastError = "old failure";
  shown.view->update(values);
  // The subscription itself is still off, so the switch is on because of the download. The
  // reference was taken before update(), so rows must be updated in place and not rebuilt.
  EXPECT_TRUE(bareSwitch.isOn());
  EXPECT_EQ(shown.rowTexts("bare")[1], adBlockSubscriptionStatusLine(values.state.subscriptions[3], true, false));
  EXPECT_FALSE(shown.button("ad-block-delete-subscription-bare").get_sensitive());
  EXPECT_FALSE(shown.button("ad-block-delete-subscription-menu-bare").get_sensitive());
  EXPECT_TRUE(shown.button("ad-block-delete-subscription-menu-mine").get_sensitive());
  shown.calls.set.clear();
  click(bareSwitch);
  // A switch shown on because of a download asks for off, which gives the user a way to stop it.
  EXPECT_EQ(shown.calls.set, (std::vector<std::pair<std::string, bool>>{{"bare", false}}));

  // For a site every line is wrapped.
  values.scope = AdBlockScope{"site.example", url("https://site.example/")};
  shown.view->update(values);
  EXPECT_EQ(shown.rowTexts("mine")[1], adBlockSubscriptionStatusLine(values.state.subscriptions[1], false, true));
}

TEST(AdBlockSubscriptionsPageTest, DeleteAsksFirstAndEscapeOnlyCancels) {
  ShownScreen shown(listValues());
  shown.openSubscriptions();
  click(shown.button("ad-block-delete-subscription-bare"));
  ASSERT_TRUE(shown.view->deleteCandidate());
  EXPECT_TRUE(shown.find("ad-block-delete-dialog")->get_visible());
  // "bare" has no name, so the dialog shows its address, as the row does.
  EXPECT_EQ(shown.text("ad-block-delete-subject"), "http://lists.example/bare.txt");
  // The panel behind the dialog must not react while the question is open.
  EXPECT_FALSE(shown.find("ad-block-panel")->get_sensitive());
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_FALSE(shown.view->deleteCandidate());
  // Escape closes the dialog and goes no further; the page behind it does not go back.
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::subscriptions);
  EXPECT_TRUE(shown.calls.removed.empty());

  // The context-menu entry and a long press on the label ask too; a built-in row ignores the press.
  click(shown.button("ad-block-delete-subscription-menu-mine"));
  ASSERT_TRUE(shown.view->deleteCandidate());
  EXPECT_EQ(shown.view->deleteCandidate()->id, "mine");
  click(shown.button("ad-block-delete-cancel"));
  EXPECT_FALSE(shown.view->deleteCandidate());
  auto longPress = [&](const std::string& id) {
    auto& label = shown.button("ad-block-subscription-row-" + id);
    // The model belongs to the caller, and each item taken from it carries its own reference;
    // hence the unref in the loop and the one after it.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(label.gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
      auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      // Emits the gesture's signal directly, so the test needs no pointer and no waiting. A widget
      // without such a gesture is left alone.
      if (GTK_IS_GESTURE_LONG_PRESS(object)) g_signal_emit_by_name(object, "pressed", 4.0, 4.0);
      g_object_unref(object);
    }
    g_object_unref(controllers);
  };
  longPress(AdBlockSubscription::builtIns()[0].id);
  EXPECT_FALSE(shown.view->deleteCandidate());
  // Reached while downloading: the press still asks; removal is the owner's (it cancels first).
  auto values = listValues();
  values.downloadingIDs = {"mine"};
  shown.view->update(values);
  longPress("mine");
  ASSERT_TRUE(shown.view->deleteCandidate());
  // The dialog keeps the copy it was opened with.
  values.state.subscriptions[1].name = "Renamed";
  shown.view->update(values);
  // The state now says "Renamed", but the question must go on naming what the user chose to
  // delete.
  EXPECT_EQ(shown.text("ad-block-delete-subject"), "Mine");
  click(shown.button("ad-block-delete-confirm"));
  // Confirming passes the id to the owner once. The row itself goes only when the owner sends new
  // values.
  EXPECT_EQ(shown.calls.removed, std::vector<std::string>{"mine"});
  EXPECT_FALSE(shown.view->deleteCandidate());
  EXPECT_TRUE(shown.find("ad-block-panel")->get_sensitive());
}

TEST(AdBlockNewSubscriptionFormTest, SaveOnlyForWebAddressesAndReturnSavesNothing) {
  ShownScreen shown(listValues());
  shown.openSubscriptions();
  click(shown.button("ad-block-add-subscription"));
  ASSERT_EQ(shown.view->screen(), AdBlockScreen::newSubscription);
  auto& title = shown.entry("ad-block-subscription-title");
  auto& address = shown.entry("ad-block-subscription-url");
  testsupport::spinUntil([&] { return address.get_mapped(); });
  EXPECT_EQ(testsupport::unnamedControls(*shown.view), std::vector<std::string>{});
  auto& save = shown.button("ad-block-subscription-save");
  // An empty address cannot be saved, so the button starts out disabled.
  EXPECT_FALSE(save.get_sensitive());
  for (const char* refused : {"ftp://x.example/l.txt", "x.example/l.txt", "https:///l.txt", "javascript:x"}) {
    address.set_text(refused);
    // Checked after every change of text, because the button follows the field as it is typed in
    // and not just on a click.
    EXPECT_FALSE(save.get_sensitive()) << refused;
  }
  // Long enough to show that no length limit cuts the title on its way to the owner.
  const std::string longTitle(10'000, 'T');
  title.set_text("  " + longTitle + " ");
  address.set_text(" https://x.example/l.txt\n");
  // White space around the address does not block saving, since the check trims it first.
  EXPECT_TRUE(save.get_sensitive());
  // Return in either field neither saves nor moves on.
  g_signal_emit_by_name(title.gobj(), "activate");
  g_signal_emit_by_name(address.gobj(), "activate");
  EXPECT_TRUE(shown.calls.added.empty());
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::newSubscription);

  // Back and forth keeps both texts.
  click(shown.button("ad-block-back"));
  click(shown.button("ad-block-add-subscription"));
  // The field keeps the text exactly as typed. Trimming happens only in the values handed to the
  // owner, as the check after the save shows.
  EXPECT_EQ(std::string(address.get_text()), " https://x.example/l.txt\n");
  EXPECT_TRUE(save.get_sensitive());

  click(save);
  ASSERT_EQ(shown.calls.added.size(), 1u);
  EXPECT_EQ(shown.calls.added[0], std::make_pair(longTitle, std::string("https://x.example/l.txt")));
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::subscriptions);
  click(shown.button("ad-block-add-subscription"));
  // Saving empties the form, while going back, as above, keeps it.
  EXPECT_EQ(std::string(title.get_text()), "");
  EXPECT_EQ(std::string(address.get_text()), "");
  EXPECT_FALSE(save.get_sensitive());
  // A blank title is saved empty.
  title.set_text(" \t ");
  address.set_text("HTTP://x.example/other.txt");
  click(save);
  // White space alone counts as no title, and the scheme keeps its capitals.
  EXPECT_EQ(shown.calls.added.back(), std::make_pair(std::string(), std::string("HTTP://x.example/other.txt")));
}

TEST(AdBlockUpdateDialogTest, ProgressFollowsDownloadsAndEscapeActsOnTheTopmostDialog) {
  auto values = listValues();
  ShownScreen shown(values);
  shown.openSubscriptions();
  // Nothing on in the scope: a toast, no run.
  auto none = values;
  // Clears only the selection; the lists stay in the state, so it is the selection that decides
  // what an update run covers.
  none.selection.enabledSubscriptionIDs.clear();
  shown.view->update(none);
  click(shown.button("ad-block-update"));
  EXPECT_FALSE(shown.view->isUpdating());
  ASSERT_TRUE(shown.view->toastMessage());

  // Two lists on.
  values.selection.enabledSubscriptionIDs = {"mine", "bare"};
  // The owner never starts a real download here. The test plays its part by changing
  // downloadingIDs and calling update().
  shown.view->update(values);
  click(shown.button("ad-block-update"));
  ASSERT_TRUE(shown.view->isUpdating());
  auto* progress = shown.find("ad-block-update-progress");
  EXPECT_TRUE(progress->get_visible());
  EXPECT_EQ(shown.text("ad-block-update-progress-title"), "2/2"); // nothing downloading yet
  // The owner is asked from the main loop some time after the click, so the dialog is up before
  // any download starts.
  TALVO_WAIT_UNTIL(!shown.calls.updates.empty());
  EXPECT_EQ(shown.calls.updates[0], (IDs{"mine", "bare"}));
  values.downloadingIDs = {"mine", "bare"};
  shown.view->update(values);
  // Both lists are loading, so none is finished and the first is being worked on.
  EXPECT_EQ(shown.text("ad-block-update-progress-title"), "1/2");
  values.downloadingIDs = {"bare"};
  shown.view->update(values);
  EXPECT_EQ(shown.text("ad-block-update-progress-title"), "2/2");
  values.downloadingIDs = {};
  shown.view->update(values);
  // With no id left the run does not close at once, so the test has to wait for its end.
  TALVO_WAIT_UNTIL(!shown.view->isUpdating());
  EXPECT_FALSE(progress->get_visible());
  // A run that ends by itself must not send a cancel.
  EXPECT_TRUE(shown.calls.cancels.empty());

  // Help < delete < progress: Escape acts on the topmost each time. No
  // pointer reaches a covered page, so the buttons' signals stand in for it.
  click(shown.button("ad-block-back"));
  click(shown.button("ad-block-custom-rules-row"));
  click(shown.button("ad-block-help"));
  ASSERT_TRUE(shown.view->showsHelp());
  click(shown.button("ad-block-delete-subscription-bare"));
  ASSERT_TRUE(shown.view->deleteCandidate());
  auto* help = shown.find("ad-block-help-dialog");
  // Each open dialog disables the one beneath it, so only the topmost can be used.
  EXPECT_FALSE(help->get_sensitive());
  click(shown.button("ad-block-update"));
  ASSERT_TRUE(shown.view->isUpdating());
  // is_sensitive() also takes the parents into account, so it shows the button blocked even when a
  // container around it was disabled; get_sensitive() would report just the button's own flag.
  EXPECT_FALSE(shown.button("ad-block-delete-cancel").is_sensitive());
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_FALSE(shown.view->isUpdating());
  ASSERT_EQ(shown.calls.cancels.size(), 1u);
  // The cancel names every list of the run, although none had begun to download.
  EXPECT_EQ(shown.calls.cancels[0], (IDs{"mine", "bare"}));
  ASSERT_TRUE(shown.view->deleteCandidate());
  EXPECT_TRUE(shown.button("ad-block-delete-cancel").is_sensitive());
  // The delete dialog is open again as the topmost, so help has to stay disabled until that one
  // closes too.
  EXPECT_FALSE(help->get_sensitive());
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_FALSE(shown.view->deleteCandidate());
  EXPECT_TRUE(shown.calls.removed.empty());
  EXPECT_TRUE(help->get_sensitive());
  EXPECT_TRUE(activateShortcut(*shown.view, "Escape"));
  EXPECT_FALSE(shown.view->showsHelp());
  // Three presses closed three dialogs and none reached the page, which is still the one help was
  // opened from.
  EXPECT_EQ(shown.view->screen(), AdBlockScreen::customRules);
  // The cancelled run's late start finds nothing to request.
  testsupport::spinFor(std::chrono::milliseconds(300));
  // The one entry is from the first run.
  EXPECT_EQ(shown.calls.updates.size(), 1u);
}

TEST(AdBlockSubscriptionsPageTest, TextsFollowTheAppLanguage) {
  ShownScreen shown(listValues());
  shown.openSubscriptions();
  const std::string english = shown.rowTexts("mine")[1];
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  // Storing the tag is not enough: the texts are built again when this signal arrives, without a
  // call to update().
  AppLanguage::signalChanged().emit();
  const std::string chinese = shown.rowTexts("mine")[1];
  // The setting is shared by the whole process, so it is removed and announced again; otherwise
  // later tests would run in Chinese.
  runtime::UserDefaults::standard().remove(AppLanguage::storedTagKey);
  AppLanguage::signalChanged().emit();
  EXPECT_NE(chinese, english);
  // The count is 0 and the word is "never updated" because the subscription still has its default
  // fields.
  EXPECT_EQ(chinese, AppLanguage::localizedIn("zh-Hans", "adBlock.subscriptionMetadata", std::int64_t{0},
                                              AppLanguage::localizedIn("zh-Hans", "adBlock.neverUpdated")));
  EXPECT_EQ(shown.rowTexts("mine")[1], english);
}

} // namespace
