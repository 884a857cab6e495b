// The chrome in a real window, driven through its widgets: the layer that
// closes a panel, the page pill, the controls' actions, the status line's
// battery, the chapter slider's edit, and the catalog drawer with its
// chapters, bookmark cards and action dialog. The reader screen is stood in
// for by a small state that rebuilds the inputs on every write, as it does.
#include <gtest/gtest.h>

#include <cmath>

#include "../aitasks/ControllerSignals.h"
#include "language/AppLanguage.h"
#include "reader-pages/DrawnPages.h"
#include "reader/chrome/TalvoReaderChrome.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/WindowCommandStandIn.h"

using namespace reader;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// The panel the chrome shows, if any.
Gtk::Widget* panelContent(Gtk::Widget& chrome) {
  return testsupport::namedWidget<Gtk::Widget>(chrome, "reader.panelFrame").get_first_child();
}

// Activates a control once its layer has faded in far enough to map it.
inline void activateShown(Gtk::Widget& control) {
  ASSERT_TRUE(testsupport::spinUntil([&] { return control.get_mapped(); }));
  control.activate();
}

ReaderBookmark bookmark(const char* title, std::int64_t chunk) {
  ReaderBookmark mark;
  mark.id = foundation::UUID::random();
  mark.title = title;
  mark.preview = "Preview of " + std::string(title);
  mark.chunkIndex = chunk;
  mark.createdAt = foundation::Date::now();
  return mark;
}

std::vector<ReaderNavigationChapter> chapters(int count) {
  std::vector<ReaderNavigationChapter> list;
  for (int i = 0; i < count; ++i) list.push_back({"Chapter " + std::to_string(i + 1), i * 2});
  return list;
}

struct ChromeHarness : ReaderChromeOwner {
  std::optional<TalvoReaderPanel> panel;
  std::int64_t chunk = 0;
  ReaderCatalogTab tab = ReaderCatalogTab::bookmarks;
  bool night = false;
  bool speaking = false;
  bool traditional = false;
  std::vector<ReaderBookmark> marks;
  std::vector<ReaderNavigationChapter> list = chapters(4);
  int speechStarts = 0;
  int dismissals = 0;
  int turnsBack = 0;
  std::vector<std::string> opened;
  std::vector<foundation::UUID> removed;
  ReaderFixedBatteryProvider battery{-1};
  Gtk::Window window;
  // The window's night mode switch, which the bottom bar names.
  runtime::GObjectRef<GActionGroup> windowCommands = testsupport::windowCommandStandIn({});
  std::unique_ptr<TalvoReaderChrome> chrome;

  explicit ChromeHarness(int width = 800, int height = 700) {
    window.set_default_size(width, height);
    testsupport::addStandInSwitch(windowCommands, browserWindowCommands.name(BrowserWindowCommand::toggleNightMode),
                                  false, [this] {
                                    night = !night;
                                    refresh();
                                  });
    gtk_widget_insert_action_group(GTK_WIDGET(window.gobj()), "win", windowCommands.get());
    chrome = std::make_unique<TalvoReaderChrome>(inputs(), battery);
    window.set_child(*chrome);
    window.present();
    EXPECT_TRUE(testsupport::spinUntil([&] { return chrome->get_mapped() && chrome->get_width() > 0; }));
    testsupport::runQueuedWork();
  }
  ~ChromeHarness() { window.unset_child(); }

  void refresh() { chrome->update(inputs()); }

  TalvoReaderChromeInputs inputs() {
    TalvoReaderChromeInputs in;
    in.actions = this;
    in.panel = panel;
    in.currentChunkIndex = chunk;
    in.theme = night ? ReaderTheme::night : ReaderTheme::paper;
    in.isNightModeEnabled = night;
    in.bookmarks = marks;
    in.catalogTab = tab;
    in.usesTraditionalChinese = traditional;
    in.supportsChineseConversion = true;
    in.isSpeechActive = speaking;
    in.title = "The Book";
    in.chapters = list;
    in.chapterPageInfo = {1, 3, 12};
    in.pageTurns = {.canTurnBackward = false, .canTurnForward = false};
    return in;
  }

