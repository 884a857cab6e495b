// Translates a loopback page in a real web view through loopback stand-ins of
// the translation services and prints the page's text before, after and once
// restored. Exit status 0 when the text changed and came back exactly.
//
//   xvfb-run -a dbus-run-session -- build/tests/tools/translation/talvo-translation-probe [target-language]
//   [paragraphs]
//
// "paragraphs" translates paragraph by paragraph instead of in place. With
// TALVO_PROBE_SNAPSHOT=<file.png> the translated page is also saved as an image.
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationController.h"

#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <string_view>

namespace {

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// The wait in main looks for the second list item in upper case, so a change to that item's text
// needs the same change to the search string there.
constexpr const char* page = R"(<!doctype html><title>Probe</title>
<h1>A small page</h1><p>It has a heading, <em>two</em> paragraphs and a list.</p>
<ul><li>First item</li><li>Second item</li></ul><pre>code is left alone</pre>)";

// The request holds only the bare query, so a placeholder host goes in front to make it a URL the
// parser accepts. The first item of that name wins: "q=hi&tl=de" asked for "tl" gives "de". A
// missing name, an item without a value and an unparsable query all give an empty string.
std::string queryValue(const LoopbackRequest& request, const std::string& name) {
  auto url = foundation::URL::parse("http://probe/?" + request.query);
  if (!url) return {};
  for (const auto& item : url->queryItems())
    if (item.name == name) return item.value.value_or("");
  return {};
}

// Stands in for a translation: the target's code and the text upper-cased.
LoopbackResponse fakeTranslation(const LoopbackRequest& request) {
  std::string text = queryValue(request, "q");
  // Only the bytes a to z change, whatever the locale, so multi-byte UTF-8 characters pass through
  // whole and the text can still be dumped as JSON.
  for (auto& c : text) c = static_cast<char>(g_ascii_toupper(c));
  // The extra braces make "sentences" an array holding one object with a "trans" member. For q
  // "Second item" and tl "de" that member is "[de] SECOND ITEM".
  auto reply = LoopbackResponse::text(
      nlohmann::json{{"sentences", {{{"trans", "[" + queryValue(request, "tl") + "] " + text}}}}}.dump());
  reply.contentType = "application/json";
  return reply;
}

// Turns the asynchronous script call into a plain return value by running the main loop until the
// callback has stored something. A failed script or a result that isn't a string is stored as
// empty text, so the wait ends at once instead of running to its limit.
std::string bodyText(nembra::WebPageModel& model) {
  std::optional<std::string> text;
  model.scripts().evaluateScript("return document.body.innerText;", nlohmann::json::object(), [&](auto result) {
    text = result && result->is_string() ? result->template get<std::string>() : std::string();
  });
  testsupport::spinUntil([&] { return text.has_value(); });
  return text.value_or("");
}

} // namespace

int main(int argc, char** argv) {
  const std::string target = argc > 1 ? argv[1] : "de";
  const bool paragraphs = argc > 2 && std::string_view(argv[2]) == "paragraphs";
  gtk_init();
  // Without a Gtk::Application nothing else sets up gtkmm's wrapper types, so this must come
  // before the first gtkmm widget is made.
  Gtk::init_gtkmm_internals();
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  LoopbackServer server;
  server.handle("/page", LoopbackResponse::html(page));
  server.handle("/translate_a/single", fakeTranslation);

  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  defaults.setString(WebTranslationServices::webTranslateBaseKey, server.httpsURL("/"));
  defaults.setString(WebTranslationServices::translationMemoryBaseKey, server.httpsURL("/"));
  defaults.setString(WebTranslationController::languageKey, target);
  WebTranslationController::Options options;
  // The service addresses set above are https, so the controller's client needs the loopback
  // server's own certificate database to accept the connection.
  options.http.tlsDatabase = LoopbackServer::tlsDatabase();
  WebTranslationController controller(defaults, options);

  sorvane::WebsiteDataStorePolicy policy;
  nembra::WebPageModel model(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  Gtk::Window window;
  window.set_default_size(800, 600);
  nembra::WebViewContainer container(model, 0);
  window.set_child(container);
  window.present();

  model.load(foundation::URL::parse(server.url("/page")).value());
  // Not loading is also true before a load has begun, so the revision must have risen above zero
  // as well.
  if (!testsupport::spinUntil([&] { return model.documentRevision() > 0 && !model.isLoading(); })) {
    std::cerr << "the page did not load\n";
    return 2;
  }
  const auto before = bodyText(model);
  std::cout << "--- before\n" << before << "\n";

  if (paragraphs)
    controller.translateParagraphs(model.translation());
  else
    controller.translatePage(model.translation());
  // The loading check comes first, so the script runs only once the controller is idle. A
  // substring is enough, as the reply also carries the "[de] " prefix.
  const bool translated = testsupport::spinUntil(
      [&] { return !controller.isLoading() && bodyText(model).find("SECOND ITEM") != std::string::npos; });
  const auto after = bodyText(model);
  std::cout << "--- after (" << (controller.errorKey() ? *controller.errorKey() : "no error") << ")\n" << after << "\n";
  if (const char* snapshotFile = g_getenv("TALVO_PROBE_SNAPSHOT")) {
    bool saved = false;
    model.scripts().snapshot(nembra::WebSnapshotRegion::visible, [&](runtime::GObjectRef<GdkTexture> image) {
      if (image) gdk_texture_save_to_png(image.get(), snapshotFile);
      // Set even when no image came, or the wait below would run to its limit.
      saved = true;
    });
    testsupport::spinUntil([&] { return saved; });
  }

  controller.restoreOriginal(model.translation());
  // The outcome of this wait is not kept; the text is read once more below and that reading
  // decides the exit status.
  testsupport::spinUntil([&] { return bodyText(model) == before; }, std::chrono::seconds(5));
  const auto restored = bodyText(model);
  std::cout << "--- restored\n" << restored << "\n";

  // The container is a local declared after the window and so is destroyed before it; it is
  // detached while both still exist.
  window.unset_child();
  return translated && after != before && restored == before ? 0 : 1;
}
