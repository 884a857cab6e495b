#include "app/scene/TalvoBrowserApp.h"
#include "gameplayer/EmulatorSaveGuard.h"

#include <fmt/format.h>
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>

#include <filesystem>

#include "app/launch/IncomingAddress.h"
#include "app/scene/ClosedSceneSnapshot.h"
#include "app/scene/TalvoBrowserWindow.h"
#include "chrome/menu/DesktopMenuBar.h"
#include "foundation/UUID.h"
#include "language/AppLanguage.h"
#include "language/StoreNoticeText.h"
#include "ledrum/StoreFileSlot.h"
#include "palvik/PalvikStyle.h"
#include "resources/TalvoResources.h"
#include "runtime/AppFolders.h"
#include "runtime/GLibOwnership.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "window/BrowserRootView.h"

namespace {

Gio::Application::Flags applicationFlags(const std::string& id) {
  auto flags = Gio::Application::Flags::HANDLES_OPEN;
  // On a private home only that home's own id is unique: any other (the
  // user's browser's, a test's) must not take or hand over its work.
  if (const char* home = g_getenv("TALVO_HOME"); home && *home && id != TalvoBrowserApp::applicationIDForHome(home))
    flags |= Gio::Application::Flags::NON_UNIQUE;
  return flags;
}

} // namespace

TalvoBrowserApp::TalvoBrowserApp(const std::string& id) : Gtk::Application(id, applicationFlags(id)) {
  // Before anything can be written: a stop signal from now on waits for the
  // main loop and takes the quit path, never the default action.
  listenForStopSignals();
  AppCommandLine::addOptions(*this);
  signal_handle_local_options().connect(sigc::mem_fun(*this, &TalvoBrowserApp::on_handle_local_options), false);
  // The desktop session closes windows one by one when it ends; that is a
  // quit, not the user closing windows, so every window must come back.
  property_register_session() = true;
  signal_query_end().connect([this] { beginQuitting(); });
  // A closed window is destroyed, not hidden: it leaves the application, and
  // its object goes once the close has returned.
  signal_window_removed().connect([this](Gtk::Window* removed) {
    auto* window = dynamic_cast<TalvoBrowserWindow*>(removed);
    if (!window) return;
    pagesLetGo.erase(window);
    pendingDeletes[window] = Glib::signal_idle().connect([this, window] {
      pendingDeletes.erase(window);
      const std::string scene = window->sceneIdentifier();
      const bool closedForGood = closedScenes.erase(window) > 0;
      delete window;
      // A page that changed between the close and now saved the session again.
      if (closedForGood) forgetSnapshot(scene, nullptr);
      return false;
    });
  });
}

TalvoBrowserApp::~TalvoBrowserApp() {
  for (const auto source : stopSignalSources) g_source_remove(source);
  languageConnection.reset();
  for (auto& [window, pending] : pendingDeletes) {
    pending.disconnect();
    delete window;
  }
}

std::string TalvoBrowserApp::applicationIDForHome(const char* home) {
  if (!home || !*home) return applicationID;
  // The folder's real path, so two spellings of one folder meet.
  std::error_code ignored;
  const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(home, ignored), ignored).string();
  const runtime::GLibText digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1));
  // A bus name element must not start with a digit.
  return fmt::format("{}.Home{}", applicationID, digest.view().substr(0, 16));
}

Glib::RefPtr<TalvoBrowserApp> TalvoBrowserApp::create(const std::string& id) {
  return Glib::make_refptr_for_instance(new TalvoBrowserApp(id));
}

