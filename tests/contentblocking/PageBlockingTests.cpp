// The compiled list applied to a real page from the loopback server: the ad
// script must not load and the ad element must be hidden, except on a site
// where the user switched blocking off.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using testsupport::LoopbackResponse;

constexpr const char* page = R"(<!doctype html><html><body>
<div class="ad-banner" id="ad">advert</div><div class="story" id="story">news</div>
<script src="/lib/app.js"></script><script src="/ads/ad.js"></script>
</body></html>)";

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
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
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
    GBytes* bytes = g_bytes_new(json->data(), json->size());
    WebKitUserContentFilter* filter = nullptr;
    bool done = false;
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
    webkit_user_content_manager_remove_all_filters(manager);
    webkit_user_content_manager_add_filter(manager, filter);
    webkit_user_content_filter_unref(filter);
  }

  void load(const std::string& url) {
    const int before = finishedLoads;
    webkit_web_view_load_uri(view, url.c_str());
    TALVO_WAIT_UNTIL(finishedLoads > before);
    TALVO_WAIT_UNTIL(evaluate("document.readyState + (window.appLoaded === true)") == "completetrue");
  }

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

} // namespace
