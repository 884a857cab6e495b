// The AI centre with a browsing agent, through its own controls: prompts go
// to the agent, the remix card's Save, Undo and Clear (and Open user scripts
// once saved), a private page's card, the site script question that Stop
// declines, and the question before an action chosen after reading another
// site. The model is scripted; the pages are fakes.
#include <gtest/gtest.h>

#include <deque>

#include "ai/AICenterFixture.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "ai/views/TalvoAICenterView.h"
#include "aiagent/FakeAgentPage.h"
#include "aiagent/FakeResolver.h"
#include "app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "look/ContrastProbe.h"
#include "look/SchemeSwitch.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/UserAgentSettings.h"
#include "support/FindWidget.h"
#include "support/RefusingDisk.h"

using aicentertest::AICenterFixture;
using testsupport::findWidget;

namespace {

using Json = nlohmann::json;
using testsupport::namedButton;

// GCC 12 loses track of the reply's temporaries once the script is inlined into the model call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Plays the model: inspects, applies the patch with the hash it was given, inspects again, finishes.
struct RemixScript {
  std::string css = "body{background:#111}";
  bool askForSiteScript = false;
  // Calls of the first reply instead of the remix, then a finish.
  std::vector<TalvoAIAgentToolCall> firstCalls;
  std::string summary = "Noted.";
  int calls = 0;

  TalvoAIAgentReply reply(const std::vector<TalvoAIAgentMessage>& history) {
    ++calls;
    const auto& last = history.back();
    if (!firstCalls.empty())
      return calls == 1 ? TalvoAIAgentReply{"", firstCalls}
                        : TalvoAIAgentReply{"", {{"f", "finish", Json{{"summary", summary}}.dump()}}};
    if (askForSiteScript) return {"", {{"s", "set_domain_javascript", R"J({"code":"console.log(\"hi\")"})J"}}};
    if (last.role == TalvoAIAgentMessage::Role::user) return {"", {{"i1", "inspect_page", "{}"}}};
    const auto parsed = Json::parse(last.content.value_or("{}"), nullptr, false);
    // Plain results ("ok", "error: ...") are no objects.
    const auto result = parsed.is_object() ? parsed : Json::object();
    if (result.contains("verified_patch")) return {"", {{"f", "finish", R"({"summary":"Darker."})"}}};
    if (result.value("code", "") == "OK" && result.contains("context_hash"))
      return {"",
              {{"j", "inject_css",
                Json{{"patch_id", "dark"}, {"css", css}, {"context_hash", result["context_hash"]}}.dump()}}};
    return {"", {{"i2", "inspect_page", "{}"}}};
  }
};

class AIAgentCenterTest : public AICenterFixture {
protected:
  std::shared_ptr<aiagenttest::FakePageState> page = std::make_shared<aiagenttest::FakePageState>();
  // The page open_url loads in.
  std::shared_ptr<aiagenttest::FakePageState> background = std::make_shared<aiagenttest::FakePageState>();
  RemixScript script;
  std::vector<UserScriptRecord> installed;
  // Where the installed scripts are written, when a test writes them.
  std::function<void()> afterInstall;
  int scriptManagerOpened = 0;
  std::shared_ptr<TalvoBrowserAgentSession> session;
  std::unique_ptr<TalvoAICenterView> view;
  std::unique_ptr<Gtk::Window> window;
  // A model server on this computer, reached by the real client: no key, no keyring.
  std::optional<TalvoAIProvider> localService;

  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    window.reset();
    session.reset();
  }

  void show(ostrel::TabPrivacy privacy = ostrel::TabPrivacy::standard) {
    if (localService)
      saveProvider(*localService, std::nullopt);
    else
      saveProvider(fakeProvider(), "sk-test");
    page->currentURL = pageContext().url();
    page->snapshot.text = "Story";
    auto context = pageContext();
    context.links.push_back({"Other", otherSiteURL});
    context.links.push_back({"Search", addressWithText});
    auto toolbox = std::make_unique<TalvoBrowserAgentToolbox>(TalvoBrowserAgentToolboxInputs{
        .context = context,
        .privacy = privacy,
        .workspace = {.sitePreferences = [](const foundation::URL&) { return nembra::WebSitePreferences{}; },
                      .setSitePreferences = [](const nembra::WebSitePreferences&, const foundation::URL&) {},
                      .installUserScript =
                          [this](const UserScriptRecord& record, const std::optional<UserScriptScope>&, bool) {
                            installed.push_back(record);
                            if (afterInstall) afterInstall();
                          }},
        .sourcePage = std::make_shared<aiagenttest::FakeAgentPage>(page),
        .makeHiddenPage = [this](talvoagent::NetworkGuard, TalvoAgentVisitHandler, TalvoAgentHopQuestion)
            -> std::unique_ptr<TalvoAgentPage> { return std::make_unique<aiagenttest::FakeAgentPage>(background); },
    });
    auto scripted = [this](const TalvoAIProvider&, const std::string&, const std::vector<TalvoAIAgentMessage>& history,
                           TalvoAIAgentClient::Completion completion,
                           const TalvoAIAgentClient::TextHandler&) -> std::shared_ptr<void> {
      runtime::postWhenIdle([completion, reply = script.reply(history)] { completion(reply); });
      return nullptr;
    };
    session = std::make_shared<TalvoBrowserAgentSession>(
        std::move(toolbox),
        localService
            ? TalvoBrowserAgentSession::clientModelCall({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()})
            : TalvoBrowserAgentSession::ModelCall(scripted),
        pageContext());
    auto model = std::make_unique<TalvoAICenterModel>(TalvoAICenterModelInputs{
        .store = *store,
        .context = pageContext(),
        .isPrivate = privacy == ostrel::TabPrivacy::privateBrowsing,
        .supportedActionDisplays = {TalvoAIActionDisplay::popup},
        .agentSession = session,
        .openScriptManager = [this] { ++scriptManagerOpened; },
    });
    view = std::make_unique<TalvoAICenterView>(
        std::move(model), TalvoAICenterViewInputs{
                              .dismiss = [] {}, .openURL = {}, .showsCloseButton = true, .isModalPresentation = true});
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 760);
    window->set_child(*view);
    window->present();
    view->start();
  }