void TalvoBrowserApp::on_startup() {
  Gtk::Application::on_startup();
  // A second program on the same folder would write its stores over this
  // one's (settings are written whole from memory). Within one D-Bus session
  // the running program took the request already; this one got here because
  // it could not reach it.
  auto lock = runtime::DataFolderLock::take(runtime::AppFolders::data());
  if (!lock) {
    tellFolderInUse(lock.error().holder);
    return;
  }
  folderLock.emplace(std::move(*lock));
  appDelegate.willFinishLaunching();

  resources::ensureRegistered();
  palvik::installStyle();
  Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_resource_path(resources::resourcePath("icons"));
  Gtk::Window::set_default_icon_name("talvo_app_icon");

  add_action(AppCommandLine::newWindowAction, [this] {
    // With the window's first-frame line, how long a new window takes to show.
    g_debug("New window asked at %" G_GINT64_FORMAT " µs", g_get_monotonic_time());
    openWindow().present();
  });
  add_action(AppCommandLine::privateWindowAction, [this] { openPrivateWindow(); });
  add_action("quit", [this] {
    const auto windows = browserWindows();
    if (holdQuitForUnsavedData(windows.empty() ? nullptr : windows.front())) return;
    quitOnceEveryPageLetsGo();
  });
  DesktopMenuBar::installAccelerators(*this);
  languageConnection = AppLanguage::signalChanged().connect([this] { applyLanguage(); });
  applyLanguage();
}

int TalvoBrowserApp::on_handle_local_options(const Glib::RefPtr<Glib::VariantDict>& options) {
  auto outcome = AppCommandLine::handle(*this, options);
  if (outcome.exitStatus) return *outcome.exitStatus;
  launchRequest = std::move(outcome.request);
  return -1;
}

void TalvoBrowserApp::openPrivateWindow() {
  auto& window = openWindow();
  if (auto* root = window.sceneView().rootView()) {
    // Restored first: a restore once shown would replace the private tab.
    root->restoreSceneIfNeeded(window.sceneIdentifier());
    root->tabs().togglePrivateBrowsing();
  }
  window.present();
}

void TalvoBrowserApp::quitSavingEverything() {
  beginQuitting();
  for (auto* window : get_windows()) window->close();
  // A game closed just now still writes its last battery save.
  gameplayer::EmulatorSaveGuard::whenIdle([this] { quit(); });
}

void TalvoBrowserApp::quitOnceEveryPageLetsGo() {
  std::vector<std::string> scenes;
  for (auto* window : browserWindows()) scenes.push_back(window->sceneIdentifier());
  askWindowsInTurn(++quitRound, std::move(scenes));
}

void TalvoBrowserApp::askWindowsInTurn(unsigned round, std::vector<std::string> scenes) {
  if (round != quitRound) return;
  if (scenes.empty()) return quitSavingEverything();
  const std::string scene = scenes.front();
  scenes.erase(scenes.begin());
  auto* window = windowOfScene(scene);
  auto* root = window ? window->sceneView().rootView() : nullptr;
  if (!root) return askWindowsInTurn(round, std::move(scenes));
  root->tabs().askToCloseEveryTab([this, round, scenes = std::move(scenes)](bool mayClose) mutable {
    if (mayClose) askWindowsInTurn(round, std::move(scenes));
  });
}

TalvoBrowserWindow* TalvoBrowserApp::windowOfScene(const std::string& scene) const {
  for (auto* window : browserWindows())
    if (window->sceneIdentifier() == scene) return window;
  return nullptr;
}

void TalvoBrowserApp::flushStores() {
  ledrum::detail::FileSlot::flushAll();
  runtime::UserDefaults::standard().flush();
}

void TalvoBrowserApp::listenForStopSignals() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    stopSignalSources.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          g_message("stop signal: quitting");
          auto* app = static_cast<TalvoBrowserApp*>(self);
          // A stop signal waits on nobody: no page is asked whether it may be
          // left, since nobody may be there to answer.
          // The folder is another program's: nothing of it is saved from here.
          if (app->folderHolder)
            app->quit();
          else
            app->quitSavingEverything();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

