// Saved pages and screenshots in a real window: the page tool saves the
// shown page once however often it is asked, the list reopens it offline with
// its own address in the field, deletes after the confirmation and reports a
// vanished archive; the screenshot tool's choices end in the preview or, for
// the PDF, in the share sheet.
#include "window/BrowserRootView.h"

#include "export/TalvoSavedPagesView.h"
#include "export/TalvoScreenshotPresentationView.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Puts one browser window on screen at 900 by 760 and drives it through its address field, panels
// and named widgets. Widgets are found by name, so a renamed button breaks these tests even when
// its behaviour is the same.
struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {900, 760}) {}
  // May be null while no tab has a page, which is why load() tests it before reading anything
  // else.
  nembra::WebPageModel* page() { return root->workspace().tabs().selectedPage(); }
  // Waits for the address, the end of loading and the title together. Right after the submit the
  // previous page can still be the current one, and the later checks of saved titles and file
  // names need the title to have arrived.
  void load(const std::string& address, const std::string& title) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(page() && page()->currentURL() && page()->currentURL()->string() == address &&
                     !page()->isLoading() && page()->title() == title);
  }
  // The tests read null as "this panel is closed", both to wait for a panel to appear and to wait
  // for it to go.
  Gtk::Widget* panel(BrowserPanel which) { return root->panels().shownPanel(which); }
  // Emitting "clicked" by hand would run the handlers of an insensitive button too, so sensitivity
  // is checked first. A failed ASSERT leaves only this helper; the calling test goes on.
  void click(Gtk::Widget& in, const std::string& name) {
    auto* control = testsupport::findWidget(in, name);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->is_sensitive()) << name;
    g_signal_emit_by_name(control->gobj(), "clicked");
  }
  // Gives the message key and not the displayed wording, so the checks do not depend on a
  // language. An empty string stands for no toast.
  std::string toast() {
    const auto& shown = root->notices().confirmationToast();
    return shown ? shown->messageKey : "";
  }
};

// The server sits behind a unique_ptr so that a test can shut it down halfway through and go on
// without it.
struct SavedPagesWindowTest : ::testing::Test {
  std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
  void SetUp() override {
    // A window that is alone falls back to this stored session, so one left by an earlier test
    // would bring its tabs into this one.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    // Both texts are checked later: the title names the saved entry and the screenshot files, and
    // the body must be readable again from the archive.
    server->handle("/article", LoopbackResponse::html("<title>Kept article</title><p id=text>Offline words</p>"));
  }
};

} // namespace

