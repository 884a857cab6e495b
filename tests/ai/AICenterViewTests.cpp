// The AI centre's widgets, driven through their own controls: the provider
// editor against the private keyring, the chat against the provider fake,
// and the history with its search, deletes, clearing and detail.
#include <gtest/gtest.h>

#include "ai/AICenterFixture.h"
#include "ai/views/TalvoAICenterView.h"
#include "app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"

using aicentertest::AICenterFixture;
using foundation::UUID;
using testsupport::findWidget;
using testsupport::namedWidget;

namespace {

// show() must run before control(), has(), press() or selectTab(), since they all look inside the
// view it makes. The store, the fake server and the model come from the base fixture.
class AICenterViewTest : public AICenterFixture {
protected:
  // The window must let go of the view before the view is destroyed, because the fixture owns the
  // view and the window only shows it. A test that never called show() has no window, and one that
  // already destroyed its view passes through here unharmed, as unsetting and resetting twice does
  // nothing.
  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    window.reset();
  }

  // Filled by the callbacks given to the view, so a test can tell a request to open a page or to
  // dismiss the centre from what the view does itself.
  std::vector<foundation::URL> opened;
  int dismissed = 0;
  std::unique_ptr<TalvoAICenterView> view;
  std::unique_ptr<Gtk::Window> window;

  // The view is put in a presented window before start(), because has() asks whether a widget is
  // really drawable and that needs a mapped window.
  void show(aicentertest::ModelOptions options = {}) {
    view = std::make_unique<TalvoAICenterView>(
        makeModel({}, std::move(options)),
        TalvoAICenterViewInputs{.dismiss = [this] { ++dismissed; },
                                .openURL = [this](const foundation::URL& url) { opened.push_back(url); },
                                .showsCloseButton = true,
                                .isModalPresentation = true});
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 760);
    window->set_child(*view);
    window->present();
    view->start();
    // Lets the main loop handle the mapping and whatever start() has queued before the test looks
    // at a widget.
    testsupport::spinFor(std::chrono::milliseconds(50));
  }

  // The widget is looked up by name and then cast, so one of another class than the one asked for
  // is reported as missing too.
  template <typename Widget = Gtk::Button>
  Widget& control(const std::string& name) {
    auto* found = dynamic_cast<Widget*>(findWidget(*view, name));
    if (!found) ADD_FAILURE() << "no control " << name;
    return *found;
  }
  // A widget that exists but is hidden or on a page not shown counts as absent.
  // EXPECT_FALSE(has(...)) therefore holds whether the view removes a control or only hides it.
  bool has(const std::string& name) {
    auto* found = findWidget(*view, name);
    return found && found->is_drawable();
  }
  // The short turn of the main loop covers handlers that run just after the click. Work that takes
  // longer, such as storing a key or waiting for the server, needs TALVO_WAIT_UNTIL after it.
  void press(const std::string& name) {
    click(control(name));
    testsupport::spinFor(std::chrono::milliseconds(20));
  }
  // Sets the toggle without turning the main loop, so checks right after it rely on the tab
  // changing within the signal itself.
  void selectTab(const std::string& raw) { control<Gtk::ToggleButton>("ai.tab." + raw).set_active(true); }

  // All messages get the user role, even one that reads like an answer, and all entries share one
  // page address. Only titles and texts tell the entries apart.
  void record(std::string title, std::vector<std::string> texts) {
    TalvoAIPageContext context(std::move(title), *foundation::URL::parse("https://example.test/x"));
    std::vector<TalvoAIMessage> messages;
    for (auto& text : texts) messages.push_back({UUID::random(), TalvoAIMessage::Role::user, std::move(text)});
    store->recordHistory(context, fakeProvider(), std::nullopt, std::move(messages));
  }
};

} // namespace

