// The saved-pages sheet and the screenshot preview through their own
// controls: positions name the rows, deleting always asks first, the
// confirmation takes the sheet's input; the preview's size text, its Save As
// refusing a file that is not a PNG, and the dialog's answers.
#include "export/ScreenshotPNGDocument.h"
#include "export/ShareSheet.h"
#include "export/TalvoSavedPagesView.h"
#include "export/TalvoScreenshotPreviewView.h"

#include "app/lists/GradualListModel.h"
#include "language/AppLanguage.h"
#include "runtime/FileStorage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

namespace {

// A new random id goes into both the URL and the archive file name, so two records with the same
// title still stand for different pages. Comparing whole records therefore shows which page was
// meant.
SavedPageRecord record(const std::string& title) {
  const auto id = foundation::UUID::random();
  return {id, title, foundation::URL::parse("https://a.example/" + id.uuidString()).value(),
          SavedPageRecord::archiveFileName(id), foundation::Date(1699963200)};
}

// The signal is emitted straight on the widget, which skips GTK's own input handling and would
// reach a disabled button too. That is why sensitivity is asserted first. A failed assertion here
// leaves this helper but not the calling test, which goes on to its next line.
void click(Gtk::Widget& root, const std::string& name) {
  auto* control = testsupport::findWidget(root, name);
  ASSERT_NE(control, nullptr) << name;
  ASSERT_TRUE(control->is_sensitive()) << name;
  g_signal_emit_by_name(control->gobj(), "clicked");
}

struct SavedPagesViewTest : ::testing::Test {
  // The second title has the form of a text key, so a view that translated its titles would show
  // something else for row 1.
  std::vector<SavedPageRecord> pages{record("First"), record("savedPages.title"), record("Third")};
  // Filled by the view's callbacks. Removing records the request and leaves `pages` as it was, so
  // a test decides itself when the view gets a shorter list.
  std::vector<SavedPageRecord> opened, removed;
  int dismissed = 0;
  Gtk::Window window;
  std::unique_ptr<TalvoSavedPagesView> view;

  void SetUp() override {
    view = std::make_unique<TalvoSavedPagesView>(
        pages, TalvoSavedPagesActions{
                   .open = [this](const SavedPageRecord& page) { opened.push_back(page); },
                   .remove = [this](const SavedPageRecord& page) { removed.push_back(page); },
                   .dismiss = [this] { ++dismissed; },
               });
    window.set_child(*view);
    window.present();
    // Rows are made once the list is laid out.
    TALVO_WAIT_UNTIL(find("savedPages.open.2") != nullptr);
  }
  // The view is destroyed before the window, in reverse order of declaration, so the window has to
  // let go of it first.
  void TearDown() override { window.unset_child(); }
  Gtk::Widget* find(const std::string& name) { return testsupport::findWidget(*view, name); }
  // Searches depth first below the widget, not the widget itself. A label that is a direct child
  // ends the search even when its text is empty, while an empty answer from a deeper level lets
  // the search go on to the next sibling.
  std::string labelText(Gtk::Widget* widget) {
    for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_text();
      if (auto text = labelText(child); !text.empty()) return text;
    }
    return {};
  }
};

} // namespace

TEST_F(SavedPagesViewTest, RowsOpenTheirPageAndShowTitlesAsTheyAre) {
  ASSERT_NE(find("savedPages.list"), nullptr);
  EXPECT_FALSE(find("savedPages.empty")->get_visible());
  // A title that looks like a key is never looked up.
  EXPECT_EQ(labelText(find("savedPages.open.1")), "savedPages.title");
  // 1699963200 is noon UTC on 14 November 2023, so the local date is the same from UTC-12 up to
  // just short of UTC+12.
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("savedPages.date.0"))->get_text(), "2023-11-14");
  click(*view, "savedPages.open.2");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], pages[2]);
  click(*view, "savedPages.back");
  EXPECT_EQ(dismissed, 1);
}

TEST_F(SavedPagesViewTest, DeletingAsksFirstAndTheConfirmationTakesTheSheetsInput) {
  // A row's delete button and its context menu item must lead to the same question, so both go
  // through the same checks.
  for (const char* start : {"savedPages.delete.0", "savedPages.menuDelete.0"}) {
    SCOPED_TRACE(start);
    // Opened in both rounds, so that the menu item is there to be found in the second one.
    view->showContextMenu(0);
    click(*view, start);
    ASSERT_TRUE(view->deleteCandidate().has_value());
    EXPECT_TRUE(removed.empty());
    EXPECT_FALSE(find("savedPages.list")->is_sensitive());
    EXPECT_FALSE(find("savedPages.back")->is_sensitive());
    // Cancelling clears the candidate and enables the list again, which the next round needs
    // because click() refuses a disabled control.
    click(*view, "savedPages.confirm.cancel");
    EXPECT_FALSE(view->deleteCandidate().has_value());
    EXPECT_TRUE(find("savedPages.list")->is_sensitive());
  }
  click(*view, "savedPages.delete.1");
  click(*view, "savedPages.confirm.delete");
  // A count of one also shows that the two cancelled rounds before removed nothing.
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], pages[1]);
  // Enabled again at once, before the window has deleted anything.
  EXPECT_TRUE(find("savedPages.back")->is_sensitive());

  // Identifiers follow positions: the old third row is now position 1.
  view->update({pages[0], pages[2]});
  // A row named open.1 is there before the update as well, with the old second page in it. Waiting
  // for the name alone would succeed at once, so the title is part of the condition.
  TALVO_WAIT_UNTIL(find("savedPages.open.1") && labelText(find("savedPages.open.1")) == "Third");
  EXPECT_EQ(find("savedPages.delete.2"), nullptr);
  view->update({});
  // Checked without a wait: update() has to swap the list for the empty text before it returns.
  EXPECT_TRUE(find("savedPages.empty")->get_visible());
  EXPECT_FALSE(find("savedPages.list")->get_visible());
}