TEST_F(SavedPagesWindowTest, ASavedPageReopensOfflineAndIsDeletedAfterTheConfirmation) {
  ShownWindow shown("saved-pages");
  // The page is loaded only after the restore, so that the restored session cannot take its place.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  const std::string address = server->url("/article");
  shown.load(address, "Kept article");

  // Two quick asks make one save.
  shown.root->performPageTool(DesktopPageTool::saveForLater);
  // The flag is already set when the first call returns and the archive is still being written, so
  // the second ask falls into a running save.
  EXPECT_TRUE(shown.root->screens().savedPages().isSavingPageArchive());
  shown.root->performPageTool(DesktopPageTool::saveForLater);
  TALVO_WAIT_UNTIL(!shown.root->screens().savedPages().isSavingPageArchive());
  EXPECT_EQ(shown.toast(), "savedPages.saved") << "a page, not a bookmark";
  // The size is asserted before the first entry is read; a second save would show here as 2.
  ASSERT_EQ(shown.root->screens().savedPages().store().pages().size(), 1u);
  // A copy, because the entry is still needed for its file name after the deletion has emptied the
  // list.
  const auto saved = shown.root->screens().savedPages().store().pages()[0];
  EXPECT_EQ(saved.title, "Kept article");
  EXPECT_EQ(saved.sourceURL.string(), address);

  // The server goes: the archive alone brings the page back.
  server.reset();
  shown.root->commands().activate(BrowserWindowCommand::showSavedPages);
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::savedPages) != nullptr);
  // An open panel takes input away from the page below it.
  EXPECT_FALSE(isPageInteractive(shown.root->presentation()));
  // Rows are made once the list is laid out.
  TALVO_WAIT_UNTIL(testsupport::findWidget(*shown.panel(BrowserPanel::savedPages), "savedPages.open.0"));
  // The number at the end of the name is the row, counted from 0; this list has just the one.
  shown.click(*shown.panel(BrowserPanel::savedPages), "savedPages.open.0");
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::savedPages) == nullptr);
  // The page now comes from a file, while the address field keeps showing where it was saved from.
  // Both sides are checked, since showing the file path would be the easy mistake.
  TALVO_WAIT_UNTIL(shown.page()->currentURL() && shown.page()->currentURL()->isFileURL() && !shown.page()->isLoading());
  EXPECT_EQ(shown.root->address().addressText(), address);
  // The text arrives through a callback. The optional tells "no answer yet" from an empty page,
  // and the wait keeps this local alive until the callback has written to it.
  std::optional<std::string> text;
  shown.page()->scripts().visibleText(1000, [&](std::string visible) { text = visible; });
  TALVO_WAIT_UNTIL(text.has_value());
  EXPECT_NE(text->find("Offline words"), std::string::npos) << *text;
  // The first save raised the flag before the call returned, so a flag still down at the same
  // point means that no save was started.
  shown.root->performPageTool(DesktopPageTool::saveForLater);
  EXPECT_FALSE(shown.root->screens().savedPages().isSavingPageArchive()) << "a file page is not saved again";

  // Delete asks first, then the row and the archive go.
  shown.root->screens().savedPages().showSavedPages();
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::savedPages) != nullptr);
  // The same list is used through the delete, the confirmation and the back button, as the panel
  // stays open until the last of them.
  auto* list = shown.panel(BrowserPanel::savedPages);
  TALVO_WAIT_UNTIL(testsupport::findWidget(*list, "savedPages.delete.0"));
  shown.click(*list, "savedPages.delete.0");
  // The first click only asks: the entry must still be there until the confirmation is clicked.
  EXPECT_EQ(shown.root->screens().savedPages().store().pages().size(), 1u);
  shown.click(*list, "savedPages.confirm.delete");
  TALVO_WAIT_UNTIL(shown.root->screens().savedPages().store().pages().empty());
  // An empty list alone would not show that the archive left the disk, so the file is looked up
  // under the name copied earlier.
  EXPECT_FALSE(std::filesystem::exists(shown.root->screens().savedPages().store().diskStore().filesDirectory() /
                                       saved.localFileName));
  EXPECT_TRUE(testsupport::findWidget(*list, "savedPages.empty")->get_visible());
  shown.click(*list, "savedPages.back");
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::savedPages) == nullptr);
}

TEST_F(SavedPagesWindowTest, AVanishedArchiveKeepsTheListOpenAndPagesOtherThanWebPagesAreNotSaved) {
  ShownWindow shown("saved-pages-missing");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server->url("/article"), "Kept article");
  shown.root->screens().savedPages().saveCurrentPage();
  TALVO_WAIT_UNTIL(shown.root->screens().savedPages().store().pages().size() == 1u);
  const auto saved = shown.root->screens().savedPages().store().pages()[0];
  // Only the file is removed. The entry stays in the store, so the list still offers a row that
  // can no longer be opened.
  std::filesystem::remove(shown.root->screens().savedPages().store().diskStore().filesDirectory() /
                          saved.localFileName);

  shown.root->screens().savedPages().showSavedPages();
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::savedPages) != nullptr);
  TALVO_WAIT_UNTIL(testsupport::findWidget(*shown.panel(BrowserPanel::savedPages), "savedPages.open.0"));
  shown.click(*shown.panel(BrowserPanel::savedPages), "savedPages.open.0");
  // Read straight after the click without a wait, so the missing file has to be noticed inside the
  // click handler.
  EXPECT_EQ(shown.toast(), "savedPages.missingFile");
  // The cast gives null for a closed panel as well as for another view, so one check covers both.
  auto* list = dynamic_cast<TalvoSavedPagesView*>(shown.panel(BrowserPanel::savedPages));
  ASSERT_NE(list, nullptr) << "the list stays";
  EXPECT_FALSE(list->shownNotice().empty());
  shown.root->screens().savedPages().closeSavedPages();

  // about: pages are not saved (nor file: pages, the archives among them).
  shown.page()->load(foundation::URL::parse("about:blank").value());
  // load() is not used here, because it would also wait for a title and go through the address
  // field.
  TALVO_WAIT_UNTIL(shown.page()->currentURL() && shown.page()->currentURL()->string() == "about:blank" &&
                   !shown.page()->isLoading());
  shown.root->screens().savedPages().saveCurrentPage();
  EXPECT_FALSE(shown.root->screens().savedPages().isSavingPageArchive());
}

