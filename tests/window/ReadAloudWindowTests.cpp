// Page read-aloud in a real window over loopback pages: the page tool opens
// the panel with the page's chunks, the panel's play and rows drive the
// window's controller, closing leaves the pill, an empty page says so, text
// arriving after a navigation or a tab switch is dropped, private tabs read
// as private sessions, and the agent's speech joins the session.
#include "window/BrowserRootView.h"

#include "../app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "readaloud/text/ReadAloudTextChunker.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;

// The sheet over the panel, while one is shown.
Gtk::Widget* shownSheet(Gtk::Widget& panel) {
  return testsupport::namedWidget<Gtk::Widget>(panel, "reader.tts.sheetLayer").get_first_child();
}

// About 30,000 characters in forty paragraphs, one of them a long run without punctuation.
std::string articleHTML() {
  std::string body = "<title>  A Long Article  </title><h1>Heading of the article</h1>";
  for (int i = 0; i < 40; ++i) {
    body += "<p>Paragraph " + std::to_string(i) + ". ";
    for (int j = 0; j < 12; ++j) body += "The reader hears this sentence spoken by the speech engine. ";
    body += "</p>";
  }
  body += "<p>" + std::string(3000, 'w') + "</p>";
  return body;
}

struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {1000, 800}) {}
  nembra::WebPageModel& page() { return *root->workspace().tabs().selectedPage(); }
  BrowserWebReadAloud& readAloud() { return root->screens().webReadAloud(); }
  readaloud::ReaderSpeechController& speech() { return root->webSpeechController(); }
  void load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    ASSERT_TRUE(testsupport::spinUntil([&] {
      return root->workspace().tabs().selectedPage() && page().currentURL() &&
             page().currentURL()->string() == address && !page().isLoading();
    })) << address;
  }
  readaloud::TalvoReaderTTSView* panel() {
    return dynamic_cast<readaloud::TalvoReaderTTSView*>(root->panels().shownPanel(BrowserPanel::webReadAloud));
  }
  Gtk::Button& button(Gtk::Widget& within, const char* name) {
    auto* found = dynamic_cast<Gtk::Button*>(testsupport::findWidget(within, name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
};

struct ReadAloudWindowTest : ::testing::Test {
  LoopbackServer server;

  void SetUp() override {
    g_setenv(runtime::AudioSinkSetting::environmentVariable, "fakesink", TRUE);
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/article", LoopbackResponse::html(articleHTML()));
    server.handle("/other", LoopbackResponse::html("<title>Other</title><p>Another page to read.</p>"));
    server.handle("/empty", LoopbackResponse::html("<title>Empty</title><body></body>"));
  }
  void TearDown() override { g_unsetenv(runtime::AudioSinkSetting::environmentVariable); }
};

} // namespace

TEST_F(ReadAloudWindowTest, ThePageToolOpensThePanelOnTheChunksAndItsWidgetsDriveTheReading) {
  ShownWindow shown("scene-read-aloud-panel");
  shown.load(server.url("/article"));
  shown.root->performPageTool(DesktopPageTool::readAloud);
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::webReadAloud));
  TALVO_WAIT_UNTIL(!shown.readAloud().chunks().empty());
  const auto chunks = shown.readAloud().chunks();
  for (const auto& chunk : chunks) EXPECT_LE(g_utf8_strlen(chunk.c_str(), -1), 1200);
  EXPECT_EQ(
      std::count_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.find("www") != std::string::npos; }), 3)
      << "3,000 characters without punctuation make three chunks";
  EXPECT_FALSE(shown.speech().isActive()) << "the panel opens without speaking";

  auto* panel = shown.panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->stage().rowCount(), chunks.size());
  EXPECT_EQ(panel->stage().chapterLine(), "A Long Article");

  // Play starts the page from its first chunk, without reading it again.
  click(shown.button(*panel, "reader.tts.playPause"));
  ASSERT_TRUE(shown.speech().isActive());
  EXPECT_EQ(shown.speech().nowPlayingTitle(), "A Long Article");
  EXPECT_FALSE(shown.speech().nowPlayingState().isPrivate);
  click(shown.button(*panel, "reader.tts.webParagraph.3"));
  EXPECT_EQ(shown.speech().currentChunkIndex(), 3);
  EXPECT_EQ(panel->stage().markedRow(), 3);

  // Closing leaves speech running and shows the pill, which reopens the panel and stops.
  click(namedButton(*panel, "reader.tts.closeStage"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::webReadAloud));
  ASSERT_TRUE(shown.speech().isActive());
  auto& pill = shown.readAloud().pill();
  EXPECT_TRUE(pill.get_visible());
  click(namedButton(pill, "reader.tts.openMenu"));
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::webReadAloud));
  EXPECT_FALSE(pill.get_visible());
  EXPECT_EQ(shown.readAloud().panel(), TalvoReaderPanel::tts);
  shown.readAloud().setPanel(std::nullopt);
  ASSERT_TRUE(pill.get_visible());
  click(namedButton(pill, "reader.tts.stop"));
  EXPECT_FALSE(shown.speech().isActive());
  EXPECT_FALSE(pill.get_visible());

  // The toolbar's action on the same page restarts at once from the first chunk.
  shown.readAloud().readAloud();
  EXPECT_TRUE(shown.speech().isActive());
  EXPECT_EQ(shown.speech().currentChunkIndex(), 0);
  EXPECT_EQ(shown.readAloud().chunks(), chunks);
  shown.speech().stop();
}

