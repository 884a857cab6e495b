// The Wi-Fi transfer sheet on real widgets: what it shows for each state of
// the transfer, its identifiers per target, copying the address and the three
// ways to close it.
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiTransferView.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

// Emitting the signal through the C API runs the connected handlers before this returns, and it
// does not look at whether the button is sensitive.
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The callbacks hold a pointer to this struct, so it has to stay where it was built. The counters
// are declared ahead of the window and are therefore destroyed after it, which keeps them alive
// for a callback that comes while the window is torn down.
struct ShownSheet {
  int starts = 0;
  int dismissals = 0;
  Gtk::Window window;
  // Not owned here: the view is managed, so the window holds it once it is set as the child.
  ReaderWifiTransferView* view = nullptr;

  explicit ShownSheet(ReaderWifiTransferValues values) {
    window.set_default_size(600, 500);
    auto made = Gtk::make_managed<ReaderWifiTransferView>(
        std::move(values), [this] { ++starts; }, [this] { ++dismissals; });
    view = made;
    window.set_child(*made);
    window.present();
  }

  Gtk::Widget& widget(const std::string& name) {
    // A missing name records a failure but still yields a usable reference, the sheet itself, so
    // the rest of the test can run.
    auto* found = testsupport::findWidget(*view, name);
    EXPECT_NE(found, nullptr) << name;
    return found ? *found : *view;
  }
  std::string label(const std::string& name) {
    // A widget that is not a label gives an empty text, which then fails the caller's comparison
    // without a null being dereferenced.
    auto* shown = dynamic_cast<Gtk::Label*>(&widget(name));
    return shown ? std::string(shown->get_text()) : std::string();
  }
};

} // namespace

TEST(WifiTransferPanelSize, FitsTheAreaAndNeverGoesNegative) {
  // Here the height shows the margin, 500 - 36 = 464. With 2000 by 2000 both upper limits hold,
  // 560 and 520. An area of 30 by 10 is smaller than its margins, and the result stops at 0 in
  // both directions.
  EXPECT_EQ(ReaderWifiTransferPanelSize::forArea(600, 500), (ReaderWifiTransferPanelSize{560, 464}));
  EXPECT_EQ(ReaderWifiTransferPanelSize::forArea(2000, 2000), (ReaderWifiTransferPanelSize{560, 520}));
  EXPECT_EQ(ReaderWifiTransferPanelSize::forArea(30, 10), (ReaderWifiTransferPanelSize{0, 0}));
}

