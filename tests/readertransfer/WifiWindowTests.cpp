// The Wi-Fi transfer in a real window: the bookshelf's sheet in the panel
// registry importing into the window's real library, the downloads' own
// transfer adding to the real download manager, and every way the sheet goes
// stopping the server.
#include <gtest/gtest.h>

#include "WifiClient.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "language/AppLanguage.h"
#include "reader/EPUBBookFiles.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/transfer/ReaderWifiLocalAddress.h"
#include "reader/transfer/ReaderWifiTransferView.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

using namespace wifitest;

namespace {

void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

class WifiWindowTest : public ::testing::Test {
protected:
  // The exchange stores the former provider while putting in the new one. The replacement lasts
  // beyond this object, so it must be undone in the destructor.
  WifiWindowTest() {
    // The address seam: the transfer listens on loopback only.
    previous = std::exchange(readerWifiAddressProvider(), [] { return std::optional<std::string>("127.0.0.1"); });
  }
  // The test body's window is a local and is already gone here, so it never sees the provider
  // change under it.
  ~WifiWindowTest() override { readerWifiAddressProvider() = previous; }

  testsupport::TempTalvoHome home;
  ReaderWifiAddressProvider previous;
};

struct WifiWindow : testsupport::ShownRootView {
  explicit WifiWindow(const std::string& scene) : ShownRootView(scene, {1000, 760}) {}

  // Null while no such widget exists or when it is not a label; the waiting code takes that as
  // "not yet".
  Gtk::Label* address(const char* name) { return dynamic_cast<Gtk::Label*>(testsupport::findWidget(*root, name)); }
  std::optional<PageAddress> readyAddress(const char* name) {
    std::optional<PageAddress> page;
    // The label is looked up again in each round, as the sheet may not have been built yet. While
    // it still shows a message, pageAddress finds no address in it and the wait goes on. The
    // result can be empty, so callers assert it before use.
    testsupport::spinUntil([&] {
      auto* label = address(name);
      page = label ? pageAddress(label->get_text()) : std::nullopt;
      return page.has_value();
    });
    return page;
  }
};

// A small but complete book with one chapter, made in memory, so that the import has real contents
// to read.
std::string epub(const std::string& title) {
  epubbook::Book book;
  book.title = title;
  book.chapters = {{"Text/c1.xhtml", epubbook::xhtml("One", "<h1>One</h1><p>Text</p>")}};
  return book.bytes();
}

} // namespace

TEST_F(WifiWindowTest, TheBookshelfSheetImportsIntoTheLibraryAndStopsWhenClosed) {
  WifiWindow shown("wifi-books");
  // The panel is shown only after the scene is restored, so that the restoring is not still under
  // way while the test changes which panels are open.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->screens().readerWifiTransfer().show();
  ASSERT_TRUE(shown.root->presentation().isShowing(BrowserPanel::wifiTransfer));
  const auto page = shown.readyAddress("reader.wifiAddress");
  ASSERT_TRUE(page);
  auto* copy = testsupport::findWidget(*shown.root, "reader.wifiCopy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->get_sensitive());

  auto reply = roundTripLater(page->port, post(page->root, "Quiet Days.epub", epub("Quiet Days")));
  const auto answer = answered(reply);
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK") << notice(answer);
  // Checked without a further wait: the book has to be in the library by the time the reply
  // arrives. It is an ASSERT because front() on an empty list is undefined. The service's count is
  // waited for below, as it may follow the reply.
  ASSERT_EQ(shown.root->readerLibrary().books().size(), 1u);
  EXPECT_EQ(shown.root->readerLibrary().books().front().title, "Quiet Days");
  TALVO_WAIT_UNTIL(shown.root->screens().readerWifiTransfer().service().importedCount() == 1);
  auto* sheet = dynamic_cast<ReaderWifiTransferView*>(shown.root->panels().shownPanel(BrowserPanel::wifiTransfer));
  ASSERT_NE(sheet, nullptr);
  // The service's count must also have reached the values the sheet draws from.
  EXPECT_EQ(sheet->values().importedCount, 1);

  // What the library refuses comes back with the library's own message.
  auto refused = roundTripLater(page->port, post(page->root, "broken.epub", "not a zip"));
  const auto refusal = answered(refused);
  EXPECT_EQ(statusLine(refusal), "HTTP/1.1 400 Bad Request");
  EXPECT_FALSE(notice(refusal).empty());
  // Still 1 after two uploads: a refused one is not counted.
  EXPECT_EQ(shown.root->screens().readerWifiTransfer().service().importedCount(), 1);
  // The sheet says so too, and shows the next book while it arrives.
  const auto label = [&](const char* name) {
    return dynamic_cast<Gtk::Label*>(testsupport::findWidget(*shown.root, name));
  };
  // The null and mapped checks come first in each round, so the text is read only from a label
  // that is there and on screen.
  TALVO_WAIT_UNTIL(label("reader.wifiRefusal") && label("reader.wifiRefusal")->get_mapped() &&
                   std::string(label("reader.wifiRefusal")->get_text()).find("broken.epub") != std::string::npos);
  EXPECT_FALSE(testsupport::findWidget(*shown.root, "reader.wifiComplete")->get_mapped())
      << "a refused upload is not said to be complete";
  // The body of 300,000 bytes is far longer than the request's head. Half of the whole therefore
  // holds the full head with the file name and about 150,000 bytes of the book, which leaves the
  // upload visibly unfinished.
  const auto arriving = post(page->root, "Arriving.txt", std::string(300'000, 'a'));
  const auto fd = connectLoopback(page->port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, arriving.substr(0, arriving.size() / 2)));
  TALVO_WAIT_UNTIL(label("reader.wifiArrival.title") && label("reader.wifiArrival.title")->get_mapped() &&
                   label("reader.wifiArrival.title")->get_text().raw() ==
                       AppLanguage::localized("reader.wifiReceiving", "Arriving.txt"));
  // Ends the upload halfway, after which the arrival row has to go. This is the system's close();
  // the local variable of the same name declared below hides it from there on, so this call must
  // stay above it.
  close(fd);
  TALVO_WAIT_UNTIL(!testsupport::findWidget(*shown.root, "reader.wifiArrival")->get_visible());

  auto* close = testsupport::findWidget(*shown.root, "reader.wifiClose");
  ASSERT_NE(close, nullptr);
  // The handler runs inside this call, so the panel and the server are checked next without
  // waiting.
  click(*close);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::wifiTransfer));
  EXPECT_FALSE(shown.root->screens().readerWifiTransfer().service().hasServer());
  // The port itself must be shut, not merely the sheet hidden.
  EXPECT_EQ(roundTrip(page->port, get(page->root)), "connect failed");

  // Shown again, it starts afresh; hiding the window stops it.
  shown.root->screens().readerWifiTransfer().show();
  const auto again = shown.readyAddress("reader.wifiAddress");
  ASSERT_TRUE(again);
  // The path is compared and not the port, which the system may hand out again. A link from the
  // earlier showing must not fit the new one.
  EXPECT_NE(again->root, page->root);
  shown.window->set_visible(false);
  TALVO_WAIT_UNTIL(!shown.root->screens().readerWifiTransfer().service().hasServer());
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::wifiTransfer));
}