void TalvoBrowserApp::tellFolderInUse(pid_t holder) {
  folderHolder = holder;
  const std::string folder = runtime::AppFolders::data().string();
  const std::string text = holder > 0 ? AppLanguage::localized("folderInUse.byProcess", folder, std::to_string(holder))
                                      : AppLanguage::localized("folderInUse.byAnother", folder);
  std::fprintf(stderr, "%s\n", text.c_str());
  // Started from a menu, nobody reads the terminal: the window says it too.
  hold();
  folderInUseAlert = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized("folderInUse.title"), false,
                                                          Gtk::MessageType::ERROR, Gtk::ButtonsType::NONE, true);
  // GTK's own button text follows the system's locale, not the app language.
  folderInUseAlert->add_button(AppLanguage::localized("common.close"), Gtk::ResponseType::CLOSE);
  folderInUseAlert->set_title(AppLanguage::localized("folderInUse.title"));
  folderInUseAlert->set_secondary_text(text);
  folderInUseAlert->signal_response().connect([this](int) {
    folderInUseAlert->hide();
    release();
  });
  folderInUseAlert->present();
}

bool TalvoBrowserApp::holdQuitForUnsavedData(TalvoBrowserWindow* window) {
  flushStores();
  const auto lost = runtime::retryUnsavedStores();
  if (lost.empty() || toldUnsavedAtQuit || !window) return false;
  auto* root = window->sceneView().rootView();
  if (!root) return false;
  toldUnsavedAtQuit = true;
  for (const auto& notice : lost) root->notices().showStoreNotice(storeNoticeText(notice));
  window->present();
  return true;
}

void TalvoBrowserApp::on_shutdown() {
  if (folderHolder) {
    // The folder is another program's: nothing of it is written from here.
    Gtk::Application::on_shutdown();
    return;
  }
  // Nothing can be shown any more; a last try, and the log says what failed.
  flushStores();
  (void)runtime::retryUnsavedStores();
  beginQuitting();
  languageConnection.reset();
  Gtk::Application::on_shutdown();
  // The closed windows leave the screen now: the end of main may still wait
  // for work of ours (a large library read that carries the last visits).
  if (const auto display = Gdk::Display::get_default()) display->flush();
}

void TalvoBrowserApp::applyLanguage() {
  const std::string tag = AppLanguage::currentTag();
  Gtk::Widget::set_default_direction(AppLanguage::isRightToLeft(tag) ? Gtk::TextDirection::RTL
                                                                     : Gtk::TextDirection::LTR);
  DesktopMenuBar::refreshMenuBar(*this);
  for (auto* window : browserWindows()) window->applyLanguage();
}

TalvoBrowserWindow& TalvoBrowserApp::openWindow(std::optional<std::string> sceneIdentifier) {
  std::string scene = sceneIdentifier.value_or(foundation::UUID::random().uuidString());
  auto* window = new TalvoBrowserWindow(scene);
  window->set_show_menubar(true);
  add_window(*window);
  if (std::find(openScenes.begin(), openScenes.end(), scene) == openScenes.end()) openScenes.push_back(scene);
  // The list's write ends in a disk flush the window's first frame does not
  // need; quitting before that frame saves the list anyway.
  window->afterFirstFrame([this] { saveScenes(); });

  window->signal_close_request().connect(
      [this, window] {
        // Closing one of several windows forgets it with its tabs; the last
        // window, or every window at quit or session end, stays listed with its
        // snapshot so the next start reopens it.
        if (!quitting && browserWindows().size() <= 1 && holdQuitForUnsavedData(window)) return true;
        // Its pages are asked first, unless the program quits: Ctrl+Q asked
        // them already, and a stop signal or the session's end waits on nobody.
        auto* root = window->sceneView().rootView();
        if (!quitting && root && !pagesLetGo.erase(window)) {
          root->tabs().askToCloseEveryTab([this, window](bool mayClose) {
            if (!mayClose) return;
            pagesLetGo.insert(window);
            window->close();
          });
          return true;
        }
        if (!quitting && browserWindows().size() > 1) {
          const std::string scene = window->sceneIdentifier();
          std::erase(openScenes, scene);
          saveScenes();
          forgetSnapshot(scene, window);
          closedScenes.insert(window);
          appDelegate.didDiscardSceneSessions({scene});
        }
        return false;
      },
      false);

  // A window that opens alone restores its session before it is shown (it
  // counts as the only window either way), so the page it opens starts loading
  // while GTK sets up the window's renderer. Beside others, it restores once shown.
  const bool alone = std::ranges::none_of(get_windows(), [window](Gtk::Window* other) {
    return other != window && dynamic_cast<TalvoBrowserWindow*>(other);
  });
  if (auto* root = window->sceneView().rootView(); alone && root) root->restoreSceneIfNeeded(scene);
  return *window;
}

