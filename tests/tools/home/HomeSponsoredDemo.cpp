// The real home page in a window, its sponsored tiles from a loopback HTTPS
// service that answers two entries (one named, one named by its page's
// title). Names resolve through the fail-closed test resolver, so nothing
// leaves the machine. The kept answer lives in $TALVO_HOME's defaults: run it
// again with --fail (the service answers 500) to see the tiles come back
// from it. Prints each request the service gets and each opened tile.
//
//   TALVO_HOME=/tmp/home talvo-home-sponsored-demo [--fail]
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <cstring>

#include "home/HomeSponsoredShortcutStore.h"
#include "home/TalvoHomeView.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/TestResolver.h"

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

int main(int argc, char** argv) {
  const bool failing = argc > 1 && std::strcmp(argv[1], "--fail") == 0;
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  testsupport::TestResolver resolver({"ads.example.com", "brand.example.org"});
  LoopbackServer server;
  const std::string landing = server.httpsURL("/landing", "brand.example.org");
  server.handle("/landing", LoopbackResponse::html("<title>Brand &amp; Landing</title>"));
  server.handle("/abcd/", [&](const LoopbackRequest& request) {
    std::printf("service asked: %s (Accept-Language %s)\n", request.query.c_str(),
                request.header("Accept-Language").value_or("").c_str());
    std::fflush(stdout);
    if (failing) return LoopbackResponse::withStatus(500);
    return LoopbackResponse::text(R"({"ads": [{"name": "Talvo Deals", "url": "https://deals.talvo.example.org/"},
                                             {"url": ")" +
                                  landing + R"("}], "cache_ttl": 3600})");
  });

  const std::string service = "ads.example.com:" + std::to_string(server.port(LoopbackServer::Scheme::https));
  auto store =
      HomeSponsoredShortcutStore::withService({service, "talvo.example.org"}, nullptr, LoopbackServer::tlsDatabase());
  auto loop = Glib::MainLoop::create();
  Gtk::Window window;
  window.set_title("Home page with sponsored tiles");
  window.set_default_size(900, 640);
  // Says what the page asked for.
  struct Printing : TalvoHomeViewOwner {
    void openShortcut(const std::string& text) override {
      std::printf("open: %s\n", text.c_str());
      std::fflush(stdout);
    }
    void share(const std::string& text, std::function<void()> closed) override {
      std::printf("share: %s\n", text.c_str());
      std::fflush(stdout);
      closed();
    }
  } printing;
  TalvoHomeView view(printing, TalvoHomeViewInputs{.sponsoredStore = store.get()});
  window.set_child(view);
  window.signal_close_request().connect(
      [&] {
        loop->quit();
        return false;
      },
      false);
  window.present();
  loop->run();
  window.unset_child();
  runtime::UserDefaults::standard().flush();
  return 0;
}