TEST_F(ReadAloudWindowTest, ThePanelsButtonsOpenTheirSheetsAndAChoiceSetsTheReading) {
  ShownWindow shown("scene-read-aloud-sheets");
  shown.load(server.url("/article"));
  shown.root->performPageTool(DesktopPageTool::readAloud);
  TALVO_WAIT_UNTIL(!shown.readAloud().chunks().empty());
  auto* panel = shown.panel();
  ASSERT_NE(panel, nullptr);

  // The timer sheet: a row sets the timer and leads back to the panel.
  click(shown.button(*panel, "reader.tts.timerButton"));
  TALVO_WAIT_UNTIL(shownSheet(*panel) != nullptr);
  ASSERT_NE(shownSheet(*panel), nullptr);
  EXPECT_EQ(shownSheet(*panel)->get_name(), "reader.tts.timerSheet");
  click(shown.button(*shownSheet(*panel), "reader.tts.timer.30"));
  EXPECT_EQ(shown.speech().sleepTimer().minutes(), 30);
  TALVO_WAIT_UNTIL(shown.readAloud().panel() == TalvoReaderPanel::tts);

  // The speed sheet shows the controller's speed and closes back to the panel.
  click(shown.button(*panel, "reader.tts.speedButton"));
  TALVO_WAIT_UNTIL(shownSheet(*panel) != nullptr && shownSheet(*panel)->get_name() == "reader.tts.speedSheet");
  ASSERT_NE(shownSheet(*panel), nullptr);
  click(shown.button(*shownSheet(*panel), "reader.tts.speedClose"));
  TALVO_WAIT_UNTIL(shown.readAloud().panel() == TalvoReaderPanel::tts);
}

TEST_F(ReadAloudWindowTest, AnEmptyPageSaysItHasNoText) {
  ShownWindow shown("scene-read-aloud-empty");
  shown.load(server.url("/empty"));
  shown.readAloud().showSiteReadAloud();
  TALVO_WAIT_UNTIL(shown.root->notices().confirmationToast().has_value());
  EXPECT_EQ(shown.root->notices().confirmationToast()->messageKey, BrowserWebReadAloud::noTextKey);
  EXPECT_TRUE(shown.readAloud().chunks().empty());
  EXPECT_FALSE(shown.speech().isActive());
  EXPECT_FALSE(shown.readAloud().pill().get_visible());
}