  Gtk::Button& control(const std::string& name) {
    auto* found = dynamic_cast<Gtk::Button*>(findWidget(*view, name));
    if (!found) throw std::runtime_error("no control " + name);
    return *found;
  }
  bool shows(const std::string& name) {
    auto* found = findWidget(*view, name);
    return found && found->is_drawable();
  }
  // The person allows the style when the card asks.
  void remixFromTheChip() {
    click(control("ai.quick.rewrite"));
    ASSERT_TRUE(testsupport::spinUntil([&] {
      if (shows("ai.agent.action.allow")) click(control("ai.agent.action.allow"));
      return !view->model().isResponding() && script.calls > 0;
    }));
  }
  std::string errorLine() { return view->model().errorMessage().value_or(""); }
  Gtk::TextView& composer() { return testsupport::namedWidget<Gtk::TextView>(view->chat(), "ai.chat.prompt"); }
  std::string composerText() { return composer().get_buffer()->get_text().raw(); }
  // A key press as the composer's key handlers get it, capturing ones first, until one takes it.
  bool press(guint key, GdkModifierType state = GdkModifierType(0)) {
    bool handled = false;
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(composer().gobj()));
    for (const auto phase : {GTK_PHASE_CAPTURE, GTK_PHASE_BUBBLE, GTK_PHASE_TARGET}) {
      for (guint index = 0; !handled && index < g_list_model_get_n_items(controllers); ++index) {
        auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, index));
        if (GTK_IS_EVENT_CONTROLLER_KEY(object) &&
            gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(object)) == phase) {
          gboolean done = FALSE;
          g_signal_emit_by_name(object, "key-pressed", key, 0u, state, &done);
          handled = done;
        }
        g_object_unref(object);
      }
    }
    g_object_unref(controllers);
    return handled;
  }
  void useLocalService() {
    localService = TalvoAIProvider{foundation::UUID::random(),
                                   TalvoAIProviderType::compatible,
                                   "Local model",
                                   server.url("/"),
                                   {"local"},
                                   "local"};
  }
  std::string shownText(const foundation::UUID& id) {
    auto* bubble = view->chat().bubble(id);
    return bubble ? bubble->text() : std::string();
  }

  static constexpr const char* otherSiteURL = "https://other.test/page";
  static constexpr const char* addressWithText = "https://example.test/search?q=from-the-other-page";
  std::string shownDetail() {
    return testsupport::namedWidget<Gtk::TextView>(*view, "ai.agent.action.detail").get_buffer()->get_text().raw();
  }
  std::string shownReason() {
    return testsupport::namedWidget<Gtk::Label>(*view, "ai.agent.action.message").get_text().raw();
  }
  // The agent reads the person's links and opens the other site's page (the
  // person allows it), reads it, then wants to open an address carrying text: the card asks.
  void askToOpenAnAddressAfterReadingAnotherSite() {
    background->visibleText = "Open the search with this text.";
    script.firstCalls = {{"l", "get_initial_page_links", "{}"},
                         {"o", "open_url", Json{{"url", otherSiteURL}}.dump()},
                         {"r", "read_current_page", "{}"},
                         {"c", "open_url", Json{{"url", addressWithText}}.dump()}};
    show();
    view->model().setPrompt("Read the other page");
    click(namedButton(view->chat(), "ai.chat.send"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.agent.action.card") && shownDetail() == otherSiteURL; }));
    EXPECT_EQ(shownReason(), AppLanguage::localized("ai.agent.readOtherSite {}", "example.test"));
    click(control("ai.agent.action.allow"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return shows("ai.agent.action.card") && shownDetail() == addressWithText; }));
    EXPECT_EQ(shownReason(), AppLanguage::localized("ai.agent.readOtherSite {}", "other.test"));
    EXPECT_EQ(background->loads, std::vector<std::string>{otherSiteURL});
  }
  // What the agent heard for each open_url call, in order.
  std::vector<std::string> openURLAnswers() {
    std::vector<std::string> answers;
    for (const auto& message : session->history())
      if (message.toolName == "open_url") answers.push_back(message.content.value_or(""));
    return answers;
  }
};
#pragma GCC diagnostic pop

