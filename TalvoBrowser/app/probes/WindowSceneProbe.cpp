/*
 * Looks up the window's identifier at each map or update and passes a new one to the callback from
 * an idle turn, outside GTK's map handling.
 */
#include "app/probes/WindowSceneProbe.h"

namespace app {

WindowSceneProbe::WindowSceneProbe(Resolve resolve) : resolve(std::move(resolve)) {}

void WindowSceneProbe::update(Resolve next) {
  resolve = std::move(next);
  refreshIdentifier();
}

void WindowSceneProbe::on_map() {
  Gtk::Widget::on_map();
  refreshIdentifier(); // the last identifier is kept across windows
}

void WindowSceneProbe::refreshIdentifier() {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  if (!root || !GTK_IS_WINDOW(root)) return;
  GtkWidget* window = GTK_WIDGET(root);
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(window, &width, &height);
  // An unset size request reads as -1, so a request of 800 × -1 becomes 800 × 480.
  if (width < minimumWindowWidth || height < minimumWindowHeight)
    gtk_widget_set_size_request(window, std::max(width, minimumWindowWidth), std::max(height, minimumWindowHeight));
  const auto identifier = windowIdentifier();
  // An unchanged identifier is not reported again, even to a callback that update() has just set.
  if (!identifier || latest == identifier) return;
  latest = identifier;
  pendingReport = runtime::runWhenIdle([this, value = *identifier] {
    // Reads resolve only when the idle turn comes, so an update() made meanwhile receives the
    // report.
    if (resolve) resolve(value);
  });
}

std::optional<std::string> WindowSceneProbe::windowIdentifier() const {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(const_cast<GtkWidget*>(gobj())));
  const auto* identifier =
      root ? static_cast<const char*>(g_object_get_data(G_OBJECT(root), windowIdentifierKey)) : nullptr;
  if (!identifier) return std::nullopt;
  return std::string(identifier);
}

} // namespace app
