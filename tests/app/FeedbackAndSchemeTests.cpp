/*
 * Exercises the feedback form and the link scheme help page through their named buttons and the
 * Escape key. The form builds a mailto URL and hands it to an opener given by the test, which
 * records the URL and answers whether it was accepted. A refusal, or an address that forms no URL,
 * brings up a notice that a timer takes away again.
 */
#include <gtest/gtest.h>

#include "Shortcuts.h"
#include "app/panels/TalvoFeedbackView.h"
#include "app/panels/TalvoSchemeHelpView.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Returns the decoded value of one query item: for "mailto:x?subject=a&body=b%20c" and "body" it
// gives "b c". The two texts in angle brackets keep a missing or undecodable item apart from an
// empty one.
std::string decodedItem(const std::string& url, const std::string& name) {
  const auto query = url.substr(url.find('?') + 1);
  for (size_t start = 0; start <= query.size();) {
    // The last item has no "&" after it, so its end is the end of the query; start then becomes
    // one more than the size and the loop ends.
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string item = query.substr(start, end - start);
    if (item.rfind(name + "=", 0) == 0) {
      gchar* value = g_uri_unescape_string(item.substr(name.size() + 1).c_str(), nullptr);
      std::string text = value ? value : "<undecodable>";
      g_free(value);
      return text;
    }
    start = end + 1;
  }
  return "<missing>";
}

TEST(FeedbackMail, SubjectAndBodyArriveUnchanged) {
  const std::string body = "a & b = c #1 100% sûr\nnew line\r\n中文 ☃ + plus/slash?";
  const auto url = feedbackMailtoURL("feedback@talvobrowser.example", "Feedback: A&B", body);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->rfind("mailto:feedback@talvobrowser.example?subject=", 0), 0u);
  EXPECT_EQ(url->find_first_of(" \n\r#"), std::string::npos);
  // Counted in the encoded URL: one "&" and two "=" are the separators, so those inside the
  // subject and the body must have been escaped.
  EXPECT_EQ(std::count(url->begin(), url->end(), '&'), 1);
  EXPECT_EQ(std::count(url->begin(), url->end(), '='), 2);
  EXPECT_EQ(decodedItem(*url, "subject"), "Feedback: A&B");
  EXPECT_EQ(decodedItem(*url, "body"), body);
  EXPECT_EQ(decodedItem(*feedbackMailtoURL("a@b.example", "s", ""), "body"), "");
  EXPECT_FALSE(feedbackMailtoURL("", "s", "b"));
  EXPECT_FALSE(feedbackMailtoURL("a b@example", "s", "b"));
}

TEST(FeedbackForm, RefusedMailShowsTheNoticeUntilItsTimerEnds) {
  std::vector<std::string> opened;
  bool accept = true;
  int dismissed = 0;
  TalvoFeedbackView form([&] { ++dismissed; }, "team@talvobrowser.example", palvik::ColorScheme::light,
                         [&](const std::string& url, std::function<void(bool)> done) {
                           // Answers at once, and reads accept by reference, so the test can
                           // switch from accepting to refusing between two clicks.
                           opened.push_back(url);
                           done(accept);
                         });
  EXPECT_NE(std::string(namedWidget<Gtk::Label>(form, "feedback.hint").get_text()).find("team@talvobrowser.example"),
            std::string::npos);
  EXPECT_NE(std::string(namedWidget<Gtk::Label>(form, "feedback.notice").get_text()).find("team@talvobrowser.example"),
            std::string::npos);

  form.setFeedbackText("It works.");
  click(namedButton(form, "feedback.send"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(decodedItem(opened[0], "subject"), AppLanguage::localized("feedback.subject"));
  EXPECT_EQ(decodedItem(opened[0], "body"), "It works.");
  EXPECT_FALSE(form.isShowingNoEmail());
  EXPECT_EQ(form.feedbackText(), "It works.");

  accept = false;
  click(namedButton(form, "feedback.send"));
  EXPECT_TRUE(form.isShowingNoEmail());
  EXPECT_EQ(form.feedbackText(), "It works.");
  TALVO_WAIT_UNTIL(!form.isShowingNoEmail());
  // The notice went away by itself without closing the form; only the Escape key and the close
  // button below count as dismissals, one each.
  EXPECT_EQ(dismissed, 0);

  EXPECT_TRUE(activateShortcut(form, "Escape"));
  click(namedButton(form, "feedback.close"));
  EXPECT_EQ(dismissed, 2);
}

TEST(FeedbackForm, AnAddressThatFormsNoURLShowsTheNoticeWithoutOpening) {
  int opened = 0;
  // The opener would accept, so the notice can only come from the empty address.
  TalvoFeedbackView form([] {}, "", palvik::ColorScheme::dark,
                         [&](const std::string&, std::function<void(bool)> done) {
                           ++opened;
                           done(true);
                         });
  form.sendFeedback();
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(form.isShowingNoEmail());
}

TEST(SchemeHelp, BoxesCopyTheirTextAndOnlyCloseDismisses) {
  Gtk::Window window;
  int dismissed = 0;
  TalvoSchemeHelpView help([&] { ++dismissed; }, TalvoSchemeHelpView::openSchemeTemplate, palvik::ColorScheme::light);
  window.set_child(help);
  window.present();
  EXPECT_EQ(TalvoSchemeHelpView::exampleLink, "talvo://open?url=https%3A%2F%2Ftalvobrowser.example%2F");

  auto clipboardText = [&] {
    std::optional<std::string> text;
    help.get_clipboard()->read_text_async(
        [&](const Glib::RefPtr<Gio::AsyncResult>& result) { text = help.get_clipboard()->read_text_finish(result); });
    // The callback writes to a local variable, so the main loop is run here until the answer is
    // in.
    testsupport::spinUntil([&] { return text.has_value(); });
    return text.value_or("<none>");
  };
  click(namedButton(help, "scheme.template"));
  EXPECT_TRUE(help.isShowingCopied());
  EXPECT_EQ(clipboardText(), "talvo://open?url={link}");
  click(namedButton(help, "scheme.example"));
  EXPECT_EQ(clipboardText(), TalvoSchemeHelpView::exampleLink);
  EXPECT_EQ(dismissed, 0);
  TALVO_WAIT_UNTIL(!help.isShowingCopied());

  EXPECT_TRUE(activateShortcut(help, "Escape"));
  EXPECT_EQ(dismissed, 1);
  // The help view is a local object, so it is taken out of the window before the two are
  // destroyed.
  window.unset_child();
  window.close();
}

} // namespace