  void setPanel(std::optional<TalvoReaderPanel> value) override {
    panel = value;
    refresh();
  }
  void goToChunk(std::int64_t value) override {
    chunk = value;
    refresh();
  }
  void setCatalogTab(ReaderCatalogTab value) override {
    tab = value;
    refresh();
  }
  void setUsesTraditionalChinese(bool on) override {
    traditional = on;
    refresh();
  }
  void dismiss() override { ++dismissals; }
  void startSpeech() override {
    ++speechStarts;
    speaking = true;
    refresh();
  }
  void turnBackward() override { ++turnsBack; }
  void turnForward() override { ++turnsBack; }
  void openBookmark(const ReaderBookmark& mark) override { opened.push_back(mark.title); }
  void removeBookmark(const foundation::UUID& id) override {
    removed.push_back(id);
    std::erase_if(marks, [&](const ReaderBookmark& mark) { return mark.id == id; });
    refresh();
  }

  template <typename Widget = Gtk::Widget>
  Widget* find(const char* name) {
    return dynamic_cast<Widget*>(testsupport::findWidget(*chrome, name));
  }
  void settle() {
    testsupport::runQueuedWork();
    testsupport::spinFor(std::chrono::milliseconds(250)); // the layers' fade
  }
};

} // namespace

TEST(TalvoReaderChrome, TapOutsideClosesTheControlsAndThePillOpensThem) {
  ChromeHarness h;
  ASSERT_TRUE(h.chrome->desktopPageControlsLayer().isShown());
  EXPECT_TRUE(h.chrome->passiveStatusLayer().isShown());

  // Both arrows are off: clicks on them do nothing; the menu opens the controls.
  auto& pill = h.chrome->desktopPageControls();
  EXPECT_FALSE(namedButton(pill, "reader.desktop.previousPage").get_sensitive());
  EXPECT_NEAR(namedButton(pill, "reader.desktop.nextPage").get_opacity(), ReaderDesktopPageControls::disabledOpacity,
              0.01);
  activateShown(namedButton(pill, "reader.desktop.previousPage"));
  activateShown(pill.menuButton());
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.panel == TalvoReaderPanel::controls; }));
  EXPECT_EQ(h.turnsBack, 0);
  h.settle();
  EXPECT_FALSE(h.chrome->desktopPageControlsLayer().isShown());
  EXPECT_FALSE(h.chrome->passiveStatusLayer().isShown());
  EXPECT_TRUE(h.chrome->controlsLayer().isShown());

  // The near-transparent layer under the bars takes the click and closes them.
  auto& catcher = h.chrome->tapOutsideLayer();
  ASSERT_TRUE(catcher.get_mapped());
  pressAt(catcher, catcher.get_width() / 2.0, catcher.get_height() / 2.0);
  EXPECT_FALSE(h.panel.has_value());
  h.settle();
  EXPECT_TRUE(h.chrome->desktopPageControlsLayer().isShown());

  // Escape closes the controls too.
  h.panel = TalvoReaderPanel::controls;
  h.refresh();
  aitasktest::triggerShortcut(*h.chrome, GDK_KEY_Escape);
  EXPECT_FALSE(h.panel.has_value());
}