TEST(SavedPagesView, ThousandsOfPagesMakeRowsOnlyForThoseInViewAndTheLastOneOpensItsOwnPage) {
  std::vector<SavedPageRecord> pages;
  for (int i = 0; i < 5000; ++i) pages.push_back(record("Page " + std::to_string(i)));
  std::vector<SavedPageRecord> opened;
  Gtk::Window window;
  window.set_default_size(600, 500);
  // The remove and dismiss callbacks are left empty because this test stops at the question and
  // confirms no deletion.
  TalvoSavedPagesView view(
      pages, {.open = [&](const SavedPageRecord& page) { opened.push_back(page); }, .remove = {}, .dismiss = {}});
  window.set_child(view);
  window.present();
  TALVO_WAIT_UNTIL(testsupport::findWidget(view, "savedPages.open.0") != nullptr);
  EXPECT_EQ(testsupport::findWidget(view, "savedPages.open.4999"), nullptr);
  int rows = 0;
  auto* list = testsupport::findWidget(view, "savedPages.list");
  for (auto* row = list->get_first_child(); row; row = row->get_next_sibling()) ++rows;
  // GTK keeps a couple of hundred rows at most, whatever the length of the list.
  EXPECT_LT(rows, 500);

  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(testsupport::findWidget(view, "savedPages.list")->get_parent());
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  // The comma expression scrolls to the end again at each poll. The list's upper bound can still
  // grow while rows are being added and measured, so one jump could stop short of row 4999.
  TALVO_WAIT_UNTIL((adjustment->set_value(adjustment->get_upper()),
                    testsupport::findWidget(view, "savedPages.open.4999") != nullptr));
  click(view, "savedPages.open.4999");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], pages[4999]);
  // The same row widgets now stand for other pages: the context menu follows the position.
  view.showContextMenu(4999);
  click(view, "savedPages.menuDelete.4999");
  ASSERT_TRUE(view.deleteCandidate().has_value());
  EXPECT_EQ(*view.deleteCandidate(), pages[4999]);
  // The view is a local that is destroyed before the window, so it is taken out first.
  window.unset_child();
}

TEST(SavedPagesView, TheFirstFrameMakesOnlyTheFirstRowsAndLaterFramesTheRest) {
  std::vector<SavedPageRecord> pages;
  for (int i = 0; i < 100; ++i) pages.push_back(record("Page " + std::to_string(i)));
  Gtk::Window window;
  window.set_default_size(600, 900);
  TalvoSavedPagesView view(pages, {});
  window.set_child(view);
  window.present();
  auto* list = testsupport::findWidget(view, "savedPages.list");
  // Counts the list's direct children, which are its row widgets, so it tells how many rows exist
  // and not how many pages the model holds.
  auto rows = [&] {
    int count = 0;
    for (auto* row = list->get_first_child(); row; row = row->get_next_sibling()) ++count;
    return count;
  };
  // The rows there when the first frame with any row is painted.
  struct FirstFrame {
    std::function<int()> rows;
    std::optional<int> made;
  } first{rows, std::nullopt};
  // present() has realized the window, so its frame clock exists by now. The swapped connection
  // passes `&first` as the handler's first argument.
  const gulong handler = g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                                  G_CALLBACK(+[](FirstFrame* frame) {
                                                    // Frames without rows are passed over, and once a
                                                    // count is stored later frames cannot overwrite it.
                                                    if (!frame->made && frame->rows() > 0) frame->made = frame->rows();
                                                  }),
                                                  &first);
  TALVO_WAIT_UNTIL(first.made.has_value());
  // The handler points at the local `first`, and the clock goes on painting, so it must be
  // disconnected before the test returns.
  g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), handler);
  EXPECT_EQ(*first.made, static_cast<int>(app::GradualListModel::Pace{}.firstItems));
  // 100 rows are few enough for GTK to keep them all, so the row count can reach the number of
  // pages.
  TALVO_WAIT_UNTIL(rows() == static_cast<int>(pages.size()));
  window.unset_child();
}

namespace {

struct PreviewTest : ::testing::Test {
  testsupport::TempFolder folder;
  Gtk::Window window;
  std::unique_ptr<TalvoScreenshotPreviewView> preview;
  int dismissed = 0;