void TalvoBrowserApp::forgetSnapshot(const std::string& scene, const TalvoBrowserWindow* closing) {
  std::optional<std::string> remaining;
  // browserWindows() lists the most recently active window first.
  for (auto* window : browserWindows()) {
    if (window != closing && window->sceneIdentifier() != scene) {
      remaining = window->sceneIdentifier();
      break;
    }
  }
  forgetClosedSceneSnapshot(sceneSessions, runtime::UserDefaults::standard(), scene, remaining);
}

std::vector<TalvoBrowserWindow*> TalvoBrowserApp::browserWindows() const {
  std::vector<TalvoBrowserWindow*> windows;
  for (auto* window : const_cast<TalvoBrowserApp*>(this)->get_windows()) {
    if (auto* browser = dynamic_cast<TalvoBrowserWindow*>(window); browser && browser->get_visible()) {
      windows.push_back(browser);
    }
  }
  return windows;
}

bool TalvoBrowserApp::restoreWindows(const std::function<void(TalvoBrowserWindow&)>& beforeShowingLast) {
  if (!browserWindows().empty()) return false;
  std::vector<std::optional<std::string>> scenes;
  for (const auto& scene : sceneList.load()) scenes.emplace_back(scene);
  if (scenes.empty()) scenes.emplace_back(std::nullopt);
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    auto& window = openWindow(scenes[i]);
    if (i + 1 == scenes.size() && beforeShowingLast) beforeShowingLast(window);
    window.present();
  }
  return true;
}

void TalvoBrowserApp::on_activate() {
  if (folderHolder) return;
  // Started for a private window: the saved windows come back, then the new one.
  const bool privateWindowAsked = launchRequest.action == AppCommandLine::privateWindowAction;
  launchRequest = {};
  if (browserWindows().empty()) {
    restoreWindows();
    if (privateWindowAsked) openPrivateWindow();
    return;
  }
  if (auto* active = get_active_window()) active->present();
}

void TalvoBrowserApp::openURLs(const std::vector<std::string>& urls) {
  const auto handOver = [&](TalvoBrowserWindow& target) {
    for (const auto& text : urls) {
      if (auto url = app::incomingAddress(text))
        target.sceneView().openURL(*url);
      else
        g_warning("not a URL, ignored: %s", text.c_str());
    }
  };
  // At start the URLs go to the last window before it is shown.
  if (restoreWindows(handOver)) return;
  TalvoBrowserWindow* target = dynamic_cast<TalvoBrowserWindow*>(get_active_window());
  if (!target) {
    auto windows = browserWindows();
    target = windows.empty() ? &openWindow() : windows.back();
  }
  handOver(*target);
  target->present();
}

void TalvoBrowserApp::on_open(const type_vec_files& files, const Glib::ustring&) {
  if (folderHolder) return;
  std::vector<std::string> urls;
  for (const auto& file : files) urls.push_back(file->get_uri());
  openURLs(urls);
}

void TalvoBrowserApp::saveScenes() { sceneList.save(openScenes); }

void TalvoBrowserApp::beginQuitting() {
  if (quitting) return;
  quitting = true;
  saveScenes();
}