TEST(TalvoReaderChrome, ControlsActionsReadAloudScriptAndNightMode) {
  ChromeHarness h;
  h.panel = TalvoReaderPanel::controls;
  h.refresh();
  h.settle();
  auto& controls = h.chrome->controls();

  // Script: the glyph names the script it switches to.
  auto* glyph = dynamic_cast<Gtk::Label*>(namedButton(controls, "reader.scriptToggle").get_child());
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->get_text().raw(), AppLanguage::localized("繁"));
  activateShown(namedButton(controls, "reader.scriptToggle"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.traditional; }));
  EXPECT_EQ(glyph->get_text().raw(), AppLanguage::localized("简"));

  // Night mode runs the window's switch and the item follows.
  activateShown(controls.bottomBar().nightModeItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.night; }));
  activateShown(controls.bottomBar().nightModeItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return !h.night; }));

  // Back closes the reader; with no downloads action there is no button.
  activateShown(controls.backButton());
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.dismissals == 1; }));
  EXPECT_FALSE(namedButton(controls, "reader.downloads").get_visible());
  EXPECT_FALSE(controls.bottomBar().bookshelfItem().get_visible());

  // Read-aloud starts speech once, then only opens its panel.
  activateShown(namedButton(controls, "reader.readAloud"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.panel == TalvoReaderPanel::tts; }));
  EXPECT_EQ(h.speechStarts, 1);
  h.panel = TalvoReaderPanel::controls;
  h.refresh();
  h.settle();
  activateShown(namedButton(controls, "reader.readAloud"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.panel == TalvoReaderPanel::tts; }));
  EXPECT_EQ(h.speechStarts, 1);
  // No read-aloud content built here: only the layer that closes it.
  EXPECT_EQ(panelContent(*h.chrome), nullptr);
  EXPECT_TRUE(h.chrome->tapOutsideRevealer().isShown());
}

TEST(TalvoReaderChrome, BatteryGlyphFollowsTheProvider) {
  ChromeHarness h;
  auto& status = h.chrome->passiveStatus();
  EXPECT_FALSE(status.batteryIndicator().get_visible());
  h.battery.setLevel(0.999);
  EXPECT_TRUE(status.batteryIndicator().get_visible());
  EXPECT_EQ(status.batteryIndicator().percent(), 99);
  h.battery.setLevel(std::nan(""));
  EXPECT_FALSE(status.batteryIndicator().get_visible());
  EXPECT_EQ(namedWidget<Gtk::Label>(status, "reader.chapterPageProgress").get_text().raw(), "3/12  31.25%");
  EXPECT_NE(dynamic_cast<Gtk::Button*>(testsupport::findWidget(status, "reader.passiveBookshelf")), nullptr);
  activateShown(namedButton(status, "reader.passiveBookshelf"));
  EXPECT_TRUE(testsupport::spinUntil([&] { return h.dismissals == 1; })); // no bookshelf: closes
}

TEST(TalvoReaderChrome, ChapterSliderSelectsOnceOnReleaseAndHoldsItsThumb) {
  ChromeHarness h;
  h.list = chapters(6);
  h.panel = TalvoReaderPanel::controls;
  h.refresh();
  auto& slider = h.chrome->controls().bottomBar().chapterSlider();
  EXPECT_DOUBLE_EQ(slider.sliderValue(), 1); // the info's chapter

  slider.beginEdit();
  slider.setSliderValue(2.5);
  EXPECT_EQ(h.chunk, 0); // nothing while the thumb moves
  EXPECT_EQ(namedWidget<Gtk::Label>(slider, "reader.chapterSliderPreview.counter").get_text().raw(),
            AppLanguage::localized("%lld/%lld", 4, 6));
  // The preview names the chapter and stands above the knob, not the middle of the bar.
  EXPECT_EQ(namedWidget<Gtk::Label>(slider, "reader.chapterSliderPreview.title").get_text().raw(), h.list[3].title);
  // The preview's face is dark under its white text, not the theme's white.
  auto& bubble = namedWidget<Gtk::Popover>(slider, "reader.chapterSliderPreview");
  TALVO_WAIT_UNTIL(bubble.get_mapped() && bubble.get_width() > 0);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(bubble));
  const auto face = readertest::drawn(bubble);
  ASSERT_TRUE(face.has_value());
  long sum = 0, count = 0;
  for (int y = 0; y < face->height; ++y)
    for (int x = 0; x < face->width; ++x)
      if (face->alpha(x, y) > 200) {
        sum += face->luminance(x, y);
        ++count;
      }
  ASSERT_GT(count, 0);
  EXPECT_LT(sum / count, 100) << "white text on a light face cannot be read";
  const auto pointedAt = [&] {
    Gdk::Rectangle rect;
    return namedWidget<Gtk::Popover>(slider, "reader.chapterSliderPreview").get_pointing_to(rect) ? rect.get_x() : -1;
  };
  h.settle();
  const int atMiddle = pointedAt();
  slider.setSliderValue(5);
  const int atEnd = pointedAt();
  slider.setSliderValue(0);
  const int atStart = pointedAt();
  EXPECT_LT(atStart, atMiddle);
  EXPECT_LT(atMiddle, atEnd);
  EXPECT_GT(atEnd - atStart, namedWidget<Gtk::Scale>(slider, "reader.chapterSlider").get_width() / 2)
      << "it follows the knob along the bar";
  slider.setSliderValue(2.5);
  h.refresh(); // the reader moves meanwhile: the held thumb stays
  EXPECT_DOUBLE_EQ(slider.sliderValue(), 2.5);
  slider.endEdit();
  EXPECT_EQ(h.chunk, 6); // chapter index 3 starts at chunk 6

  // One chapter: only the track, no slider.
  h.list = chapters(1);
  h.refresh();
  EXPECT_FALSE(namedWidget<Gtk::Scale>(slider, "reader.chapterSlider").get_visible());
}

