#include <gtest/gtest.h>
#include <gtkmm.h>

#include "home/HomeShortcutIcon.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"

namespace {

using Layout = HomeShortcutIconLayout;

// Waits the test releases itself, and a store that answers when told.
struct FakeServices {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> waits;
  std::vector<std::pair<std::string, HomeFaviconStore::IconCompletion>> asked;

  HomeShortcutIcon::Services services() {
    return {.favicon =
                [this](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
                  asked.emplace_back(page.string(), std::move(completion));
                },
            .wait =
                [this](std::chrono::milliseconds delay, std::function<void()> callback) {
                  waits.emplace_back(delay, std::move(callback));
                  return runtime::SourceHandle();
                }};
  }
};

HomeShortcutIcon::Values values(std::string address, std::string monogram = "A") {
  return {std::move(address), std::move(monogram), 54, 34};
}

} // namespace

TEST(HomeShortcutIcon, LayoutScalesWithTheImageSquare) {
  EXPECT_DOUBLE_EQ(Layout::cornerRadius(34), 9);
  EXPECT_DOUBLE_EQ(Layout::cornerRadius(68), 18);
  struct Case {
    const char* monogram;
    double size;
  };
  const Case cases[] = {
      {"A", 20}, {"知乎", 14}, {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 20}, {"e\u0301", 20}, {"", 20}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Layout::monogramFontSize(c.monogram, 34), c.size) << c.monogram;
  EXPECT_DOUBLE_EQ(Layout::monogramFontSize("AB", 68), 28);
  const auto wide = Layout::fittedImage(64, 32, 34);
  EXPECT_DOUBLE_EQ(wide.width, 34);
  EXPECT_DOUBLE_EQ(wide.height, 17);
  EXPECT_DOUBLE_EQ(wide.y, 8.5);
  EXPECT_EQ(Layout::discColor(palvik::ColorScheme::light).red, 1.0f);
  EXPECT_FLOAT_EQ(Layout::discColor(palvik::ColorScheme::dark).green, 0.96f);
}

TEST(HomeShortcutIcon, AsksTheStoreOnlyAfterTheWaitForTheCurrentAddress) {
  FakeServices fake;
  HomeShortcutIcon icon(values("not an address"), fake.services());
  EXPECT_TRUE(fake.waits.empty());
  EXPECT_EQ(icon.storeRequests(), 0);

  icon.update(values("https://a.example/"));
  ASSERT_EQ(fake.waits.size(), 1u);
  EXPECT_EQ(fake.waits[0].first, HomeShortcutIcon::loadDelay);
  EXPECT_TRUE(fake.asked.empty());
  // Drawn again with the same address: no new load.
  icon.update(values("https://a.example/", "B"));
  EXPECT_EQ(fake.waits.size(), 1u);

  // The address changes within the wait: the first run never reaches the store.
  icon.update(values("https://b.example/"));
  ASSERT_EQ(fake.waits.size(), 2u);
  fake.waits[0].second();
  EXPECT_TRUE(fake.asked.empty());
  fake.waits[1].second();
  ASSERT_EQ(fake.asked.size(), 1u);
  EXPECT_EQ(fake.asked[0].first, "https://b.example/");

  // An answer for an address that is no longer shown is dropped.
  icon.update(values("https://c.example/"));
  fake.asked[0].second(testsupport::plainImage(16, 16));
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(icon.isShowingFavicon());

  fake.waits[2].second();
  ASSERT_EQ(fake.asked.size(), 2u);
  fake.asked[1].second(std::string("not an image"));
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(icon.isShowingFavicon());

  icon.update(values("https://d.example/"));
  fake.waits[3].second();
  fake.asked[2].second(testsupport::plainImage(64, 32));
  TALVO_WAIT_UNTIL(icon.isShowingFavicon());
  // A new address shows the monogram at once.
  icon.update(values("https://e.example/"));
  EXPECT_FALSE(icon.isShowingFavicon());
}

TEST(HomeShortcutIcon, ShowsTheSharedStoresIconInAWindow) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  HomeFaviconStore::setShared(
      std::make_unique<HomeFaviconStore>(HomeFaviconStore::Configuration{folder.path() / "caches", &defaults, {}, {}}));
  bool stored = false;
  HomeFaviconStore::shared().storePageFavicon(testsupport::plainImage(32, 32),
                                              *foundation::URL::parse("https://site.example/"), [&] { stored = true; });
  TALVO_WAIT_UNTIL(stored);

  Gtk::Window window;
  auto* icon = Gtk::make_managed<HomeShortcutIcon>(values("https://SITE.example/page", "S"));
  EXPECT_EQ(icon->get_name(), "home.shortcutIcon");
  EXPECT_EQ(icon->get_accessible_role(), Gtk::Accessible::Role::PRESENTATION);
  window.set_child(*icon);
  window.present();
  EXPECT_FALSE(icon->isShowingFavicon());
  TALVO_WAIT_UNTIL(icon->isShowingFavicon());
  EXPECT_EQ(icon->storeRequests(), 1);
  window.unset_child();
  HomeFaviconStore::setShared(nullptr);
}
