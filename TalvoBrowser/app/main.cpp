#include <gtkmm.h>

int main(int argc, char** argv) {
  auto app = Gtk::Application::create("org.talvobrowser.TalvoBrowser", Gio::Application::Flags::HANDLES_OPEN);
  auto showWindow = [&app] {
    auto* window = new Gtk::ApplicationWindow();
    window->set_title("TalvoBrowser");
    window->set_default_size(1200, 800);
    app->add_window(*window);
    window->signal_hide().connect([window] { delete window; });
    window->present();
  };
  app->signal_activate().connect(showWindow);
  app->signal_open().connect([&](const Gio::Application::type_vec_files&, const Glib::ustring&) { showWindow(); });
  return app->run(argc, argv);
}