TEST_F(AICenterViewTest, EveryPresentationOpensOnTheChatWithTheHeaderMenus) {
  show();
  EXPECT_TRUE(control<Gtk::ToggleButton>("ai.tab.chat").get_active());
  EXPECT_TRUE(has("ai.provider.menu"));
  EXPECT_FALSE(control<Gtk::MenuButton>("ai.model.menu").get_sensitive()) << "no provider: no model to choose";
  EXPECT_TRUE(has("ai.chat.empty"));
  EXPECT_EQ(control<Gtk::Label>("ai.chat.address").get_text().raw(), "https://example.test/article");
  EXPECT_FALSE(control("ai.chat.send").get_sensitive()) << "nothing to send yet";
  selectTab("settings");
  // The header changes with the tab: the provider menu goes with the chat and the clear button
  // with the history, so settings shows neither.
  EXPECT_FALSE(has("ai.provider.menu"));
  EXPECT_FALSE(has("ai.history.clear"));
  press("ai.center.close");
  EXPECT_EQ(dismissed, 1);
}

TEST_F(AICenterViewTest, AddingAProviderChecksItStoresTheKeyMaskedAndDeletesAfterConfirmation) {
  show();
  selectTab("settings");
  press("ai.provider.add");
  ASSERT_NE(view->editor(), nullptr);
  EXPECT_FALSE(has("ai.provider.delete")) << "a new provider has nothing to delete";

  // Switching the type carries the untouched defaults along.
  press("ai.provider.type.deepSeek");
  EXPECT_EQ(control<Gtk::Entry>("ai.provider.name").get_text().raw(),
            TalvoAIProviderTypes::defaultProviderName(TalvoAIProviderType::deepSeek));
  // Back to the compatible type before a name is typed; from then on "Loopback" is the user's own.
  press("ai.provider.type.compatible");

  control<Gtk::Entry>("ai.provider.name").set_text("Loopback");
  // These are an address without a host, a scheme in capitals and plain http to another machine.
  // The store is checked after each, so a refusal that still saved something would show.
  for (const char* bad : {"https:foo", "HTTPS://127.0.0.1", "http://192.168.1.5:11434/v1"}) {
    SCOPED_TRACE(bad);
    control<Gtk::Entry>("ai.provider.baseURL").set_text(bad);
    press("ai.provider.save");
    EXPECT_TRUE(has("ai.provider.error"));
    EXPECT_EQ(control<Gtk::Label>("ai.provider.error").get_text().raw(), AppLanguage::localized("ai.provider.invalid"));
    EXPECT_TRUE(store->providers().empty());
  }
  control<Gtk::Entry>("ai.provider.baseURL").set_text(server.httpsURL("/"));
  // The spaces are trimmed on saving, and the single name becomes the provider's whole model list,
  // {"model-a"}.
  control<Gtk::Entry>("ai.provider.currentModel").set_text("  model-a ");

  auto& key = control<Gtk::Entry>("ai.provider.key");
  key.set_text("sk-typed");
  EXPECT_FALSE(key.get_visibility()) << "the key is masked";
  EXPECT_EQ(key.get_placeholder_text().raw(), AppLanguage::localized("ai.provider.key"));
  press("ai.provider.showKey");
  EXPECT_TRUE(key.get_visibility());
  EXPECT_EQ(key.get_text().raw(), "sk-typed") << "show keeps the typed key";
  press("ai.provider.showKey");
  EXPECT_FALSE(key.get_visibility());
  // With undo on, a key cleared from the field could be brought back by an undo.
  EXPECT_FALSE(gtk_editable_get_enable_undo(GTK_EDITABLE(key.gobj()))) << "a key stays out of the undo history";

  press("ai.provider.save");
  // Saving ends later, on the main loop, since the key goes to the keyring. The editor closing is
  // the sign that it worked.
  TALVO_WAIT_UNTIL(view->editor() == nullptr);
  ASSERT_EQ(store->providers().size(), 1u);
  const auto saved = store->providers().front();
  EXPECT_EQ(saved.name, "Loopback");
  EXPECT_EQ(saved.models, std::vector<std::string>{"model-a"});
  // The first provider saved becomes the selected one without being chosen.
  EXPECT_EQ(store->selectedProviderID(), saved.id);
  // Empty means no answer yet, which a plain bool could not tell from "no key stored". The store
  // answers through the callback.
  std::optional<bool> stored;
  store->hasAPIKey(saved.id, [&](bool has) { stored = has; });
  TALVO_WAIT_UNTIL(stored.has_value());
  EXPECT_TRUE(*stored);
  EXPECT_TRUE(has("ai.provider.selectedMark"));

  // Opening it again: an empty key field whose placeholder says a key is stored.
  auto* row = view->settings().row(saved.id);
  ASSERT_NE(row, nullptr);
  click(*row);
  ASSERT_NE(view->editor(), nullptr);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*view->editor(), "ai.provider.key").get_text().raw(), "");
  // Whether a key is stored is also learned through a later answer, so the placeholder is waited
  // for while the empty field can be checked at once.
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Entry>(*view->editor(), "ai.provider.key").get_placeholder_text().raw() ==
                   AppLanguage::localized("ai.provider.keyStored"));

  press("ai.provider.delete");
  EXPECT_TRUE(has("ai.provider.deleteConfirmation"));
  press("ai.provider.deleteConfirmation.cancel");
  EXPECT_FALSE(has("ai.provider.deleteConfirmation"));
  EXPECT_EQ(store->providers().size(), 1u);
  press("ai.provider.delete");
  press("ai.provider.deleteConfirmation.confirm");
  TALVO_WAIT_UNTIL(view->editor() == nullptr);
  EXPECT_TRUE(store->providers().empty());
  // With the last provider gone the selection is emptied as well, so no id is left pointing at a
  // deleted provider.
  EXPECT_FALSE(store->selectedProviderID());
}

