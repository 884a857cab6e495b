// The compiled list applied to a real page from the loopback server: the ad
// script must not load and the ad element must be hidden, except on a site
// where the user switched blocking off or a filter exempts; which requests
// reach the server shows what the engine blocked.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using testsupport::LoopbackResponse;

// One ad element, one ad image and one ad script, each beside a harmless twin. app.js sets the
// flag that load() waits for, so a rule that caught it would leave load() waiting.
constexpr const char* page = R"(<!doctype html><html><body>
<div class="ad-banner" id="ad">advert</div><div class="story" id="story">news</div>
<img src="/img/ad300.png"><img src="/img/photo.png">
<script src="/lib/app.js"></script><script src="/ads/ad.js"></script>
</body></html>)";

// Each test gets its own home, server, session and view, so request counts and installed filters
// start afresh. Member order matters: the store's path is built from home, which must therefore be
// declared above it.
class PageBlocking : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  WebKitUserContentFilterStore* store =
      webkit_user_content_filter_store_new((home.path() / "filters").c_str());
  GtkWidget* window = gtk_window_new();
  WebKitWebView* view = nullptr;
  int finishedLoads = 0;

  PageBlocking() {
    server.handle("/page.html", LoopbackResponse::html(page));
    auto script = [](const char* source) {
      auto response = LoopbackResponse::text(source);
      response.contentType = "text/javascript";
      return response;
    };
    server.handle("/lib/app.js", script("window.appLoaded = true;"));
    server.handle("/ads/ad.js", script("window.adLoaded = true;"));
    for (const char* path : {"/img/ad300.png", "/img/photo.png"}) {
      auto image = LoopbackResponse::text("not really an image");
      image.contentType = "image/png";
      server.handle(path, image);
    }
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    // load-changed fires several times in one load, and a failed load ends in finished too. The
    // count therefore says that a load ended, not that it worked, which is why load() also asks
    // the page itself.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(data);
                     }),
                     &finishedLoads);
  }
  ~PageBlocking() override {
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(store);
    g_object_unref(session);
  }

  void applyRules(const AdBlockState& state) {
    const auto json = AdBlockRuleCompiler::compile(state);
    ASSERT_TRUE(json);
    applyJson(*json);
  }

  // Installs a rule list in the view: the store compiles the JSON asynchronously and saves it as
  // "rules", and the resulting filter replaces whatever the view had. JSON that the engine refuses
  // leaves the filter null and fails the assertion below.
  void applyJson(const std::string& text) {
    const std::optional<std::string> json = text;
    GBytes* bytes = g_bytes_new(json->data(), json->size());
    WebKitUserContentFilter* filter = nullptr;
    bool done = false;
    // The callback is a plain C function pointer and can capture nothing, so the locals travel
    // through the data pointer. A failed save leaves filter null, so only done can tell that the
    // callback has run.
    struct Context {
      WebKitUserContentFilter** filter;
      bool* done;
    } context{&filter, &done};
    webkit_user_content_filter_store_save(
        store, "rules", bytes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* context = static_cast<Context*>(data);
          *context->filter =
              webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
          *context->done = true;
        },
        &context);
    TALVO_WAIT_UNTIL(done, std::chrono::seconds(60));
    g_bytes_unref(bytes);
    ASSERT_NE(filter, nullptr);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    // Filters add up in a manager, so without this a second list would act together with the
    // first.
    webkit_user_content_manager_remove_all_filters(manager);
    webkit_user_content_manager_add_filter(manager, filter);
    // The manager holds its own reference, so the one from save_finish is given up here.
    webkit_user_content_filter_unref(filter);
  }

  // Loads an address and returns when the page has settled. The count is read before the load
  // starts, because a test may load twice and the earlier finish must not satisfy the wait.
  void load(const std::string& url) {
    const int before = finishedLoads;
    webkit_web_view_load_uri(view, url.c_str());
    TALVO_WAIT_UNTIL(finishedLoads > before);
    // The script joins a string and a boolean: "interactivetrue" or "completefalse" keeps waiting,
    // "completetrue" ends it. readyState becomes complete once images and scripts have arrived or
    // failed, so the tests can read request counts straight after.
    TALVO_WAIT_UNTIL(evaluate("document.readyState + (window.appLoaded === true)") == "completetrue");
  }

  // Turns the asynchronous evaluation into a plain call by spinning until the callback fills
  // answer. An empty optional means no answer yet; an empty string means that the script failed,
  // so an error ends the wait too.
  std::string evaluate(const char* script) {
    std::optional<std::string> answer;
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answer = static_cast<std::optional<std::string>*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value == nullptr) {
            *answer = "";
            return;
          }
          char* text = jsc_value_to_string(value);
          *answer = text;
          g_free(text);
          g_object_unref(value);
        },
        &answer);
    testsupport::spinUntil([&] { return answer.has_value(); });
    return answer.value_or("");
  }

  std::string adScript() { return evaluate("String(window.adLoaded === true)"); }
  std::string adDisplay() { return evaluate("getComputedStyle(document.getElementById('ad')).display"); }
  std::string storyDisplay() { return evaluate("getComputedStyle(document.getElementById('story')).display"); }
};