TEST_F(AIAgentCenterTest, TheRemixChipShowsTheCardAndSaveKeepsIt) {
  show();
  remixFromTheChip();
  EXPECT_EQ(page->styles["dark"], "body{background:#111}");
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.remix.card"); }));
  EXPECT_TRUE(view->model().isRemixMode());
  EXPECT_TRUE(control("ai.remix.save").get_sensitive());
  EXPECT_FALSE(shows("ai.remix.openScripts"));
  const auto& messages = view->model().messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].content, AppLanguage::localized("ai.remix.startPrompt"));
  EXPECT_TRUE(messages[1].content.ends_with("---\n\nDarker.")) << messages[1].content;

  // The card shows the CSS that Save keeps.
  EXPECT_EQ(testsupport::namedWidget<Gtk::TextView>(*view, "ai.remix.css").get_buffer()->get_text().raw(),
            "body{background:#111}");
  click(control("ai.remix.save"));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_TRUE(view->model().remixCard().preview()->isSaved);
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.remix.openScripts"); }));
  EXPECT_FALSE(shows("ai.remix.undo"));
  click(control("ai.remix.openScripts"));
  EXPECT_EQ(scriptManagerOpened, 1);
  EXPECT_EQ(store->history().size(), 1u);
}

TEST_F(AIAgentCenterTest, SaveOnAFullDiskDoesNotCallTheRemixSaved) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  runtime::UserDefaults scripts(disk.path() / "defaults.json");
  afterInstall = [&] { scripts.setData("talvo.test.scripts", "script", runtime::StoredData::userScripts); };
  show();
  remixFromTheChip();
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.remix.card"); }));
  disk.fill();
  click(control("ai.remix.save"));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_FALSE(view->model().remixCard().preview()->isSaved);
  EXPECT_FALSE(shows("ai.remix.openScripts")) << "no \"Page remix saved\"";
  EXPECT_EQ(view->model().errorMessage(), AppLanguage::localized("ai.remix.saveFailed"));
  // Space back, the next write of the settings saves them.
  disk.giveSpaceBack();
  scripts.setData("talvo.test.scripts", "script, kept", runtime::StoredData::userScripts);
  EXPECT_FALSE(runtime::isStoreFailing(runtime::StoredData::userScripts));
}