TEST_F(AICenterViewTest, TheEditorsCancelAndEscapeStoreNothingAndClearTheKey) {
  show();
  view->startAddingProvider();
  control<Gtk::Entry>("ai.provider.key").set_text("sk-never");
  auto* keyField = &namedWidget<Gtk::Entry>(*view->editor(), "ai.provider.key");
  // Escape closes the innermost open thing first. Here that is the editor, so the dismiss callback
  // must not be called.
  view->escape();
  EXPECT_EQ(keyField->get_text().raw(), "") << "the typed key leaves the field as the editor closes";
  EXPECT_EQ(view->editor(), nullptr);
  view->startAddingProvider();
  press("ai.provider.cancel");
  EXPECT_EQ(view->editor(), nullptr);
  EXPECT_TRUE(store->providers().empty());
  EXPECT_EQ(dismissed, 0) << "Escape closed the editor, not the centre";
}

TEST_F(AICenterViewTest, TheAnswerStreamsIntoTheBubbleAndClosingTheCentreStopsIt) {
  // The answer is held open after its two pieces, so the chat stays in its answering state for the
  // checks below.
  server.handle(chatPath, heldAnswer({"Streaming ", "answer"}));
  saveProvider(fakeProvider(), "sk-test-1");
  show();
  control<Gtk::TextView>("ai.chat.prompt").get_buffer()->set_text("Tell me");
  EXPECT_TRUE(control("ai.chat.send").get_sensitive());
  press("ai.chat.send");
  // The question and the growing answer are the two messages; the pieces are joined into the
  // second one.
  TALVO_WAIT_UNTIL(view->model().messages().size() == 2 &&
                   view->model().messages().back().content == "Streaming answer");
  auto* bubble = view->chat().bubble(view->model().messages().back().id);
  ASSERT_NE(bubble, nullptr);
  // Pieces that come close together reach the bubble a moment later, together.
  TALVO_WAIT_UNTIL(bubble->text() == "Streaming answer");
  EXPECT_EQ(control<Gtk::TextView>("ai.chat.prompt").get_buffer()->get_text().raw(), "");
  // Send and Stop are one button. The prompt is empty by now, which would disable Send, so being
  // enabled shows that it has become Stop.
  EXPECT_TRUE(control("ai.chat.send").get_sensitive()) << "Stop stays available";
  EXPECT_FALSE(control("ai.quick.summary").get_sensitive()) << "chips wait for the answer";

  // The same order as in TearDown, done early so that the server can be watched afterwards.
  // Destroying the view ends the request, which the server counts as aborted.
  window->unset_child();
  view.reset();
  TALVO_WAIT_UNTIL(server.abortedCount(chatPath) == 1u);
  // An answer that was cut short is not recorded in the history.
  EXPECT_TRUE(store->history().empty());
}