TEST(TalvoReaderChrome, CatalogOpensOnChaptersChoosesAndCloses) {
  ChromeHarness h;
  h.panel = TalvoReaderPanel::controls;
  h.chunk = 3;
  h.refresh();
  h.settle();
  activateShown(h.chrome->controls().bottomBar().catalogItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.panel == TalvoReaderPanel::catalog; }));
  EXPECT_EQ(h.tab, ReaderCatalogTab::catalog);
  h.settle();
  auto& panel = h.chrome->catalogDrawer().panel();
  EXPECT_EQ(namedWidget<Gtk::Label>(panel, "reader.catalog.currentReading").get_text().raw(),
            AppLanguage::localized("reader.currentReadingAt", "\u2068Chapter 2\u2069"));
  EXPECT_EQ(panel.get_width(), 314);
  ASSERT_TRUE(h.chrome->catalogDrawer().outsideArea().get_visible());
  // Both tab titles show whole, in every language.
  auto& standard = runtime::UserDefaults::standard();
  for (const auto* language : {"en", "zh-Hans"}) {
    standard.setString(std::string(AppLanguage::storedTagKey), language);
    h.settle();
    for (const char* tab : {"reader.catalog.tab.chapters", "reader.catalog.tab.bookmarks"}) {
      auto* button = h.find<Gtk::Button>(tab);
      ASSERT_NE(button, nullptr) << tab;
      auto* label = dynamic_cast<Gtk::Label*>(button->get_child()->get_first_child());
      ASSERT_NE(label, nullptr) << tab;
      EXPECT_FALSE(pango_layout_is_ellipsized(label->get_layout()->gobj())) << tab << " in " << language;
    }
  }
  standard.remove(std::string(AppLanguage::storedTagKey));
  h.settle();

  auto* row = h.find<Gtk::Button>("reader.catalog.chapter.4");
  ASSERT_NE(row, nullptr);
  activateShown(*row);
  ASSERT_TRUE(testsupport::spinUntil([&] { return !h.panel.has_value(); }));
  EXPECT_EQ(h.chunk, 4);

  // The empty area beside the panel closes the drawer.
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  h.settle();
  auto& outside = h.chrome->catalogDrawer().outsideArea();
  pressAt(outside, 10, 10);
  EXPECT_FALSE(h.panel.has_value());
}

TEST(TalvoReaderChrome, NarrowWindowGivesTheCatalogTheWholeWidth) {
  ChromeHarness h;
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  h.settle();
  auto& drawer = h.chrome->catalogDrawer();
  EXPECT_TRUE(drawer.outsideArea().get_visible());
  // A reader narrower than the panel (a window's decorations keep this one wider).
  drawer.update(h.chrome->inputs(), 280);
  EXPECT_FALSE(drawer.outsideArea().get_visible());
  int requested = 0;
  int unusedHeight = 0;
  drawer.panel().get_size_request(requested, unusedHeight);
  EXPECT_EQ(requested, 280);
}