TEST_F(ReadAloudWindowTest, TextArrivingAfterANavigationOrATabSwitchIsDropped) {
  ShownWindow shown("scene-read-aloud-moved");
  shown.load(server.url("/other"));
  // The page moves within itself first; the read-aloud request follows on its heels.
  webkit_web_view_evaluate_javascript(shown.page().webView(), "location.hash = 'moved'", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  shown.readAloud().readAloud();
  TALVO_WAIT_UNTIL(shown.page().currentURL()->string() == server.url("/other") + "#moved");
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(shown.readAloud().chunks().empty());
  EXPECT_FALSE(shown.speech().isActive());
  EXPECT_FALSE(shown.root->notices().confirmationToast().has_value()) << "dropped quietly";

  const auto first = *shown.workspace().tabs().selectedTab();
  shown.readAloud().readAloud();
  shown.root->tabs().newTab();
  ASSERT_NE(shown.workspace().tabs().selectedTab()->id, first.id);
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(shown.readAloud().chunks().empty());
  EXPECT_FALSE(shown.speech().isActive());

  // Back on the page, the same request reads it.
  shown.root->tabs().selectTab(first.id);
  shown.readAloud().readAloud();
  TALVO_WAIT_UNTIL(shown.speech().isActive());
  EXPECT_EQ(shown.readAloud().chunks(), std::vector<std::string>{"Another page to read."});
  shown.speech().stop();
}

TEST_F(ReadAloudWindowTest, APrivateTabReadsAsAPrivateSessionAndTheAgentJoinsTheReading) {
  ShownWindow shown("scene-read-aloud-private");
  shown.root->tabs().togglePrivateBrowsing();
  ASSERT_TRUE(shown.workspace().tabs().selectedTab()->isPrivate());
  shown.load(server.url("/other"));
  shown.readAloud().readAloud();
  TALVO_WAIT_UNTIL(shown.speech().isActive());
  EXPECT_TRUE(shown.speech().nowPlayingState().isPrivate);
  EXPECT_TRUE(shown.readAloud().pill().get_visible());

  // While the page is read, the agent's text becomes one more chapter.
  const auto url = *foundation::URL::parse(server.url("/other"));
  shown.readAloud().speakAgentText("   \n ", std::nullopt, url, true);
  EXPECT_EQ(shown.readAloud().chunks().size(), 1u) << "blank text says nothing";
  shown.readAloud().speakAgentText("A short summary.", "Summary", url, true);
  EXPECT_EQ(shown.readAloud().chunks().size(), 2u);
  EXPECT_EQ(shown.speech().chunks().size(), 2u);
  EXPECT_EQ(shown.speech().progress().chapterStartIndices(), (std::vector<int>{0, 1}));
  shown.speech().stop();

  // Idle, the agent starts a session of its own under the custom task's title.
  shown.readAloud().speakAgentText("Spoken by the agent.", std::nullopt, url, false);
  ASSERT_TRUE(shown.speech().isActive());
  EXPECT_EQ(shown.speech().nowPlayingTitle(), AppLanguage::localized(BrowserWebReadAloud::agentTitleKey));
  EXPECT_FALSE(shown.speech().nowPlayingState().isPrivate);
  EXPECT_EQ(shown.readAloud().chunks(), std::vector<std::string>{"Spoken by the agent."});
  shown.speech().stop();
}

TEST(WebReadAloudTitles, ABlankTitleReadsAsTheCurrentPageWithOneChapter) {
  EXPECT_EQ(BrowserWebReadAloud::displayTitle("   "), AppLanguage::localized(BrowserWebReadAloud::currentPageKey));
  EXPECT_EQ(BrowserWebReadAloud::displayTitle("\u3000 News \n"), "News");
  EXPECT_TRUE(BrowserWebReadAloud::chapters("News", 0).empty());
  EXPECT_EQ(BrowserWebReadAloud::chapters("News", 4), (std::vector<reader::ReaderNavigationChapter>{{"News", 0}}));
}