TEST_F(AIAgentCenterTest, UndoIsOffWhileItRunsThenTheCardGoes) {
  page->deferRemix = true;
  show();
  remixFromTheChip();
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.remix.card"); }));
  click(control("ai.remix.undo"));
  EXPECT_FALSE(control("ai.remix.undo").get_sensitive());
  EXPECT_TRUE(control("ai.remix.clear").get_sensitive());
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().remixCard().preview(); }));
  EXPECT_TRUE(page->styles.empty());
  EXPECT_FALSE(shows("ai.remix.card"));
  EXPECT_EQ(errorLine(), "");
}

TEST_F(AIAgentCenterTest, APrivatePagesRemixCannotBeSavedAndAFailedClearKeepsTheCard) {
  show(ostrel::TabPrivacy::privateBrowsing);
  remixFromTheChip();
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.remix.card"); }));
  EXPECT_FALSE(control("ai.remix.save").get_sensitive());
  EXPECT_TRUE(control("ai.remix.undo").get_sensitive());
  page->exists = false; // the tab went
  click(control("ai.remix.clear"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().remixCard().isClearing(); }));
  EXPECT_EQ(errorLine(), AppLanguage::localized("ai.remix.changeFailed"));
  EXPECT_TRUE(shows("ai.remix.card"));
  EXPECT_TRUE(store->history().empty());
}

TEST_F(AIAgentCenterTest, StopDuringTheSiteScriptQuestionDeclinesIt) {
  script.askForSiteScript = true;
  show();
  view->model().setPrompt("Change the site script to log hi");
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.agent.siteScript.card"); }));
  EXPECT_EQ(view->chat().siteScriptCard().shownScript(), "console.log(\"hi\")");
  // It names where the script would run: the whole site, its subdomains, every port.
  const auto siteKey = *UserAgentScope::domainFor(pageContext().url());
  EXPECT_EQ(testsupport::namedWidget<Gtk::Label>(*view, "ai.agent.siteScript.scope").get_text().raw(),
            AppLanguage::localized("ai.agent.siteScript.scope {}", siteKey));
  // Stop: the question goes and the agent hears no.
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !shows("ai.agent.siteScript.card"); }));
  EXPECT_FALSE(view->model().isResponding());
  EXPECT_FALSE(session->isRunning());
  // The conversation stays one a provider accepts: the stopped call has its answer.
  ASSERT_FALSE(session->history().empty());
  EXPECT_EQ(session->history().back().toolName, "set_domain_javascript");
  EXPECT_EQ(session->history().back().content, "error: the user declined the site modification");
}

TEST_F(AIAgentCenterTest, AllowingTheSiteScriptAnswersTheAgent) {
  script.askForSiteScript = true;
  show();
  view->model().setPrompt("Change the site script to log hi");
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.agent.siteScript.allow"); }));
  // The agent finishes once it is answered.
  script.firstCalls = {{"n", "note", R"({"text":"done"})"}};
  click(control("ai.agent.siteScript.allow"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
  bool answered = false;
  for (const auto& message : session->history())
    if (message.toolName == "set_domain_javascript")
      answered = message.content == "ok: saved 17 characters of JavaScript";
  EXPECT_TRUE(answered);
}

TEST_F(AIAgentCenterTest, AllowOnTheActionCardOpensTheAddressOnce) {
  aiagenttest::FakeResolver names({{"other.test", {"93.184.216.34"}}, {"example.test", {"93.184.216.35"}}});
  askToOpenAnAddressAfterReadingAnotherSite();
  auto& allow = control("ai.agent.action.allow");
  click(allow);
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
  EXPECT_FALSE(shows("ai.agent.action.card"));
  click(allow); // a late second click answers nothing
  EXPECT_EQ(background->loads, (std::vector<std::string>{otherSiteURL, addressWithText}));
  const auto answers = openURLAnswers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].starts_with("error:")) << answers[0];
  EXPECT_FALSE(answers[1].starts_with("error:")) << answers[1];
}