TEST(TalvoReaderChrome, BookmarkCardsAndTheirDialog) {
  ChromeHarness h;
  h.marks = {bookmark("Newest", 2), bookmark("Older", 0)};
  const auto older = h.marks[1];
  h.panel = TalvoReaderPanel::catalog;
  h.tab = ReaderCatalogTab::bookmarks;
  h.refresh();
  h.settle();
  auto& drawer = h.chrome->catalogDrawer();
  auto& panel = drawer.panel();

  // Left of the action zone a tap opens the bookmark and closes the drawer.
  panel.handleBookmarkTap(h.marks[0], 229);
  EXPECT_EQ(h.opened, std::vector<std::string>{"Newest"});
  EXPECT_FALSE(h.panel.has_value());

  // The more button asks for the actions; cancel changes nothing.
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  auto* more = h.find<Gtk::Button>(("reader.bookmark.more." + older.id.uuidString()).c_str());
  ASSERT_NE(more, nullptr);
  activateShown(*more);
  ASSERT_TRUE(testsupport::spinUntil([&] { return drawer.actionBookmark().has_value(); }));
  EXPECT_FALSE(panel.closeButton().get_sensitive()); // the dialog is on top
  auto& backdrop = drawer.dialog().backdrop();
  pressAt(backdrop, 5, 5);
  EXPECT_FALSE(drawer.actionBookmark().has_value());
  EXPECT_EQ(h.panel, TalvoReaderPanel::catalog);
  EXPECT_EQ(h.marks.size(), 2u);

  // Delete removes exactly that bookmark, also after the list changed; the drawer stays.
  panel.handleBookmarkTap(older, 230);
  ASSERT_TRUE(drawer.actionBookmark().has_value());
  h.marks.insert(h.marks.begin(), bookmark("Newer still", 5));
  h.refresh();
  activateShown(namedButton(drawer.dialog(), "reader.bookmarkDelete"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return h.removed.size() == 1; }));
  EXPECT_EQ(h.removed[0], older.id);
  EXPECT_EQ(h.panel, TalvoReaderPanel::catalog);
  EXPECT_FALSE(drawer.dialog().get_visible());

  // Leaving the catalog discards a dialog; coming back shows none.
  panel.handleBookmarkTap(h.marks[0], 300);
  ASSERT_TRUE(drawer.actionBookmark().has_value());
  h.panel = TalvoReaderPanel::controls;
  h.refresh();
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  EXPECT_FALSE(drawer.actionBookmark().has_value());

  // Jump opens it and closes the drawer.
  panel.handleBookmarkTap(h.marks[0], 300);
  activateShown(namedButton(drawer.dialog(), "reader.bookmarkJump"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !h.panel.has_value(); }));
  EXPECT_EQ(h.opened.back(), "Newer still");

  // No bookmarks: only the notice.
  h.marks.clear();
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  auto& noBookmarks = namedWidget<Gtk::Label>(panel, "reader.catalog.noBookmarks");
  EXPECT_TRUE(noBookmarks.get_mapped() || noBookmarks.get_child_visible());
}

TEST(TalvoReaderChrome, CatalogCentresTheCurrentChapterOfALongBook) {
  ChromeHarness h(800, 700);
  h.list = chapters(5000);
  h.chunk = 2 * 2500 + 1; // inside chapter index 2500
  h.tab = ReaderCatalogTab::catalog;
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  auto& scroller = h.chrome->catalogDrawer().panel().chapterScrollerForTesting();
  auto adjustment = scroller.get_vadjustment();
  ASSERT_TRUE(testsupport::spinUntil([&] { return adjustment->get_page_size() > 0 && adjustment->get_value() > 0; }));
  const double expected =
      ReaderCatalogPanel::centredScrollOffset(2500, adjustment->get_page_size(), adjustment->get_upper());
  EXPECT_NEAR(adjustment->get_value(), expected, 1);
  // The current row is built: it is in view.
  EXPECT_TRUE(testsupport::spinUntil([&] { return h.find<Gtk::Button>("reader.catalog.chapter.5000") != nullptr; }));
  // Only the rows in view are made, however long the book.
  auto* rows = h.find<Gtk::Widget>("reader.catalog.chapters");
  ASSERT_NE(rows, nullptr);
  const auto shownRows = [&] {
    int shown = 0;
    for (auto* row = rows->get_first_child(); row; row = row->get_next_sibling()) shown += row->get_child_visible();
    return shown;
  };
  const int inView = static_cast<int>(adjustment->get_page_size()) / ReaderCatalogPanel::chapterRowHeight + 2;
  EXPECT_LE(shownRows(), inView);
  int made = 0;
  for (auto* row = rows->get_first_child(); row; row = row->get_next_sibling()) ++made;
  // Scrolled to the end, the same rows show the last chapters.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  const auto lastRow = [&] {
    auto* row = h.find<Gtk::Button>("reader.catalog.chapter.9998");
    return row && row->get_child_visible();
  };
  EXPECT_TRUE(testsupport::spinUntil(lastRow));
  EXPECT_EQ(h.find<Gtk::Button>("reader.catalog.chapter.5000"), nullptr);
  int madeAfter = 0;
  for (auto* row = rows->get_first_child(); row; row = row->get_next_sibling()) ++madeAfter;
  EXPECT_LE(madeAfter, std::max(made, inView));
}