// Refusals stand outside the scrolled fields, over the buttons: seen without scrolling.
TEST_F(AICenterViewTest, ALocalModelServerIsTakenAndARefusalIsInSight) {
  show();
  selectTab("settings");
  press("ai.provider.add");
  press("ai.provider.type.compatible");
  control<Gtk::Entry>("ai.provider.name").set_text("Local");
  control<Gtk::Entry>("ai.provider.currentModel").set_text("llama");
  // Plain http to a host on the network is refused, while the same scheme to the loopback server
  // is accepted below. The host makes the difference, not the scheme alone.
  control<Gtk::Entry>("ai.provider.baseURL").set_text("http://example.com/v1");
  press("ai.provider.save");
  auto& error = control<Gtk::Label>("ai.provider.error");
  EXPECT_TRUE(error.is_drawable());
  EXPECT_FALSE(error.is_ancestor(control<Gtk::ScrolledWindow>("ai.provider.form")));
  EXPECT_TRUE(store->providers().empty());

  control<Gtk::Entry>("ai.provider.baseURL").set_text(server.url("/v1"));
  press("ai.provider.save");
  TALVO_WAIT_UNTIL(view->editor() == nullptr);
  ASSERT_EQ(store->providers().size(), 1u);
  EXPECT_EQ(store->providers().front().baseURL, server.url("/v1"));
}

// Run on a bus without a Secret Service: the key cannot be stored, and the editor says so and stays.
TEST_F(AICenterViewTest, NoSecretServiceAKeyThatCannotBeStoredIsSaidAndTheEditorStays) {
  show();
  selectTab("settings");
  press("ai.provider.add");
  press("ai.provider.type.compatible");
  control<Gtk::Entry>("ai.provider.name").set_text("Keyless");
  control<Gtk::Entry>("ai.provider.currentModel").set_text("model-a");
  control<Gtk::Entry>("ai.provider.baseURL").set_text(server.httpsURL("/"));
  control<Gtk::Entry>("ai.provider.key").set_text("sk-nowhere");
  press("ai.provider.save");
  // The refusal comes back later from the key store, so the error is waited for. The provider must
  // not be saved without the key typed for it.
  TALVO_WAIT_UNTIL(has("ai.provider.error"));
  EXPECT_EQ(control<Gtk::Label>("ai.provider.error").get_text().raw(), AppLanguage::localized("ai.error.keychain"));
  EXPECT_NE(view->editor(), nullptr);
  EXPECT_TRUE(store->providers().empty());
}

TEST_F(AICenterViewTest, AMissingKeyShowsItsErrorOnTheSettingsTab) {
  // Saved without a key, so the provider can be chosen and only sending fails.
  saveProvider(fakeProvider(), std::nullopt);
  show();
  control<Gtk::TextView>("ai.chat.prompt").get_buffer()->set_text("Question");
  press("ai.chat.send");
  TALVO_WAIT_UNTIL(view->model().selectedTab() == TalvoAICenterTab::settings);
  EXPECT_TRUE(control<Gtk::ToggleButton>("ai.tab.settings").get_active());
  EXPECT_EQ(control<Gtk::Label>("ai.error").get_text().raw(), AppLanguage::localized("ai.error.missingKey"));
  selectTab("chat");
  // The question must still be in the prompt after the failure, so the user can add a key and send
  // it again without retyping.
  EXPECT_EQ(control<Gtk::TextView>("ai.chat.prompt").get_buffer()->get_text().raw(), "Question");
  EXPECT_TRUE(has("ai.chat.error"));
}