TEST(WifiTransferView, ShowsEachStateAndCopiesOnlyAnAddress) {
  // Declared before the sheet so that the temporary home outlives it.
  testsupport::TempTalvoHome home;
  ShownSheet sheet({ReaderWifiImportTarget::books, false, AppLanguage::localized("reader.wifiStarting"), 0, {}, {}});
  TALVO_WAIT_UNTIL(sheet.starts == 1);
  EXPECT_EQ(sheet.view->get_name(), "reader.wifiTransferSheet");
  auto& copy = sheet.widget("reader.wifiCopy");
  EXPECT_FALSE(copy.get_sensitive());
  // The address label doubles as the status line: until there is an address it carries the message
  // it was given.
  EXPECT_EQ(sheet.label("reader.wifiAddress"), AppLanguage::localized("reader.wifiStarting"));
  // A copy while not ready changes nothing.
  sheet.view->get_clipboard()->set_text("before");
  // Called directly, not through the insensitive button, so the method's own check is what is
  // tested. The text put there beforehand tells "left alone" apart from "cleared".
  sheet.view->copyAddress();
  EXPECT_EQ(testsupport::clipboardText(*sheet.view), "before");

  const std::string address = "http://127.0.0.1:4321/0123456789abcdef0123456789abcdef/";
  sheet.view->update({ReaderWifiImportTarget::books, true, address, 0, {}, {}});
  // The reference was taken before the update, so an update for the same target has to keep this
  // button and change it in place.
  EXPECT_TRUE(copy.get_sensitive());
  EXPECT_EQ(sheet.label("reader.wifiAddress"), address);
  click(copy);
  EXPECT_EQ(testsupport::clipboardText(*sheet.view), address);

  // The first file turns the headline into the count.
  sheet.view->update({ReaderWifiImportTarget::books, true, address, 1234, {}, {}});
  bool countShown = false;
  // A std::function because the lambda calls itself by name while it walks the widget tree. Only
  // mapped labels count, so a hidden one holding the number does not satisfy the test.
  std::function<void(GtkWidget*)> look = [&](GtkWidget* widget) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) &&
        std::string(gtk_label_get_text(GTK_LABEL(widget))).find("1,234") != std::string::npos)
      countShown = true;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      look(child);
  };
  look(GTK_WIDGET(sheet.view->gobj()));
  EXPECT_TRUE(countShown);

  // A book on its way: its name, the bytes in so far; a refusal under it.
  EXPECT_FALSE(sheet.widget("reader.wifiArrival").get_visible());
  EXPECT_FALSE(sheet.widget("reader.wifiRefusal").get_visible());
  // The sizes are counted in decimal units: 1,500,000 bytes read as "1.5 MB", and 3,000,000 as "3
  // MB" without a trailing ".0".
  sheet.view->update({ReaderWifiImportTarget::books, true, address, 1234,
                      ReaderWifiImportService::Arrival{"Long Book.txt", 1'500'000, 3'000'000}, "Too large"});
  // Mapped is stricter than visible: the row's parents have to be shown as well.
  EXPECT_TRUE(sheet.widget("reader.wifiArrival").get_mapped());
  EXPECT_EQ(sheet.label("reader.wifiArrival.title"), AppLanguage::localized("reader.wifiReceiving", "Long Book.txt"));
  EXPECT_EQ(sheet.label("reader.wifiArrival.bytes"), AppLanguage::localized("reader.wifiReceivedOf", "1.5 MB", "3 MB"));
  EXPECT_TRUE(sheet.widget("reader.wifiRefusal").get_mapped());
  EXPECT_EQ(sheet.label("reader.wifiRefusal"), "Too large");
  EXPECT_FALSE(sheet.widget("reader.wifiComplete").get_visible()) << "a refusal is not shown under \"complete\"";

  // A failure: the message, no copy, the transfer title of the target.
  sheet.view->update({ReaderWifiImportTarget::downloads, false, "No network", 0, {}, {}});
  // The target decides the prefix of the identifiers, so after the switch the widgets are looked
  // up again under "download." names.
  EXPECT_EQ(sheet.view->get_name(), "download.wifiTransferSheet");
  EXPECT_FALSE(sheet.widget("download.wifiCopy").get_sensitive());
  EXPECT_EQ(sheet.label("download.wifiAddress"), "No network");
}

TEST(WifiTransferView, TheCloseButtonDismissesOnceAndTheBackdropToo) {
  testsupport::TempTalvoHome home;
  ShownSheet sheet({ReaderWifiImportTarget::books, false, "", 0, {}, {}});
  TALVO_WAIT_UNTIL(sheet.starts == 1);
  click(sheet.widget("reader.wifiClose"));
  EXPECT_EQ(sheet.dismissals, 1);
  // A click released on the backdrop dismisses; the panel has no such click.
  const auto releaseOn = [](Gtk::Widget& widget) {
    int released = 0;
    // Both the list and each item taken from it come with a reference of their own, hence the two
    // unrefs below.
    GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_GESTURE_CLICK(controller)) {
        // The arguments are the press count and the position. They pass through varargs, so the
        // coordinates must be written as doubles.
        g_signal_emit_by_name(controller, "released", 1, 10.0, 10.0);
        ++released;
      }
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    return released;
  };
  // The count returned proves that the panel has no click gesture at all, while the backdrop has
  // exactly one. The close button gave the first dismissal and the backdrop adds the second.
  EXPECT_EQ(releaseOn(sheet.widget("reader.wifiTransferSheet.panel")), 0);
  EXPECT_EQ(releaseOn(sheet.widget("reader.wifiTransferSheet.backdrop")), 1);
  EXPECT_EQ(sheet.dismissals, 2);
}
