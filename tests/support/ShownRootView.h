#pragma once
// A real browser window for tests: the root view in a shown Gtk::Window whose
// scene identifier names the stored session, with its incoming-URL queue.
// Tests derive from it to add their own helpers.
#include "window/BrowserRootView.h"

#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct ShownRootViewSize {
  int width = 900;
  int height = 700;
};

struct ShownRootView {
  using Size = ShownRootViewSize;

  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  // `queued` addresses wait in the queue before the window exists, as when the
  // program is started with them.
  explicit ShownRootView(const std::string& scene, Size size = {}, const std::vector<foundation::URL>& queued = {}) {
    for (const auto& address : queued) queue.append(address);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(size.width, size.height);
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  ~ShownRootView() {
    window->unset_child();
    root.reset();
    window.reset();
  }
  ShownRootView(const ShownRootView&) = delete;
  ShownRootView& operator=(const ShownRootView&) = delete;

  BrowserWorkspace& workspace() { return root->workspace(); }
};

} // namespace testsupport