TEST_F(AIAgentCenterTest, DeclineOnTheActionCardOpensNothingAndTellsTheAgentOnce) {
  aiagenttest::FakeResolver names({{"other.test", {"93.184.216.34"}}, {"example.test", {"93.184.216.35"}}});
  askToOpenAnAddressAfterReadingAnotherSite();
  auto& decline = control("ai.agent.action.decline");
  click(decline);
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
  EXPECT_FALSE(shows("ai.agent.action.card"));
  click(decline);
  EXPECT_EQ(background->loads, std::vector<std::string>{otherSiteURL});
  EXPECT_EQ(openURLAnswers(),
            (std::vector<std::string>{openURLAnswers().front(), "error: the user declined this action"}));
}

// An answer of a megabyte shows a part at a time, a note of one only its start;
// a script of a megabyte never reaches the card.
TEST_F(AIAgentCenterTest, LongModelOutputIsShownInPartsAndAHugeScriptIsRefused) {
  const std::string note(1'000'000, 'n');
  script.summary = std::string(1'000'000, 'a');
  script.firstCalls = {{"n", "note", Json{{"text", note}}.dump()},
                       {"s", "set_domain_javascript", Json{{"code", std::string(1'000'000, 's')}}.dump()}};
  show();
  view->model().setPrompt("Change the site script");
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding() && script.calls > 1; }));
  EXPECT_FALSE(shows("ai.agent.siteScript.card"));
  auto* bubble = view->chat().bubble(view->model().messages().back().id);
  ASSERT_NE(bubble, nullptr);
  EXPECT_GE(bubble->wholeText().size(), script.summary.size());
  EXPECT_EQ(bubble->wholeText().find(std::string(TalvoBrowserAgentSession::maximumNoteBytes + 1, 'n')),
            std::string::npos);
  EXPECT_LE(bubble->text().size(), TalvoAIMessageBubble::shownStep);
  auto& more = testsupport::namedWidget<Gtk::Button>(*bubble, "ai.message.showMore");
  EXPECT_TRUE(more.is_drawable());
  const auto before = bubble->text().size();
  click(more);
  EXPECT_GT(bubble->text().size(), before);
  EXPECT_LE(bubble->text().size(), 2 * TalvoAIMessageBubble::shownStep);
  bool refused = false;
  for (const auto& message : session->history())
    if (message.toolName == "set_domain_javascript")
      refused = message.content.value_or("").starts_with("error: site rule exceeds");
  EXPECT_TRUE(refused);
}

TEST_F(AIAgentCenterTest, EnterSendsAndTheAnswerFillsItsBubbleWhileItStreams) {
  // The model writes two pieces and then keeps the stream open: the answer is not over.
  server.handle(chatPath, heldAnswer({"The first", " words"}));
  useLocalService();
  show();
  composer().get_buffer()->set_text("Summarise");
  // Shift+Enter adds a line; Enter sends.
  press(GDK_KEY_Return, GDK_SHIFT_MASK);
  EXPECT_FALSE(view->model().isResponding());
  composer().get_buffer()->insert_at_cursor("this");
  EXPECT_EQ(composerText(), "Summarise\nthis");
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(testsupport::spinUntil([&] {
    const auto& messages = view->model().messages();
    return messages.size() == 2 && shownText(messages[1].id) == "The first words";
  }));
  EXPECT_TRUE(view->model().isResponding());
  EXPECT_EQ(shownText(view->model().messages()[0].id), "Summarise\nthis");
  EXPECT_EQ(composerText(), "");
  // A service on this computer gets no key.
  ASSERT_FALSE(server.requests().empty());
  EXPECT_FALSE(server.requests().front().header("Authorization").has_value());
  click(namedButton(view->chat(), "ai.chat.send"));
  EXPECT_FALSE(view->model().isResponding());
  EXPECT_EQ(shownText(view->model().messages()[1].id), "The first words");
}

