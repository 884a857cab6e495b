// Closing a window for good deletes its snapshot; quitting, or closing the
// last window, keeps every window's snapshot for the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/scene/ClosedSceneSnapshot.h"
#include "app/scene/TalvoBrowserApp.h"
#include "app/scene/TalvoBrowserWindow.h"
#include "app/scene/WindowSceneList.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/SettingsReset.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserRootView.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

constexpr const char* sceneA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* sceneB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
constexpr const char* regularKey = SceneSnapshotKeeper::regularSessionKey;

std::string snapshotWithTabs(int count) {
  ostrel::BrowserSession session(ostrel::BrowserTab::fresh("", ostrel::TabPrivacy::standard));
  for (int i = 1; i < count; ++i) session.addTab(ostrel::TabPrivacy::standard, "");
  return ledrum::BrowserSessionSnapshotCodec::encode(session).value();
}

struct SceneCloseTest : ::testing::Test {
  testsupport::TempTalvoHome home;
  void SetUp() override {
    g_setenv("LANGUAGE", "", TRUE);
    g_setenv("LC_ALL", "en_US.UTF-8", TRUE); // no consent page in front of the browser
    runtime::UserDefaults::resetStandard();
  }
  void TearDown() override {
    g_unsetenv("LC_ALL");
    testsupport::resetSettingsOnceClosedWindowsAreGone();
  }
  runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }
};

TEST_F(SceneCloseTest, RemovingOneSceneKeepsEveryOtherWindowsSnapshot) {
  ledrum::BrowserSceneSessionStore windowA, windowB;
  ASSERT_TRUE(windowA.removeSnapshot("scene-a"));
  EXPECT_FALSE(std::filesystem::exists(windowA.filePath())); // nothing stored: nothing written

  ASSERT_TRUE(windowA.saveSnapshot("A1", "scene-a"));
  ASSERT_TRUE(windowB.saveSnapshot("B1", "scene-b"));
  ASSERT_TRUE(windowA.removeSnapshot("scene-a"));
  // Window B's store last saw A's snapshot; its next save must not bring it back.
  ASSERT_TRUE(windowB.saveSnapshot("B2", "scene-b"));

  ledrum::BrowserSceneSessionStore later;
  EXPECT_EQ(later.loadSnapshot("scene-a"), std::nullopt);
  EXPECT_EQ(later.loadSnapshot("scene-b"), "B2");
}

