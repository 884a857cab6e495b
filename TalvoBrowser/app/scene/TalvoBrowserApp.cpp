#include "app/scene/TalvoBrowserApp.h"

#include <glib.h>

#include "app/scene/TalvoBrowserWindow.h"
#include "chrome/DesktopBrowserCommands.h"
#include "foundation/UUID.h"
#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"
#include "resources/TalvoResources.h"

namespace {

Gio::Application::Flags applicationFlags() {
  auto flags = Gio::Application::Flags::HANDLES_OPEN;
  // A program on a private home (tests, benchmarks) must not hand its work to
  // the user's running browser.
  if (const char* home = g_getenv("TALVO_HOME"); home && *home) flags |= Gio::Application::Flags::NON_UNIQUE;
  return flags;
}

} // namespace

TalvoBrowserApp::TalvoBrowserApp(const std::string& id) : Gtk::Application(id, applicationFlags()) {}

Glib::RefPtr<TalvoBrowserApp> TalvoBrowserApp::create(const std::string& id) {
  return Glib::make_refptr_for_instance(new TalvoBrowserApp(id));
}

void TalvoBrowserApp::on_startup() {
  Gtk::Application::on_startup();
  appDelegate.willFinishLaunching();

  resources::ensureRegistered();
  palvik::installStyle();
  Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_resource_path(resources::resourcePath("icons"));
  Gtk::Window::set_default_icon_name("talvo_app_icon");

  add_action("new-window", [this] { openWindow().present(); });
  add_action("quit", [this] {
    quitting = true;
    saveScenes();
    for (auto* window : get_windows()) window->close();
    quit();
  });
  DesktopBrowserCommands::installAccelerators(*this);
  languageConnection = AppLanguage::signalChanged().connect([this] { applyLanguage(); });
  applyLanguage();
}

void TalvoBrowserApp::on_shutdown() {
  quitting = true;
  languageConnection.disconnect();
  saveScenes();
  Gtk::Application::on_shutdown();
}

void TalvoBrowserApp::applyLanguage() {
  const std::string tag = AppLanguage::currentTag();
  Gtk::Widget::set_default_direction(AppLanguage::isRightToLeft(tag) ? Gtk::TextDirection::RTL
                                                                      : Gtk::TextDirection::LTR);
  set_menubar(DesktopBrowserCommands(AppLanguage::storedTag()).menuModel());
  for (auto* window : browserWindows()) window->applyLanguage();
}

TalvoBrowserWindow& TalvoBrowserApp::openWindow(std::optional<std::string> sceneIdentifier) {
  std::string scene = sceneIdentifier.value_or(foundation::UUID::random().uuidString());
  auto* window = new TalvoBrowserWindow(scene);
  window->set_show_menubar(true);
  add_window(*window);
  if (std::find(openScenes.begin(), openScenes.end(), scene) == openScenes.end()) openScenes.push_back(scene);
  saveScenes();

  window->signal_close_request().connect(
      [this, window] {
        // Closing one of several windows forgets it; the last window, or every
        // window at quit, stays listed so the next start reopens it.
        if (!quitting && browserWindows().size() > 1) {
          std::erase(openScenes, window->sceneIdentifier());
          saveScenes();
          appDelegate.didDiscardSceneSessions({window->sceneIdentifier()});
        }
        return false;
      },
      false);
  window->signal_hide().connect([this, window] {
    remove_window(*window);
    Glib::signal_idle().connect_once([window] { delete window; });
  });
  return *window;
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

void TalvoBrowserApp::restoreWindows() {
  if (!browserWindows().empty()) return;
  const auto saved = sceneList.load();
  if (saved.empty()) {
    openWindow().present();
    return;
  }
  for (const auto& scene : saved) openWindow(scene).present();
}

void TalvoBrowserApp::on_activate() {
  if (browserWindows().empty()) {
    restoreWindows();
    return;
  }
  if (auto* active = get_active_window()) active->present();
}

void TalvoBrowserApp::openURLs(const std::vector<std::string>& urls) {
  restoreWindows();
  TalvoBrowserWindow* target = dynamic_cast<TalvoBrowserWindow*>(get_active_window());
  if (!target) {
    auto windows = browserWindows();
    target = windows.empty() ? &openWindow() : windows.back();
  }
  for (const auto& text : urls) {
    if (auto url = foundation::URL::parse(text)) target->sceneView().openURL(*url);
    else g_warning("not a URL, ignored: %s", text.c_str());
  }
  target->present();
}

void TalvoBrowserApp::on_open(const type_vec_files& files, const Glib::ustring&) {
  std::vector<std::string> urls;
  for (const auto& file : files) urls.push_back(file->get_uri());
  openURLs(urls);
}

void TalvoBrowserApp::saveScenes() { sceneList.save(openScenes); }