  // The bytes go into the artifact's file, while the picture shown is read from the fixture. A
  // test can thus have a preview that displays properly over a file that is no PNG.
  void show(const std::string& fileBytes) {
    const auto file = folder.write("Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png", fileBytes);
    auto image = Gdk::Texture::create_from_file(Gio::File::create_for_path(pngFixture()));
    preview = std::make_unique<TalvoScreenshotPreviewView>(
        ScreenshotArtifact{foundation::UUID::random(), image, file},
        TalvoScreenshotPreviewActions{.dismiss = [this] { ++dismissed; }, .share = {}, .save = {}});
    window.set_child(*preview);
    window.present();
  }
  void TearDown() override { window.unset_child(); }

  // A real 3 × 2 PNG.
  std::string pngFixture() {
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, 3, 2);
    const auto path = folder.path() / "fixture.png";
    surface->write_to_png(path.string());
    return path.string();
  }
  std::string png() { return runtime::readWholeFile(pngFixture()).value(); }
};

} // namespace

TEST_F(PreviewTest, SizesAreWholePixelsWithoutTheProcessLocale) {
  EXPECT_EQ(TalvoScreenshotPreviewView::pixelSizeText(1600, 1200), "1600 × 1200");
  EXPECT_EQ(TalvoScreenshotPreviewView::shownImageWidth(800, 1000), 800);
  // The numbers fit a margin of 32 in all: 1000 - 32 leaves 968, which an 800 wide image fits
  // unscaled and a 1200 wide one is reduced to. With 20 available the result would be negative and
  // is held at 0.
  EXPECT_EQ(TalvoScreenshotPreviewView::shownImageWidth(1200, 1000), 968);
  EXPECT_EQ(TalvoScreenshotPreviewView::shownImageWidth(1200, 20), 0);
  show(png());
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(testsupport::findWidget(*preview, "screenshot.preview.size"))->get_text(),
            "3 × 2");
  click(*preview, "screenshot.preview.close");
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PreviewTest, SaveAsRefusesBytesThatAreNotPNGAndACancelledDialogSaysNothing) {
  // The third case is the PNG signature without its eighth byte. Its length is given as 7 to state
  // exactly where it is cut.
  const std::vector<std::pair<std::string, bool>> documents{
      {"", false}, {"GIF89a", false}, {std::string("\x89PNG\r\n\x1a", 7), false}, {png(), true}};
  for (const auto& [bytes, accepted] : documents)
    EXPECT_EQ(ScreenshotPNGDocument::fromData(bytes).has_value(), accepted) << bytes.size();

  show("not a png");
  click(*preview, "screenshot.preview.saveAs");
  EXPECT_TRUE(preview->isBusy());
  EXPECT_FALSE(testsupport::findWidget(*preview, "screenshot.preview.close")->is_sensitive());
  TALVO_WAIT_UNTIL(preview->saveNotice().has_value());
  EXPECT_EQ(preview->saveNotice()->failure, errorDescription(ScreenshotDocumentError::corruptFile));
  EXPECT_FALSE(preview->isBusy()) << "a notice does not make the preview busy";
  click(*preview, "screenshot.notice.done");
  EXPECT_FALSE(preview->saveNotice().has_value());

  // No result is what a cancelled dialog hands over, which differs from a failure: no notice may
  // appear.
  preview->finishExport(std::nullopt);
  EXPECT_FALSE(preview->saveNotice().has_value());
}

TEST(ShareSheetSaveAs, StartsInDocumentsThenDownloadsThenHome) {
  testsupport::TempFolder config;
  const auto documents = config.path() / "Documents";
  const auto downloads = config.path() / "Downloads";
  // Names both folders without creating them, so the fallbacks can be tested one at a time.
  runtime::writeFileAtomically(config.path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents.string() +
                                                                     "\"\nXDG_DOWNLOAD_DIR=\"" + downloads.string() +
                                                                     "\"\n");
  const std::string previous = g_getenv("XDG_CONFIG_HOME") ? g_getenv("XDG_CONFIG_HOME") : "";
  g_setenv("XDG_CONFIG_HOME", config.path().c_str(), TRUE);
  // GLib caches the special folders for the process, so a changed variable has no effect until the
  // cache is reloaded.
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(ShareSheet::saveAsFolder(), Glib::get_home_dir()) << "neither folder exists yet";
  // The less preferred folder is created first. Had Documents come first, Downloads would not be
  // returned at any step. The cache is not reloaded in between, so saveAsFolder() must look at the
  // disk at each call.
  std::filesystem::create_directories(downloads);
  EXPECT_EQ(ShareSheet::saveAsFolder(), downloads.string());
  std::filesystem::create_directories(documents);
  EXPECT_EQ(ShareSheet::saveAsFolder(), documents.string());
  // The environment belongs to the whole process, so later tests would otherwise read this
  // temporary folder. An empty earlier value counts as unset.
  if (previous.empty())
    g_unsetenv("XDG_CONFIG_HOME");
  else
    g_setenv("XDG_CONFIG_HOME", previous.c_str(), TRUE);
  g_reload_user_special_dirs_cache();
}
