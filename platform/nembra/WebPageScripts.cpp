/*
 * Runs resource scripts in a web view's named script world and hands each answer to a callback as
 * a typed value. Script requests go through runResourceScript to evaluateScript, which makes the
 * engine call and brings back optional JSON for the scriptresults readers to convert. The favicon
 * and the snapshot come straight from the view instead. All of them depend on the shared view
 * pointer: once it is null they answer with nothing, before the call returns.
 */
#include "nembra/WebPageScripts.h"

#include "nembra/PageResources.h"
#include "nembra/WebPageScriptResults.h"

#include <algorithm>
#include <memory>

namespace nembra {

namespace {

// Builds the a{sv} dictionary the engine takes as named arguments. Numbers all travel as doubles.
// Arrays, objects and null match no branch and are left out, so structured data has to be passed
// as JSON text in a string.
GVariant* argumentsVariant(const nlohmann::json& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : arguments.items()) {
    GVariant* item = nullptr;
    // The engine refuses boolean arguments; scripts test them for truth.
    if (value.is_boolean())
      item = g_variant_new_int32(value.get<bool>() ? 1 : 0);
    else if (value.is_number())
      item = g_variant_new_double(value.get<double>());
    else if (value.is_string())
      item = g_variant_new_string(value.get<std::string>().c_str());
    // Adding the item takes over its floating reference, so it needs no release here.
    if (item) g_variant_builder_add(&builder, "{sv}", name.c_str(), item);
  }
  // The result is a floating reference too, which the engine call consumes; a caller that keeps it
  // must sink it.
  return g_variant_builder_end(&builder);
}

} // namespace

// The URL is held by reference, so the owner's optional must outlive this object.
WebPageScripts::WebPageScripts(WebKitWebView* view, const std::optional<foundation::URL>& currentURL)
    : view(view), currentURL(currentURL) {}

void WebPageScripts::evaluateScript(const std::string& functionBody, const nlohmann::json& arguments,
                                    ScriptCompletion completion) {
  // Here the completion runs inside the call itself, so a caller must have its state ready before
  // asking.
  if (!view) {
    completion(std::nullopt);
    return;
  }
  // The engine's C callback carries a single pointer, so the completion moves to the heap and its
  // ownership travels through the data argument.
  webkit_web_view_call_async_javascript_function(
      view, functionBody.c_str(), static_cast<gssize>(functionBody.size()), argumentsVariant(arguments),
      scriptWorldName, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the heap completion back, so it is freed on both the early return and the normal
        // path.
        std::unique_ptr<ScriptCompletion> completion(static_cast<ScriptCompletion*>(data));
        const auto value = runtime::GObjectRef<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        // The finish call gives null when the script threw or could not run; the error details are
        // not asked for.
        if (!value) {
          (*completion)(std::nullopt);
          return;
        }
        // Starts as JSON null rather than empty, which keeps two outcomes apart: a script that
        // returns nothing gives a value holding null, while one that throws gives std::nullopt.
        std::optional<nlohmann::json> json = nlohmann::json(nullptr);
        if (!jsc_value_is_undefined(value.get()) && !jsc_value_is_null(value.get())) {
          const runtime::GLibText text(jsc_value_to_json(value.get(), 0));
          if (text) json = scriptresults::fromJSONText(text.view());
        }
        (*completion)(std::move(json));
      },
      new ScriptCompletion(std::move(completion)));
}

void WebPageScripts::runResourceScript(const char* resource, const nlohmann::json& arguments,
                                       ScriptCompletion completion) {
  evaluateScript(pageResource(resource), arguments, std::move(completion));
}

void WebPageScripts::visibleText(int maximumLength, std::function<void(std::string)> completion) {
  runResourceScript("visible-text.js", {{"maximumLength", std::max(0, maximumLength)}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::visibleText(result));
                    });
}

void WebPageScripts::aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                                    std::function<void(WebAIPageSnapshot)> completion) {
  runResourceScript("ai-page-snapshot.js",
                    {{"maximumTextLength", maximumTextLength},
                     {"maximumLinkCount", maximumLinkCount},
                     {"maximumHTMLLength", maximumHTMLLength}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::aiPageSnapshot(result));
                    });
}

void WebPageScripts::epubDocumentSnapshot(int maximumCharacters,
                                          std::function<void(std::optional<WebEPUBDocumentSnapshot>)> completion) {
  // Copied before the script starts, because currentURL may change while it runs and the snapshot
  // belongs to the page that was asked. Without a URL the script still runs, but its result is
  // dropped.
  auto pageURL = currentURL;
  runResourceScript("epub-snapshot.js", {{"maximumCharacters", maximumCharacters}},
                    [pageURL, completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(pageURL ? scriptresults::epubDocumentSnapshot(result, *pageURL) : std::nullopt);
                    });
}

// The scroll commands share one script and differ only in the action. They pass an empty lambda,
// not an empty std::function, since evaluateScript calls the completion without testing it.
void WebPageScripts::pageUp() {
  runResourceScript("scroll.js", {{"action", "pageUp"}}, [](auto) {});
}
void WebPageScripts::pageDown() {
  runResourceScript("scroll.js", {{"action", "pageDown"}}, [](auto) {});
}
void WebPageScripts::jumpToTop() {
  runResourceScript("scroll.js", {{"action", "top"}}, [](auto) {});
}
void WebPageScripts::jumpToBottom() {
  runResourceScript("scroll.js", {{"action", "bottom"}}, [](auto) {});
}

void WebPageScripts::contextMenuElement(double x, double y,
                                        std::function<void(std::optional<WebPageContextElement>)> completion) {
  runResourceScript("context-element.js", {{"x", x}, {"y", y}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::contextElement(result));
                    });
}

void WebPageScripts::declaredIconData(std::size_t maximumByteCount,
                                      std::function<void(std::optional<std::string>)> completion) {
  // The view keeps ownership of the favicon, so it is not adopted. No script runs here, and the
  // completion is called before this method returns.
  GdkTexture* icon = view ? webkit_web_view_get_favicon(view) : nullptr;
  if (!icon) {
    completion(std::nullopt);
    return;
  }
  const auto png = runtime::GObjectRef<GBytes>::adopt(gdk_texture_save_to_png_bytes(icon));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(png.get(), &size));
  std::optional<std::string> bytes;
  // An icon over the limit is refused whole, as a cut PNG would be useless: with a limit of 1000,
  // 1000 bytes pass and 1001 give none.
  if (size > 0 && size <= maximumByteCount) bytes = std::string(data, size);
  completion(std::move(bytes));
}

void WebPageScripts::declaredIconURLs(int maximumCount, std::function<void(std::vector<foundation::URL>)> completion) {
  runResourceScript("declared-icons.js", {{"maximumCount", maximumCount}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      completion(scriptresults::declaredIcons(result));
                    });
}

void WebPageScripts::snapshot(WebSnapshotRegion region,
                              std::function<void(runtime::GObjectRef<GdkTexture>)> completion) {
  if (!view) {
    completion({});
    return;
  }
  using Completion = std::function<void(runtime::GObjectRef<GdkTexture>)>;
  webkit_web_view_get_snapshot(
      view,
      region == WebSnapshotRegion::visible ? WEBKIT_SNAPSHOT_REGION_VISIBLE : WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
      WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
        // Null when the snapshot failed, which reaches the caller as an empty reference.
        GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        (*completion)(runtime::GObjectRef<GdkTexture>::adopt(texture));
      },
      new Completion(std::move(completion)));
}

} // namespace nembra