TEST_F(PageBlocking, AdScriptIsBlockedAndAdElementHidden) {
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = "! my rules\n/ads/ad.js$script\n##.ad-banner\n";
  applyRules(state);
  load(server.url("/page.html"));
  EXPECT_EQ(adScript(), "false");
  EXPECT_EQ(adDisplay(), "none");
  EXPECT_EQ(storyDisplay(), "block");
}

// One installed list serves both loads. The localhost entry switches blocking off for pages of
// that host while the server's default address stays covered, so the exemption has to sit in the
// rules themselves.
TEST_F(PageBlocking, SiteWithBlockingOffKeepsItsAds) {
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = "/ads/ad.js\n##.ad-banner\n";
  state.domainSettings["localhost"] = {false, false, std::nullopt};
  applyRules(state);
  load(server.url("/page.html", testsupport::LoopbackServer::Scheme::http, "localhost"));
  EXPECT_EQ(adScript(), "true");
  EXPECT_EQ(adDisplay(), "block");
  load(server.url("/page.html"));
  EXPECT_EQ(adScript(), "false");
  EXPECT_EQ(adDisplay(), "none");
}

TEST_F(PageBlocking, ThirdPartyOptionLeavesFirstPartyScriptsAlone) {
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = "/ads/ad.js$third-party\n";
  applyRules(state);
  load(server.url("/page.html"));
  EXPECT_EQ(adScript(), "true"); // same host: first party
}

// A list as a subscription and the person's own lines, loaded from one host.
struct PageCase {
  std::string name;
  std::string subscription;
  std::string custom;
  const char* host;
  bool adScriptArrives;
  bool adHidden;
  bool adImageArrives;
};

class PageBlockingLists : public PageBlocking, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageBlockingLists, RequestsArriveAsTheListsMean) {
  const auto& param = GetParam();
  AdBlockState state;
  state.isEnabled = true;
  if (!param.subscription.empty()) {
    // The list must be in the cache before applyRules, since the compiler takes a subscription's
    // lines from there by its id.
    ASSERT_TRUE(AdBlockRuleCache::storeRules(param.subscription, state.subscriptions[0].id));
    state.subscriptions[0].isEnabled = true;
  }
  state.customRules = param.custom;
  applyRules(state);
  load(server.url("/page.html", testsupport::LoopbackServer::Scheme::http, param.host));
  EXPECT_EQ(server.requestCount("/ads/ad.js"), param.adScriptArrives ? 1u : 0u);
  EXPECT_EQ(adScript(), param.adScriptArrives ? "true" : "false");
  EXPECT_EQ(adDisplay(), param.adHidden ? "none" : "block");
  EXPECT_EQ(server.requestCount("/img/ad300.png"), param.adImageArrives ? 1u : 0u);
  // The photo arrives in every case, which shows that a zero for the ad image comes from a rule
  // and not from images failing to load.
  EXPECT_EQ(server.requestCount("/img/photo.png"), 1u);
  EXPECT_EQ(storyDisplay(), "block");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PageBlockingLists,
    ::testing::Values(
        PageCase{"OwnExceptionLiftsTheListsBlock", "/ads/*\n##.ad-banner", "@@/ads/ad.js$script", "127.0.0.1", true,
                 true, true},
        PageCase{"ListExceptionLiftsTheOwnBlock", "@@||127.0.0.1^*/ads/$script", "/ads/ad.js\n/img/ad300.png", "127.0.0.1",
                 true, false, false},
        PageCase{"DocumentExceptionLeavesTheSiteAlone", "/ads/ad.js\n##.ad-banner\n/img/ad300.png",
                 "@@||localhost^$document", "localhost", true, false, true},
        PageCase{"DocumentExceptionIsForItsSiteOnly", "/ads/ad.js\n##.ad-banner\n/img/ad300.png",
                 "@@||localhost^$document", "127.0.0.1", false, true, false},
        PageCase{"RegularExpressionBlocksTheImage", "", R"(/\/img\/ad[0-9]+\.(gif|png)/$image)", "127.0.0.1", true,
                 false, false},
        PageCase{"ExceptionForThePageKeepsItsHiding", "", "##.ad-banner\n@@/page.html", "127.0.0.1", true, true,
                 true},
        PageCase{"ElementHidingExemption", "##.ad-banner\n/ads/ad.js", "@@||127.0.0.1^$elemhide", "127.0.0.1", false,
                 false, true},
        PageCase{"ImportantBlockOutlastsTheException", "/ads/ad.js$important", "@@/ads/ad.js", "127.0.0.1", false,
                 false, true},
        PageCase{"CosmeticExceptionForTheSite", "##.ad-banner", "127.0.0.1#@#.ad-banner", "127.0.0.1", true, false,
                 true}),
    [](const auto& info) { return info.param.name; });

} // namespace