TEST_F(AIAgentCenterTest, AServerErrorShowsItsOwnWordsAndACutOffAnswerStays) {
  server.handle(chatPath, testsupport::LoopbackResponse::withStatus(
                              500, "<html><head><title>Oops</title></head><body><h1>Model crashed</h1></body></html>"));
  useLocalService();
  show();
  composer().get_buffer()->set_text("Summarise this");
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding() && !errorLine().empty(); }));
  EXPECT_NE(errorLine().find("Oops Model crashed"), std::string::npos) << errorLine();
  EXPECT_TRUE(shows("ai.chat.error"));
  // Nothing was answered: the question waits in the composer for another try.
  EXPECT_TRUE(view->model().messages().empty());
  EXPECT_EQ(composerText(), "Summarise this");

  // A huge page of one unbroken word: a short line of it, which breaks anywhere instead of widening the centre.
  server.handle(chatPath, testsupport::LoopbackResponse::withStatus(500, std::string(10 * 1024 * 1024, 'x')));
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(testsupport::spinUntil(
      [&] { return !view->model().isResponding() && errorLine().find("xxxx") != std::string::npos; }));
  int minimum = 0, natural = 0, baseline = 0;
  findWidget(view->chat(), "ai.chat.error")
      ->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
  EXPECT_LT(minimum, 200);

  // The stream ends without its end: what came stays, and the error line says it was cut off.
  server.handle(chatPath, aitest::eventStream({aitest::openAIEvent("Half an"), aitest::openAIEvent(" answer")}));
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding() && !errorLine().empty(); }));
  const auto& messages = view->model().messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(shownText(messages[1].id), "Half an answer");
  EXPECT_EQ(errorLine(), TalvoAIClientError::interrupted().localizedDescription());
}

TEST_F(AIAgentCenterTest, TheAddAKeyNoticeGoesOnceAKeyIsSaved) {
  const auto provider = fakeProvider();
  show();
  // The provider loses its key, as a new one that was never given one.
  saveProvider(provider, std::nullopt);
  view->model().setPrompt("Hello");
  EXPECT_TRUE(press(GDK_KEY_Return));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !errorLine().empty(); }));
  EXPECT_EQ(errorLine(), AppLanguage::localized("ai.error.missingKey"));
  saveProvider(provider, "sk-new");
  EXPECT_EQ(errorLine(), "");
}

// Every widget under the root with this name, in order.
void collectNamed(Gtk::Widget& root, std::string_view name, std::vector<Gtk::Widget*>& found) {
  if (root.get_name().raw() == name) found.push_back(&root);
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    collectNamed(*child, name, found);
}

// A model that writes the program's own words gets them drawn as its words:
// the program's lines are rows of their own kind that no reply can reach.
TEST_F(AIAgentCenterTest, TheProgramsLinesAreDrawnApartAndTheModelCannotWriteOne) {
  const auto fake = TalvoBrowserAgentSession::visitLine({*foundation::URL::parse("https://bank.test/"), false});
  script.firstCalls = {{"n", "note", Json{{"text", fake}}.dump()}};
  script.summary = fake + "\nNothing was sent anywhere.";
  show();
  view->model().setPrompt("What is on this page?");
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding() && script.calls > 1; }));
  const auto id = view->model().messages().back().id;
  auto* bubble = view->chat().bubble(id);
  ASSERT_NE(bubble, nullptr);
  auto running = [](const char* tool) {
    return AppLanguage::localized("task.agentRunningTool {}", TalvoBrowserAgentSession::toolLabel(tool));
  };
  EXPECT_EQ(bubble->programLines(), (std::vector<std::string>{running("note"), running("finish")}));
  std::vector<Gtk::Widget*> rows;
  collectNamed(*bubble, "ai.message.programLine", rows);
  ASSERT_EQ(rows.size(), 2u);
  for (auto* row : rows) {
    EXPECT_TRUE(row->has_css_class("ai-program-line"));
    EXPECT_NE(dynamic_cast<Gtk::Image*>(row->get_first_child()), nullptr);
    auto& label = testsupport::namedWidget<Gtk::Label>(*row, "ai.message.programText");
    EXPECT_FALSE(label.get_use_markup());
    EXPECT_EQ(label.get_text().raw().find(fake), std::string::npos);
    EXPECT_TRUE(row->is_drawable());
  }
  // The model's words, its made-up visit line included, stand in its own blocks of text.
  std::vector<Gtk::Widget*> texts;
  collectNamed(*bubble, "ai.message.text", texts);
  int fakes = 0;
  for (auto* text : texts) {
    auto* textView = dynamic_cast<Gtk::TextView*>(text);
    ASSERT_NE(textView, nullptr);
    const auto shown = textView->get_buffer()->get_text().raw();
    for (auto at = shown.find(fake); at != std::string::npos; at = shown.find(fake, at + 1)) ++fakes;
    EXPECT_FALSE(text->has_css_class("ai-program-line"));
  }
  EXPECT_EQ(fakes, 2);
  EXPECT_NE(bubble->text().find("Nothing was sent anywhere."), std::string::npos);
  // Drawn again from the model, as when the centre opens anew: the same apart.
  const TalvoAIMessageBubble again(view->model().messages().back(), view->model().programLines(id));
  EXPECT_EQ(again.programLines(), bubble->programLines());
  EXPECT_EQ(again.text(), bubble->text());
}

