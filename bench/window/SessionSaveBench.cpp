// What a window does after every change of its session, with 200 tabs: the
// workspace encodes the snapshot, and the snapshot keeper writes it to the
// regular-session default and, merged with the other windows', to the scene
// session store (both written atomically). Target: under 5 ms for the whole.
// Run under a display (xvfb-run).
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "window/SceneSnapshotKeeper.h"
#include "workspace/BrowserWorkspace.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int tabCount = 200;
constexpr int rounds = 300;

ostrel::BrowserSession sessionWithTabs(int count, const std::string& site) {
  std::vector<ostrel::BrowserTab> tabs;
  for (int i = 0; i < count; ++i) {
    tabs.emplace_back(foundation::UUID(), "Article number " + std::to_string(i) + " on " + site,
                      foundation::URL::parse("https://" + site + "/articles/" + std::to_string(i) + "?ref=home&page=2"),
                      i % 7 ? ostrel::TabPrivacy::standard : ostrel::TabPrivacy::privateBrowsing,
                      foundation::Date(1.7e9 + i), foundation::Date(1.7e9 + 2 * i));
  }
  const auto selected = tabs[count / 2].id;
  return ostrel::BrowserSession::restored(std::move(tabs), selected);
}

// prepare runs before each timed step, outside the timing.
void report(const char* name, const std::function<void()>& step, const std::function<void()>& prepare = [] {}) {
  for (int i = 0; i < 10; ++i) step();  // warm the file cache and the allocator
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    const auto start = Clock::now();
    step();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-52s median %6.3f ms  p95 %6.3f ms  max %6.3f ms\n", name, times[times.size() / 2],
              times[times.size() * 95 / 100], times.back());
}

} // namespace

// argv[1]: the folder to keep the files in (default /tmp); /dev/shm shows the
// cost without the disk's flush.
int main(int argc, char** argv) {
  std::string homeTemplate = std::string(argc > 1 ? argv[1] : "/tmp") + "/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate.data());
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  gtk_init();

  BrowserWorkspace workspace(sessionWithTabs(tabCount, "news.example"), "https://duckduckgo.com/",
                             ledrum::BrowserLibraryStore());
  auto& defaults = runtime::UserDefaults::standard();
  SceneSnapshotKeeper keeper(ledrum::BrowserSceneSessionStore(), defaults);
  keeper.restoreIfNeeded("0F8FAD5B-D9CB-469F-A165-70867728950E", 1, [](std::string_view) {});

  // Two more windows of 200 tabs each keep their snapshots in the same file.
  const ledrum::BrowserSceneSessionStore otherWindow;
  const auto otherSnapshot = ledrum::BrowserSessionSnapshotCodec::encode(sessionWithTabs(tabCount, "other.example"));
  (void)otherWindow.saveSnapshot(*otherSnapshot, "7C9E6679-7425-40DE-944B-E07FC1F90AE7");
  (void)otherWindow.saveSnapshot(*otherSnapshot, "A3BB189E-8BF9-4888-9912-ACE4E6543002");

  const std::string text = workspace.tabs().sessionSnapshot().value();
  std::printf("%d tabs, snapshot %zu bytes, store file with 3 windows, files in %s\n", tabCount, text.size(),
              home.parent_path().c_str());

  report("encode (workspace sessionSnapshot)", [&] { (void)workspace.tabs().sessionSnapshot(); });
  // Each round saves a text that differs from the last one, as after a change.
  std::string changed = text;
  const auto alter = [&] { changed.back() = changed.back() == ' ' ? '\n' : ' '; };
  report("save (keeper: default + store)", [&] { keeper.save(changed); }, alter);
  report("  of which the regular-session default", [&] {
    defaults.setString(SceneSnapshotKeeper::regularSessionKey, changed);
  }, alter);
  const ledrum::BrowserSceneSessionStore sameWindow;
  report("  of which the scene session store", [&] {
    (void)sameWindow.saveSnapshot(changed, "0F8FAD5B-D9CB-469F-A165-70867728950E");
  }, alter);
  report("  one atomic write of the snapshot bytes", [&] { (void)runtime::writeFileAtomically(home / "alone", text); });
  // A page reports a new title: the session changes and the window saves it.
  const auto tab = workspace.tabs().session().tabs()[tabCount / 2];
  int change = 0;
  report(
      "encode + save (what the window does)", [&] { keeper.save(workspace.tabs().sessionSnapshot().value_or("")); },
      [&] { workspace.tabs().updateTab(tab.id, "Title " + std::to_string(++change), tab.url); });
  // Another window saved in between: the store re-reads and merges.
  bool flip = false;
  report(
      "encode + save after another window saved", [&] { keeper.save(workspace.tabs().sessionSnapshot().value_or("")); },
      [&] {
        (void)otherWindow.saveSnapshot(*otherSnapshot + (flip ? " " : ""), "7C9E6679-7425-40DE-944B-E07FC1F90AE7");
        flip = !flip;
        workspace.tabs().updateTab(tab.id, "Title " + std::to_string(++change), tab.url);
      });

  std::filesystem::remove_all(home);
  return 0;
}