TEST_F(WifiWindowTest, TheDownloadsTransferAddsAnyFileToTheDownloads) {
  WifiWindow shown("wifi-downloads");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto& transfer = shown.root->screens().downloadsSection().wifiTransfer();
  transfer.show();
  const auto page = shown.readyAddress("download.wifiAddress");
  ASSERT_TRUE(page);
  // A few bytes are enough here: unlike the library, which turned down "not a zip", the downloads
  // take the file without a readable document in it.
  auto reply = roundTripLater(page->port, post(page->root, "notes.pdf", "%PDF-1.4"));
  EXPECT_EQ(notice(answered(reply)), "Imported: notes.pdf");
  TALVO_WAIT_UNTIL(shown.root->downloadManager().downloads().size() == 1);
  EXPECT_EQ(transfer.service().importedCount(), 1);
  // The window going to the background stops it, as the library sheet says.
  shown.root->screens().downloadsSection().enteredBackground();
  EXPECT_FALSE(transfer.service().hasServer());
  EXPECT_EQ(transfer.shownSheet(), nullptr);
}

TEST_F(WifiWindowTest, ClosingTheWindowStopsTheServer) {
  // Lives outside the block so that the port is still known once the window is destroyed. A failed
  // ASSERT inside leaves the whole test, so the last line is not reached with an empty page.
  std::optional<PageAddress> page;
  {
    WifiWindow shown("wifi-closing");
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    shown.root->screens().readerWifiTransfer().show();
    page = shown.readyAddress("reader.wifiAddress");
    ASSERT_TRUE(page);
  }
  // Nothing closed the sheet beforehand; leaving the block and destroying the window has to be
  // enough to stop the server.
  EXPECT_EQ(roundTrip(page->port, get(page->root)), "connect failed");
}

TEST(WifiPanelOrder, TheSheetLiesAboveSearchSettingsAndUnderTheWindowsPanels) {
  BrowserPresentationState state;
  state.show(BrowserPanel::tabs);
  state.show(BrowserPanel::wifiTransfer);
  state.show(BrowserPanel::searchSettings);
  // The list runs from the lowest panel to the topmost. Tabs were shown first and still come last,
  // so a later show does not put a panel on top.
  EXPECT_EQ(visiblePanels(state),
            (std::vector<BrowserPanel>{BrowserPanel::searchSettings, BrowserPanel::wifiTransfer, BrowserPanel::tabs}));
  EXPECT_FALSE(isPageInteractive(state));
  state.hide(BrowserPanel::wifiTransfer);
  EXPECT_FALSE(state.isShowing(BrowserPanel::wifiTransfer));
}