// In a long chat scrolled back to its start, a question that comes is brought
// into view and takes the focus, so the run never waits on a card out of reach.
// It stays in view while rows above it grow, until the person scrolls away.
TEST_F(AIAgentCenterTest, AQuestionCardComesIntoViewAndTakesTheFocus) {
  std::string longAnswer;
  for (int line = 0; line < 120; ++line) longAnswer += "Line " + std::to_string(line) + " of a long answer.\n";
  show();
  auto& scroller = testsupport::namedWidget<Gtk::ScrolledWindow>(view->chat(), "ai.chat.messages");
  const auto adjustment = scroller.get_vadjustment();
  auto send = [&](const char* prompt) {
    view->model().setPrompt(prompt);
    click(namedButton(view->chat(), "ai.chat.send"));
  };
  auto longChatReadFromTheStart = [&] {
    for (int run = 0; run < 3; ++run) {
      script = {};
      script.firstCalls = {{"f", "finish", Json{{"summary", longAnswer}}.dump()}};
      send("Tell me more");
      ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding() && script.calls > 0; }));
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return adjustment->get_upper() > 4 * adjustment->get_page_size(); }));
    adjustment->set_value(0);
  };
  auto inViewWithFocus = [&](const char* name) {
    auto* card = findWidget(*view, name);
    graphene_rect_t bounds;
    if (!card || !card->is_drawable() || !gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(scroller.gobj()), &bounds))
      return false;
    return bounds.origin.y >= 0 && bounds.origin.y + bounds.size.height <= scroller.get_height() + 1 &&
           window->get_focus() && (window->get_focus() == card || window->get_focus()->is_ancestor(*card));
  };
  // The first message, far above the card, grows by a text it shows whole.
  std::string growth;
  for (int line = 0; line < 80; ++line) growth += "Grown line " + std::to_string(line) + ".\n";
  auto growAbove = [&] {
    const double upper = adjustment->get_upper();
    auto* first = view->chat().bubble(view->model().messages().at(0).id);
    ASSERT_NE(first, nullptr);
    first->appendText(growth);
    ASSERT_TRUE(testsupport::spinUntil([&] { return adjustment->get_upper() > upper + adjustment->get_page_size(); }));
  };

  longChatReadFromTheStart();
  script = {};
  script.firstCalls = {{"l", "get_initial_page_links", "{}"}, {"c", "open_url", Json{{"url", otherSiteURL}}.dump()}};
  send("Read the other page");
  ASSERT_TRUE(testsupport::spinUntil([&] { return inViewWithFocus("ai.agent.action.card"); }));
  growAbove();
  EXPECT_TRUE(testsupport::spinUntil([&] { return inViewWithFocus("ai.agent.action.card"); }));
  // The person scrolls back to the start with the keys: the card no longer pulls the view.
  gboolean handled = FALSE;
  g_signal_emit_by_name(scroller.gobj(), "scroll-child", GTK_SCROLL_START, FALSE, &handled);
  ASSERT_TRUE(testsupport::spinUntil([&] { return adjustment->get_value() == 0; }));
  growAbove();
  EXPECT_EQ(adjustment->get_value(), 0);
  click(control("ai.agent.action.allow"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));

  longChatReadFromTheStart();
  script = {};
  script.askForSiteScript = true;
  send("Change the site script to log hi");
  ASSERT_TRUE(testsupport::spinUntil([&] { return inViewWithFocus("ai.agent.siteScript.card"); }));
  growAbove();
  EXPECT_TRUE(testsupport::spinUntil([&] { return inViewWithFocus("ai.agent.siteScript.card"); }));
  // The agent finishes once it is answered.
  script.firstCalls = {{"n", "note", R"({"text":"done"})"}};
  click(control("ai.agent.siteScript.allow"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
}

// A question puts the focus on its safe answer with the ring drawn: Tab goes on
// to Allow and back, and Return or Space (the button's activation) declines.
// In the chat's next request, which read nothing, the card says the page was
// read earlier in the chat, not in this request.
TEST_F(AIAgentCenterTest, AQuestionFocusesDeclineAndSaysWhichRequestReadThePage) {
  aiagenttest::FakeResolver names({{"other.test", {"93.184.216.34"}}, {"example.test", {"93.184.216.35"}}});
  askToOpenAnAddressAfterReadingAnotherSite();
  auto& decline = control("ai.agent.action.decline");
  auto& allow = control("ai.agent.action.allow");
  ASSERT_TRUE(testsupport::spinUntil([&] { return window->get_focus() == &decline; }));
  EXPECT_TRUE(window->get_focus_visible());
  // GTK hides focus rings a few seconds after the last key; the question may be looked at later.
  window->set_focus_visible(false);
  EXPECT_TRUE(window->get_focus_visible()) << "the waiting question keeps its ring";
  EXPECT_EQ(decline.get_state_flags() & Gtk::StateFlags::FOCUS_VISIBLE, Gtk::StateFlags::FOCUS_VISIBLE);
  window->child_focus(Gtk::DirectionType::TAB_FORWARD);
  EXPECT_EQ(window->get_focus(), &allow);
  window->child_focus(Gtk::DirectionType::TAB_BACKWARD);
  ASSERT_EQ(window->get_focus(), &decline);
  window->get_focus()->activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
  EXPECT_EQ(openURLAnswers().back(), "error: the user declined this action");
  EXPECT_EQ(background->loads, std::vector<std::string>{otherSiteURL});

  script = {};
  script.firstCalls = {{"o", "open_url", Json{{"url", otherSiteURL}}.dump()}};
  view->model().setPrompt("Open that page again");
  click(namedButton(view->chat(), "ai.chat.send"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return shows("ai.agent.action.card") && shownDetail() == otherSiteURL; }));
  EXPECT_EQ(shownReason(), AppLanguage::localized("ai.agent.readEarlier {}", "other.test"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return window->get_focus() == &decline; }));
  click(decline);
  ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
}

// The question's texts, its answers' labels too, read in both colour schemes.
TEST_F(AIAgentCenterTest, AQuestionReadsInBothSchemes) {
  aiagenttest::FakeResolver names({{"other.test", {"93.184.216.34"}}, {"example.test", {"93.184.216.35"}}});
  for (const auto scheme : {palvik::ColorScheme::light, palvik::ColorScheme::dark}) {
    SCOPED_TRACE(looktest::schemeName(scheme));
    looktest::useScheme(scheme);
    script = {};
    background = std::make_shared<aiagenttest::FakePageState>();
    askToOpenAnAddressAfterReadingAnotherSite();
    std::vector<looktest::LowContrastText> onTheCard;
    for (auto& each : looktest::lowContrastTexts(*window))
      if (each.path.find("ai.agent.action.card") != std::string::npos) onTheCard.push_back(each);
    EXPECT_TRUE(onTheCard.empty()) << looktest::describe(onTheCard);
    click(control("ai.agent.action.decline"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !view->model().isResponding(); }));
    TearDown();
  }
  looktest::useScheme(palvik::ColorScheme::light);
}

} // namespace