// A list too long to classify while the drawer opens is classified on a worker: its volume rows
// take their looks once the answer comes, and the rows in between stay chapters in their volume.
TEST(TalvoReaderChrome, CatalogGroupsALongListUnderItsVolumesOnceClassified) {
  ChromeHarness h;
  h.list.clear();
  for (int chunk = 0; chunk < 1200; ++chunk)
    h.list.push_back({chunk == 0     ? std::string("第一卷 风起云涌")
                      : chunk == 600 ? std::string("第二卷 潜龙在渊")
                                     : "第" + std::to_string(chunk) + "章 出山",
                      chunk});
  h.chunk = 2;
  h.tab = ReaderCatalogTab::catalog;
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  h.settle();
  const auto row = [&](int chunk) {
    return h.find<Gtk::Button>(("reader.catalog.chapter." + std::to_string(chunk)).c_str());
  };
  ASSERT_TRUE(testsupport::spinUntil([&] { return row(0) && row(0)->has_css_class("volume"); }));
  EXPECT_FALSE(row(0)->has_css_class("in-volume"));
  EXPECT_TRUE(row(2)->has_css_class("in-volume"));
  EXPECT_FALSE(row(2)->has_css_class("volume"));
}

TEST(TalvoReaderChrome, CatalogGroupsAChineseNovelsChaptersUnderItsVolumes) {
  ChromeHarness h;
  h.list = {{"第一卷 风起云涌", 0}, {"第一章 出山", 1}, {"第二章 下山", 2}, {"第二卷 潜龙在渊", 3}, {"第一章 归来", 4}};
  h.chunk = 4;
  h.tab = ReaderCatalogTab::catalog;
  h.panel = TalvoReaderPanel::catalog;
  h.refresh();
  h.settle();
  const auto row = [&](int chunk) {
    return h.find<Gtk::Button>(("reader.catalog.chapter." + std::to_string(chunk)).c_str());
  };
  ASSERT_TRUE(testsupport::spinUntil([&] { return row(4) != nullptr && row(4)->get_mapped(); }));
  for (const int volume : {0, 3}) {
    ASSERT_NE(row(volume), nullptr);
    EXPECT_TRUE(row(volume)->has_css_class("volume")) << volume;
    EXPECT_FALSE(row(volume)->has_css_class("in-volume")) << volume;
  }
  // The chapters are set in under their volume's title.
  const auto labelX = [&](int chunk) {
    double x = 0, y = 0;
    EXPECT_TRUE(row(chunk)->get_child()->translate_coordinates(h.chrome->catalogDrawer().panel(), 0, 0, x, y));
    return x;
  };
  for (const int chapter : {1, 2, 4}) {
    EXPECT_TRUE(row(chapter)->has_css_class("in-volume")) << chapter;
    EXPECT_GT(labelX(chapter), labelX(0) + 8) << chapter;
  }
  // A volume row opens the volume's title page.
  activateShown(*row(3));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !h.panel.has_value(); }));
  EXPECT_EQ(h.chunk, 3);
}
