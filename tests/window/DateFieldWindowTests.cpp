// A date field in a page of a real window, with real clicks and keys: the
// engine's calendar opens under it, the digits typed go into the field, and a
// picked day closes the calendar, as a click on the toolbar does. The clicks
// and keys go through the X server: the suite takes a display of its own.
#include <gtest/gtest.h>

#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/XdotoolClick.h"
#include "window/SceneSnapshotKeeper.h"

#include <nlohmann/json.hpp>

namespace {

using testsupport::LoopbackResponse;

// The page's title follows the field's value.
constexpr const char* datePage = "<!doctype html><title>none</title><body style='margin: 40px'>"
                                 "<input id=day type=date value=2026-12-18 style='font-size: 32px'>"
                                 "<p id=below style='height: 300px'>Below</p>"
                                 "<script>day.oninput = () => document.title = day.value;</script>";

struct DateFieldWindowTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/date", LoopbackResponse::html(datePage));
    shown = std::make_unique<testsupport::ShownRootView>("date-field");
    TALVO_WAIT_UNTIL(shown->root->sceneSnapshots().hasRestoredScene());
    shown->root->address().setAddressText(server.url("/date"));
    shown->root->address().submitAddress();
    TALVO_WAIT_UNTIL(page() && page()->currentURL() && page()->currentURL()->string() == server.url("/date") &&
                     !page()->isLoading());
  }
  void TearDown() override { shown.reset(); }

  nembra::WebPageModel* page() { return shown->workspace().tabs().selectedPage(); }
  Gtk::Widget& view() { return *Glib::wrap(GTK_WIDGET(page()->webView())); }
  // The engine's calendar, shown over the page; null when none is.
  GtkCalendar* shownCalendar() {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(page()->webView())); child;
         child = gtk_widget_get_next_sibling(child)) {
      if (!GTK_IS_POPOVER(child) || !gtk_widget_get_mapped(child)) continue;
      GtkWidget* content = gtk_popover_get_child(GTK_POPOVER(child));
      if (content && GTK_IS_CALENDAR(content)) return GTK_CALENDAR(content);
    }
    return nullptr;
  }
  // A day of the month the calendar shows.
  Gtk::Widget* dayOfShownMonth(const std::string& number) {
    GtkCalendar* calendar = shownCalendar();
    std::vector<GtkWidget*> pending{GTK_WIDGET(calendar)};
    while (!pending.empty()) {
      GtkWidget* widget = pending.back();
      pending.pop_back();
      if (GTK_IS_LABEL(widget) && gtk_label_get_text(GTK_LABEL(widget)) == number &&
          gtk_widget_has_css_class(widget, "day-number") && !gtk_widget_has_css_class(widget, "other-month"))
        return Glib::wrap(widget);
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        pending.push_back(child);
    }
    return nullptr;
  }
  // The field's box in the page, which lies at the view's top left at this zoom.
  nlohmann::json fieldBox() {
    auto answer = std::make_shared<std::optional<std::optional<nlohmann::json>>>();
    page()->scripts().evaluateScript("const r = day.getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
                                     nlohmann::json::object(),
                                     [answer](std::optional<nlohmann::json> value) { *answer = std::move(value); });
    testsupport::spinUntil([&] { return answer->has_value(); });
    return answer->value_or(std::nullopt).value_or(nlohmann::json::array());
  }
  // A click on the field's first part (the month here) opens the calendar.
  void openCalendar() {
    const auto box = fieldBox();
    ASSERT_EQ(box.size(), 4u);
    ASSERT_TRUE(
        testsupport::clickAt(view(), box[0].get<double>() + 12, box[1].get<double>() + box[3].get<double>() / 2));
    TALVO_WAIT_UNTIL(shownCalendar() != nullptr);
  }
};

} // namespace

TEST_F(DateFieldWindowTest, TypedDigitsGoToTheFieldAndAPickedDayClosesTheCalendar) {
  openCalendar();
  ASSERT_TRUE(testsupport::xdotool({"key", "3"}));
  TALVO_WAIT_UNTIL(page()->title() == "2026-03-18");
  TALVO_WAIT_UNTIL(shownCalendar() == nullptr) << "typing closes the calendar";

  openCalendar();
  Gtk::Widget* fifteenth = dayOfShownMonth("15");
  ASSERT_NE(fifteenth, nullptr);
  ASSERT_TRUE(testsupport::clickOn(*fifteenth));
  TALVO_WAIT_UNTIL(page()->title() == "2026-03-15");
  TALVO_WAIT_UNTIL(shownCalendar() == nullptr) << "a picked day closes the calendar";

  // A click on the page beside it closes it too, and so does one on the toolbar; the date stays as it was.
  openCalendar();
  ASSERT_TRUE(testsupport::clickAt(view(), 500, 200));
  TALVO_WAIT_UNTIL(shownCalendar() == nullptr);
  openCalendar();
  ASSERT_TRUE(
      testsupport::clickOn(testsupport::namedWidget<Gtk::Button>(shown->root->desktopToolbar(), "desktop.address")));
  TALVO_WAIT_UNTIL(shownCalendar() == nullptr) << "the address field took the keys";
  EXPECT_EQ(page()->title(), "2026-03-15");
}