ino_t inodeOf(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Saves that change nothing leave the file as it is: each write is atomic (a
// new file renamed over the old one), so an unchanged inode means no write.
TEST_F(SceneCloseTest, UnchangedSavesDoNotRewriteTheFiles) {
  ledrum::BrowserSceneSessionStore store;
  ASSERT_TRUE(store.saveSnapshot("A1", "scene-a"));
  const auto before = inodeOf(store.filePath());
  ASSERT_TRUE(store.saveSnapshot("A1", "scene-a"));
  EXPECT_EQ(inodeOf(store.filePath()), before);
  ASSERT_TRUE(store.saveSnapshot("A2", "scene-a"));
  EXPECT_NE(inodeOf(store.filePath()), before);
  EXPECT_EQ(ledrum::BrowserSceneSessionStore().loadSnapshot("scene-a"), "A2");

  // The list is written on a worker thread: each write has landed before its file is looked at.
  WindowSceneList list(WindowSceneList::defaultPath());
  list.save({sceneA});
  ledrum::detail::FileSlot::flushAll();
  const auto listed = inodeOf(WindowSceneList::defaultPath());
  list.save({sceneA});
  ledrum::detail::FileSlot::flushAll();
  EXPECT_EQ(inodeOf(WindowSceneList::defaultPath()), listed);
  list.save({sceneA, sceneB});
  EXPECT_EQ(list.load(), (std::vector<std::string>{sceneA, sceneB}));
}

TEST_F(SceneCloseTest, FallbackTextNeverKeepsAClosedWindowsTabs) {
  struct Case {
    const char* name;
    std::optional<std::string> fallback;  // the regular-session text before the close
    std::optional<std::string> remaining; // the window left, if any
    std::optional<std::string> expected;
  };
  const std::string closed = snapshotWithTabs(3), other = snapshotWithTabs(2);
  const std::vector<Case> cases{
      {"closed window saved last", closed, sceneB, other},
      {"closed window saved last, no window left", closed, std::nullopt, std::nullopt},
      {"another window saved last", other, sceneB, other},
      {"nothing saved yet", std::nullopt, sceneB, std::nullopt},
  };
  for (const auto& c : cases) {
    ledrum::BrowserSceneSessionStore store;
    ASSERT_TRUE(store.saveSnapshot(closed, sceneA));
    ASSERT_TRUE(store.saveSnapshot(other, sceneB));
    if (c.fallback)
      defaults().setString(regularKey, *c.fallback);
    else
      defaults().remove(regularKey);

    forgetClosedSceneSnapshot(store, defaults(), sceneA, c.remaining);
    EXPECT_EQ(defaults().optionalString(regularKey), c.expected) << c.name;
    EXPECT_EQ(store.loadSnapshot(sceneA), std::nullopt) << c.name;
    EXPECT_EQ(store.loadSnapshot(sceneB), other) << c.name;
  }
}

// A real application on a home where windows A (2 tabs) and B (3 tabs) were open.
struct TwoWindowStart : SceneCloseTest {
  Glib::RefPtr<TalvoBrowserApp> app;
  ledrum::BrowserSceneSessionStore store;

  void SetUp() override {
    SceneCloseTest::SetUp();
    WindowSceneList(WindowSceneList::defaultPath()).save({sceneA, sceneB});
    ASSERT_TRUE(store.saveSnapshot(snapshotWithTabs(2), sceneA));
    ASSERT_TRUE(store.saveSnapshot(snapshotWithTabs(3), sceneB));
    app = start(uniqueID());
  }
  void TearDown() override {
    for (auto* window : app->browserWindows()) window->close();
    TALVO_WAIT_UNTIL(app->get_windows().empty());
    SceneCloseTest::TearDown();
  }

  // One process holds every start of these tests: each needs its own bus name.
  static std::string uniqueID() {
    static int starts = 0;
    return "org.talvobrowser.TalvoBrowser.SceneClose" + std::to_string(++starts);
  }
  // Starts the program and waits until every window has its session back and has drawn.
  static Glib::RefPtr<TalvoBrowserApp> start(const std::string& id) {
    auto started = TalvoBrowserApp::create(id);
    EXPECT_TRUE(started->register_application());
    started->activate();
    EXPECT_TRUE(testsupport::spinUntil([&] {
      return std::ranges::all_of(started->browserWindows(), [](TalvoBrowserWindow* window) {
        auto* root = window->sceneView().rootView();
        return root && root->sceneSnapshots().hasRestoredScene();
      });
    })) << "windows not restored";
    // A window writes its session from its first frame on.
    for (auto* window : started->browserWindows()) {
      EXPECT_TRUE(testsupport::spinUntil([&] { return window->get_mapped(); })) << "window not shown";
      EXPECT_TRUE(testsupport::waitForPaintedFrame(*window)) << "window not drawn";
    }
    return started;
  }
  static std::map<std::string, std::size_t> tabsPerWindow(TalvoBrowserApp& application) {
    std::map<std::string, std::size_t> tabs;
    for (auto* window : application.browserWindows())
      tabs[window->sceneIdentifier()] = window->sceneView().rootView()->workspace().tabs().session().tabs().size();
    return tabs;
  }
  TalvoBrowserWindow& window(const std::string& scene) {
    for (auto* window : app->browserWindows())
      if (window->sceneIdentifier() == scene) return *window;
    throw std::runtime_error("no window " + scene);
  }
  std::size_t storedTabs(const std::string& scene) {
    auto text = store.loadSnapshot(scene);
    return text ? ledrum::BrowserSessionSnapshotCodec::decode(*text)->tabs().size() : 0;
  }
};

TEST_F(TwoWindowStart, ClosingOneOfTwoWindowsForgetsItAndTheLastOneComesBack) {
  ASSERT_EQ(tabsPerWindow(*app), (std::map<std::string, std::size_t>{{sceneA, 2}, {sceneB, 3}}));

  auto& closing = window(sceneB);
  closing.close();
  // A page of the closing window changes before the window is gone and saves again.
  closing.sceneView().rootView()->saveSceneSnapshot();
  TALVO_WAIT_UNTIL(!store.loadSnapshot(sceneB));
  testsupport::spinFor(std::chrono::milliseconds(100)); // nothing brings it back
  EXPECT_EQ(store.loadSnapshot(sceneB), std::nullopt);
  EXPECT_EQ(storedTabs(sceneA), 2u);
  EXPECT_EQ(defaults().optionalString(regularKey), store.loadSnapshot(sceneA));
  EXPECT_EQ(WindowSceneList(WindowSceneList::defaultPath()).load(), std::vector<std::string>{sceneA});

  // Closing the only window ends the program; it comes back at the next start.
  window(sceneA).close();
  TALVO_WAIT_UNTIL(app->get_windows().empty());
  EXPECT_EQ(storedTabs(sceneA), 2u);
  auto again = start(uniqueID());
  EXPECT_EQ(tabsPerWindow(*again), (std::map<std::string, std::size_t>{{sceneA, 2}}));
  for (auto* window : again->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(again->get_windows().empty());
}

TEST_F(TwoWindowStart, QuittingKeepsEveryWindowForTheNextStart) {
  app->activate_action("quit");
  TALVO_WAIT_UNTIL(app->get_windows().empty());
  EXPECT_EQ(storedTabs(sceneA), 2u);
  EXPECT_EQ(storedTabs(sceneB), 3u);
  EXPECT_EQ(WindowSceneList(WindowSceneList::defaultPath()).load(), (std::vector<std::string>{sceneA, sceneB}));

  auto again = start(uniqueID());
  EXPECT_EQ(tabsPerWindow(*again), (std::map<std::string, std::size_t>{{sceneA, 2}, {sceneB, 3}}));
  for (auto* window : again->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(again->get_windows().empty());
}

} // namespace

namespace {

// The window restores before it is shown; URLs handed to the starting
// program still land in the restored session, after its tabs.
TEST_F(SceneCloseTest, UrlHandedAtStartOpensBesideTheRestoredTabs) {
  WindowSceneList(WindowSceneList::defaultPath()).save({sceneA});
  ledrum::BrowserSceneSessionStore store;
  ASSERT_TRUE(store.saveSnapshot(snapshotWithTabs(2), sceneA));

  auto app = TalvoBrowserApp::create("org.talvobrowser.TalvoBrowser.SceneCloseStartURL");
  ASSERT_TRUE(app->register_application());
  // The second as a link clicked in another program hands it: its host in its own script.
  app->openURLs({"https://talvobrowser.example/handed", "http://例子.测试/路"});
  ASSERT_EQ(app->browserWindows().size(), 1u);
  auto& workspace = app->browserWindows()[0]->sceneView().rootView()->workspace();
  const auto& tabs = workspace.tabs().session().tabs();
  ASSERT_EQ(tabs.size(), 4u);
  ASSERT_TRUE(tabs[2].url && tabs[3].url);
  EXPECT_EQ(tabs[2].url->string(), "https://talvobrowser.example/handed");
  EXPECT_EQ(tabs[3].url->string(), "http://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF");
  const auto selected = workspace.tabs().selectedTab();
  ASSERT_TRUE(selected && selected->url);
  EXPECT_EQ(selected->url->string(), tabs[3].url->string());
  // Written once the window has drawn.
  TALVO_WAIT_UNTIL(ledrum::BrowserSessionSnapshotCodec::decode(*store.loadSnapshot(sceneA))->tabs().size() == 4u);

  for (auto* window : app->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(app->get_windows().empty());
}

} // namespace

namespace {

// A typed address whose answer became a download: the tab keeps what its page
// showed, so the next start neither fetches the file again nor asks about it.
TEST_F(SceneCloseTest, ATabThatLedToAFileComesBackWithoutFetchingItAgain) {
  testsupport::LoopbackServer server;
  server.handle("/page", testsupport::LoopbackResponse::html("<title>Page</title><p>page</p>"));
  for (const auto* name : {"one.bin", "two.bin"}) {
    auto file = testsupport::LoopbackResponse::text(std::string("file ") + name);
    file.headers.emplace_back("Content-Disposition", std::string("attachment; filename=\"") + name + "\"");
    server.handle(std::string("/") + name, std::move(file));
  }
  const auto started = [](const std::string& id) {
    auto app = TalvoBrowserApp::create(id);
    EXPECT_TRUE(app->register_application());
    app->activate();
    EXPECT_TRUE(testsupport::spinUntil([&] {
      const auto windows = app->browserWindows();
      return windows.size() == 1 && windows[0]->sceneView().rootView()->sceneSnapshots().hasRestoredScene();
    }));
    return app;
  };
  const auto rootOf = [](TalvoBrowserApp& app) -> BrowserRootView& {
    return *app.browserWindows()[0]->sceneView().rootView();
  };
  const auto shownURL = [](BrowserRootView& root) {
    const auto* page = root.workspace().tabs().selectedPage();
    return page && page->currentURL() && !page->isLoading() ? page->currentURL()->string() : std::string();
  };
  const auto type = [&](BrowserRootView& root, const std::string& path) {
    root.address().setAddressText(server.url(path));
    root.address().submitAddress();
  };
  const auto fetch = [&](BrowserRootView& root, const std::string& path, const std::string& name) {
    type(root, path);
    auto& downloads = root.downloadManager();
    TALVO_WAIT_UNTIL(downloads.pendingConfirmation().has_value());
    EXPECT_EQ(downloads.pendingConfirmation()->fileName, name);
    downloads.resolveConfirmation(true);
    TALVO_WAIT_UNTIL(std::ranges::any_of(downloads.downloads(), [&](const ostrel::BrowserDownloadRecord& record) {
      return record.fileName == name && record.status == ostrel::BrowserDownloadStatus::completed;
    }));
  };

  // A page, then a file typed over it; a new tab whose first address is a file.
  auto app = started("org.talvobrowser.TalvoBrowser.SceneCloseDownload1");
  auto* root = &rootOf(*app);
  const auto scene = app->browserWindows()[0]->sceneIdentifier();
  type(*root, "/page");
  TALVO_WAIT_UNTIL(shownURL(*root) == server.url("/page"));
  fetch(*root, "/one.bin", "one.bin");
  const auto pageTab = root->workspace().tabs().selectedTab()->id;
  EXPECT_EQ(root->workspace().tabs().selectedTab()->url->string(), server.url("/page"));
  root->commands().activate(BrowserWindowCommand::newTab);
  fetch(*root, "/two.bin", "two.bin");
  EXPECT_FALSE(root->workspace().tabs().selectedTab()->url.has_value());
  app->activate_action("quit");
  TALVO_WAIT_UNTIL(app->get_windows().empty());
  app.reset();

  const auto stored = ledrum::BrowserSceneSessionStore().loadSnapshot(scene);
  ASSERT_TRUE(stored);
  const auto session = ledrum::BrowserSessionSnapshotCodec::decode(*stored);
  ASSERT_TRUE(session);
  ASSERT_EQ(session->tabs().size(), 2u);
  EXPECT_EQ(session->tabs()[0].url->string(), server.url("/page"));
  EXPECT_FALSE(session->tabs()[1].url.has_value());

  // The next start shows the home tab, and the first tab its page once it is chosen.
  app = started("org.talvobrowser.TalvoBrowser.SceneCloseDownload2");
  root = &rootOf(*app);
  root->workspace().tabs().selectTab(pageTab);
  TALVO_WAIT_UNTIL(shownURL(*root) == server.url("/page") || root->downloadManager().pendingConfirmation());
  EXPECT_EQ(server.requestCount("/one.bin"), 1u);
  EXPECT_EQ(server.requestCount("/two.bin"), 1u);
  EXPECT_FALSE(root->downloadManager().pendingConfirmation().has_value());
  EXPECT_EQ(root->downloadManager().downloads().size(), 2u);
  EXPECT_EQ(shownURL(*root), server.url("/page"));
  for (auto* window : app->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(app->get_windows().empty());
}

} // namespace