TEST_F(AICenterViewTest, HistorySearchDeleteClearAndDetail) {
  record("Weather today", {"Rain?", "Showers"});
  record("Cooking notes", {"Soup"});
  show();
  selectTab("history");
  EXPECT_TRUE(has("ai.history.clear"));
  // The history is newest first: the weather entry was recorded before the cooking one and so
  // stands at index 1. Both are copied, because the list shrinks further down.
  const auto weather = store->history()[1];
  const auto cooking = store->history()[0];
  EXPECT_TRUE(has("ai.history.row." + weather.id.uuidString()));

  auto& search = control<Gtk::Entry>("ai.history.search");
  // Matches the message "Showers" and no title, so this also shows that the texts are searched.
  search.set_text("SHOWERS");
  EXPECT_TRUE(has("ai.history.row." + weather.id.uuidString()));
  EXPECT_FALSE(has("ai.history.row." + cooking.id.uuidString()));
  search.set_text("nothing like it");
  // An empty result has its own title here, different from the one for a history with no entries,
  // checked at the end.
  EXPECT_EQ(control<Gtk::Label>("ai.history.emptyTitle").get_text().raw(),
            AppLanguage::localized("ai.history.noResults"));
  search.set_text("   ");
  EXPECT_TRUE(has("ai.history.row." + cooking.id.uuidString())) << "spaces filter nothing";
  selectTab("chat");
  selectTab("history");
  EXPECT_EQ(search.get_text().raw(), "   ") << "the search survives a tab switch";
  search.set_text("");

  // The detail: open its page, or only close for an address that does not parse.
  click(control("ai.history.row." + weather.id.uuidString()));
  ASSERT_NE(view->historyDetail(), nullptr);
  EXPECT_FALSE(view->model().store().history().empty());
  press("ai.history.openPage");
  EXPECT_EQ(view->historyDetail(), nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().string(), "https://example.test/x");

  press("ai.history.delete." + cooking.id.uuidString());
  TALVO_WAIT_UNTIL(store->history().size() == 1u);
  EXPECT_EQ(store->history().front().id, weather.id);

  press("ai.history.clear");
  EXPECT_TRUE(has("ai.history.clearConfirmation"));
  // is_sensitive() also takes the parents into account, where get_sensitive() reads only the
  // button's own flag. The whole card is disabled, so only the former shows it.
  EXPECT_FALSE(control("ai.center.close").is_sensitive()) << "the card waits under the question";
  press("ai.history.clearConfirmation.cancel");
  EXPECT_EQ(store->history().size(), 1u);
  press("ai.history.clear");
  press("ai.history.clearConfirmation.confirm");
  EXPECT_TRUE(store->history().empty());
  EXPECT_FALSE(has("ai.history.clear"));
  EXPECT_EQ(control<Gtk::Label>("ai.history.emptyTitle").get_text().raw(), AppLanguage::localized("ai.history.empty"));
}

TEST_F(AICenterViewTest, AnUnparsableHistoryAddressOnlyClosesTheDetail) {
  show();
  // The entry is never stored; the detail shows what it is handed. Its address does not parse, so
  // opening the page has no URL to pass to the callback.
  TalvoAIHistoryEntry broken{UUID::random(), foundation::Date::now(), "Broken", "not a url", "P", "m", {}};
  view->showHistoryDetail(broken);
  ASSERT_NE(view->historyDetail(), nullptr);
  press("ai.history.openPage");
  EXPECT_EQ(view->historyDetail(), nullptr);
  EXPECT_TRUE(opened.empty());
  view->showHistoryDetail(broken);
  view->escape();
  EXPECT_EQ(view->historyDetail(), nullptr);
  // Escape closed only the detail, as it does with the editor.
  EXPECT_EQ(dismissed, 0);
}
