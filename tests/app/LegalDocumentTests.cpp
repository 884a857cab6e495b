/*
 * Checks the legal pages from the choice of a resource to a live panel. The free functions are
 * tested first on plain values: they pick the file and the governing-law text and fill the page's
 * placeholders. The last two tests cover the web view's rule for navigation and a panel in a real
 * window, whose page loads asynchronously, so the test waits for the title before it looks at the
 * settings.
 */
#include <gtest/gtest.h>

#include "Shortcuts.h"
#include "app/legal/TalvoLegalDocumentView.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

using testsupport::namedButton;

namespace {

TEST(LegalDocuments, FileFollowsTheAppLanguage) {
  EXPECT_EQ(resourceName(TalvoLegalDocument::privacy, "zh-Hans", {"en-US"}), "privacy-zh-Hans");
  EXPECT_EQ(resourceName(TalvoLegalDocument::terms, "", {"zh-Hans-CN"}), "terms-zh-Hans");
  // A chosen language outranks the system list: these tags get the English file although the
  // system prefers zh-Hans-CN.
  for (const char* tag : {"zh-Hant", "ja", "en"}) {
    EXPECT_EQ(resourceName(TalvoLegalDocument::terms, tag, {"zh-Hans-CN"}), "terms-en") << tag;
  }
  EXPECT_EQ(resourceName(TalvoLegalDocument::privacy, "", {"en-US"}), "privacy-en");
  EXPECT_EQ(talvoLegalDocumentFromRaw("terms"), TalvoLegalDocument::terms);
  EXPECT_FALSE(talvoLegalDocumentFromRaw("Terms"));
}

TEST(LegalDocuments, ApplicableLawDependsOnTheSystemLocaleAndTheTextLanguage) {
  const std::string chinaEnglish = applicableLawText("en", "zh-CN");
  EXPECT_NE(chinaEnglish.find("People\u2019s Republic of China"), std::string::npos);
  // Case and the choice of underscore or hyphen make no difference to the locale.
  EXPECT_EQ(applicableLawText("en", "zh_cn"), chinaEnglish);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with these words.
  EXPECT_EQ(applicableLawText("zh-Hans", "zh-CN").rfind("本协议的订立", 0), 0u);
  EXPECT_EQ(applicableLawText("zh-Hans", "en-US").rfind("本协议适用依法应当适用的法律", 0), 0u);
  // Both the language zh and the region CN are needed: zh-TW has another region, en-CN another
  // language, and zh alone has no region.
  for (const char* locale : {"zh-TW", "en-CN", "zh", ""}) {
    EXPECT_EQ(applicableLawText("en", locale).rfind("These Terms are governed by applicable law.", 0), 0u) << locale;
  }
}

TEST(LegalDocuments, PlaceholdersAreFilledEverywhere) {
  // The names are case-sensitive, so {{theme}} must survive while both {{THEME}} marks are
  // replaced.
  const std::string page = "<html class=\"{{THEME}}\"><p>{{THEME}} {{theme}}</p><p>{{APPLICABLE_LAW}}</p></html>";
  EXPECT_EQ(fillLegalPlaceholders(page, palvik::ColorScheme::dark, "LAW"),
            "<html class=\"dark\"><p>dark {{theme}}</p><p>LAW</p></html>");
  EXPECT_EQ(fillLegalPlaceholders("<p>plain</p>", palvik::ColorScheme::light, "LAW"), "<p>plain</p>");

  for (auto document : {TalvoLegalDocument::privacy, TalvoLegalDocument::terms}) {
    for (const char* tag : {"en", "zh-Hans"}) {
      const std::string html = documentHTML(document, tag, {"en-US"}, palvik::ColorScheme::light, "en-US");
      ASSERT_FALSE(html.empty()) << tag;
      EXPECT_EQ(html.find("{{"), std::string::npos) << tag;
      EXPECT_NE(html.find("class=\"light\""), std::string::npos);
    }
  }
  EXPECT_EQ(documentTextScale(DynamicTypeSize::large), 1.0);
  EXPECT_EQ(documentTextScale(DynamicTypeSize::accessibility5), 2.0);
  EXPECT_EQ(documentTextScale(DynamicTypeSize::xSmall), 0.88);
}

TEST(LegalDocuments, LinkClicksAreCancelledAndMailLinksHandedOn) {
  std::vector<std::string> mailed;
  auto open = [&](const std::string& url) { mailed.push_back(url); };
  EXPECT_TRUE(TalvoLegalWebView::decideNavigation(false, "about:blank", open));
  EXPECT_FALSE(TalvoLegalWebView::decideNavigation(true, "https://talvobrowser.example/", open));
  EXPECT_TRUE(mailed.empty());
  // The scheme is matched without regard to case, and the link is handed on exactly as written.
  EXPECT_FALSE(TalvoLegalWebView::decideNavigation(true, "MAILTO:privacy@talvobrowser.example", open));
  ASSERT_EQ(mailed.size(), 1u);
  EXPECT_EQ(mailed[0], "MAILTO:privacy@talvobrowser.example");
}

TEST(LegalDocuments, PanelShowsThePageWithScriptsOffAndClosesOnDismiss) {
  Gtk::Window window;
  window.set_default_size(900, 700);
  int dismissed = 0;
  std::vector<std::string> opened;
  TalvoLegalDocumentView view(
      TalvoLegalDocument::privacy, [&] { ++dismissed; }, palvik::ColorScheme::dark,
      [&](const std::string& url, std::function<void(bool)> done) {
        opened.push_back(url);
        done(true);
      });
  window.set_child(view);
  window.present();

  WebKitWebView* web = view.webView().webView();
  // The title can be null until the page supplies one, so it is tested before a std::string is
  // built from it.
  TALVO_WAIT_UNTIL(!webkit_web_view_is_loading(web) && webkit_web_view_get_title(web) &&
                   std::string(webkit_web_view_get_title(web)) == "Privacy Policy");
  EXPECT_FALSE(webkit_settings_get_enable_javascript(webkit_web_view_get_settings(web)));
  EXPECT_TRUE(webkit_network_session_is_ephemeral(webkit_web_view_get_network_session(web)));
  EXPECT_NE(view.webView().loadedHTML().find("class=\"dark\""), std::string::npos);
  // The window's 900x700 less 32 gives 868x668; the width is then capped at 820, while 668 is
  // under the height limit of 760.
  TALVO_WAIT_UNTIL(view.layer().panelSize() == (PanelSize{820, 668}));

  // Switching the scheme reloads with the other value; the same values do not reload.
  view.setColorScheme(palvik::ColorScheme::light);
  // Read without waiting: the new HTML must be in place when setColorScheme returns.
  EXPECT_NE(view.webView().loadedHTML().find("class=\"light\""), std::string::npos);

  click(namedButton(view, "legal.close"));
  EXPECT_EQ(dismissed, 1);
  window.close();
}

} // namespace
