// virtualcontroller-host <rom> [--edit]: plays the ROM in the game player with
// its on-screen controller shown (in layout editing with --edit). The program's
// language follows TALVO_LANGUAGE when set ("zh-Hans"), else the system's.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gameplayer/EmulatorPictureView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: virtualcontroller-host <rom> [--edit]\n");
    return 2;
  }
  const bool edit = argc > 2 && std::strcmp(argv[2], "--edit") == 0;
  gtk_init();
  Gtk::init_gtkmm_internals();
  if (const char* language = g_getenv("TALVO_LANGUAGE"))
    runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, language);

  const std::string path = argv[1];
  auto game = emulator::EmulatorGame::make(foundation::URL::fileURL(path), Glib::path_get_basename(path));
  if (!game) {
    std::fprintf(stderr, "not a game: %s\n", path.c_str());
    return 1;
  }
  auto loop = Glib::MainLoop::create();
  Gtk::Window window;
  window.set_title("virtualcontroller-host");
  window.set_default_size(900, 700);
  gameplayer::EmulatorPlayerView player({.game = *game, .onClose = [&] { loop->quit(); }});
  window.set_child(player);
  window.signal_close_request().connect([&] {
    loop->quit();
    return false;
  }, false);
  window.present();
  // The session binds its controller to the console once it runs.
  bool shown = false;
  auto ready = Glib::signal_timeout().connect(
      [&] {
        if (!player.session().isReady() || !player.pictureView().hasPicture()) return true;
        auto& controller = player.session().controller();
        controller.setLanguageTag(AppLanguage::currentTag());
        controller.show();
        if (edit) controller.layoutEditing().begin();
        shown = true;
        return false;
      },
      100);
  loop->run();
  ready.disconnect();
  window.unset_child();
  return 0;
}