TEST_F(SavedPagesWindowTest, TheScreenshotChoicesEndInThePreviewOrTheShareSheet) {
  ShownWindow shown("screenshots");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server->url("/article"), "Kept article");

  // The more menu's entry opens the choices.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = dynamic_cast<TalvoMoreMenuView*>(shown.panel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->entry(MoreMenuEntry::screenshot)->get_sensitive());
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::screenshot)->gobj(), "clicked");
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::screenshotChoices) != nullptr);
  // Choosing the entry must close the menu as well as open the choices.
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::moreMenu));

  // Both image choices follow the same path: capture, artifact, preview, close. The first round
  // uses the choices opened from the menu; the second finds them closed and opens them with the
  // page tool.
  for (const char* choice : {"screenshot.saveCurrentView", "screenshot.saveFullPage"}) {
    SCOPED_TRACE(choice);
    if (!shown.panel(BrowserPanel::screenshotChoices)) shown.root->performPageTool(DesktopPageTool::screenshot);
    TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::screenshotChoices) != nullptr);
    shown.click(*shown.panel(BrowserPanel::screenshotChoices), choice);
    // The capture has begun and the choices are gone by the time the click returns, so a second
    // choice cannot be made from the same panel.
    EXPECT_TRUE(shown.root->screens().screenshots().isCapturing());
    EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::screenshotChoices));
    // Rendering and encoding a page may take much longer than a panel change, hence a limit of
    // sixty seconds.
    TALVO_WAIT_UNTIL(shown.root->screens().screenshots().artifact().has_value(), std::chrono::seconds(60));
    EXPECT_FALSE(shown.root->screens().screenshots().isCapturing());
    const auto& artifact = *shown.root->screens().screenshots().artifact();
    // A file that cannot be read becomes an empty string and fails the check. The hex escape ends
    // before P, which is no hex digit, so the text is the byte 0x89 followed by PNG.
    EXPECT_TRUE(runtime::readWholeFile(artifact.fileURL).value_or("").starts_with("\x89PNG"));
    // Named after the page and the time, as the save dialog and other applications show it.
    EXPECT_TRUE(artifact.fileURL.filename().string().starts_with("Kept article 20")) << artifact.fileURL;
    EXPECT_EQ(artifact.fileURL.extension(), ".png");
    auto* presentation = dynamic_cast<TalvoScreenshotPresentationView*>(shown.panel(BrowserPanel::screenshotResult));
    ASSERT_NE(presentation, nullptr);
    ASSERT_NE(presentation->preview(), nullptr);
    // The label must give the size of the captured image itself and not the size at which the
    // preview draws it.
    EXPECT_EQ(
        std::string(
            dynamic_cast<Gtk::Label*>(testsupport::findWidget(*presentation, "screenshot.preview.size"))->get_text()),
        fmt::format("{} × {}", artifact.image->get_width(), artifact.image->get_height()));
    shown.click(*presentation, "screenshot.preview.close");
    TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::screenshotResult) == nullptr);
    EXPECT_TRUE(isPageInteractive(shown.root->presentation()));
  }

  std::optional<ScreenshotSharePayload> shared;
  // Stands in for the share sheet and records what would be shared. The payload is captured by
  // reference, so it is declared before the callback.
  shown.root->screens().screenshots().presentShareSheet = [&](const ScreenshotSharePayload& payload) {
    shared = payload;
  };
  shown.root->performPageTool(DesktopPageTool::screenshot);
  TALVO_WAIT_UNTIL(shown.panel(BrowserPanel::screenshotChoices) != nullptr);
  shown.click(*shown.panel(BrowserPanel::screenshotChoices), "screenshot.savePDF");
  TALVO_WAIT_UNTIL(shared.has_value(), std::chrono::seconds(60));
  // This also shows that the artifact of the last image did not outlive its closed preview.
  EXPECT_FALSE(shown.root->screens().screenshots().artifact().has_value()) << "a PDF never goes to the preview";
  EXPECT_TRUE(runtime::readWholeFile(shared->fileURL).value_or("").starts_with("%PDF"));
  EXPECT_EQ(shared->fileURL.extension(), ".pdf");
  EXPECT_TRUE(shared->fileURL.filename().string().starts_with("Kept article 20")) << shared->fileURL;
}
