// Every page pagination computes is drawn: a book cut into chunks as an import
// cuts it is paged through in a two-page window, in every turn mode, through
// jumps to a chunk, font changes and automatic paging (turns and the gliding
// strip), and with a cover picture and Chinese volume pages; each spread as
// the window's renderer draws it after a painted frame shows ink on exactly
// the lines pagination placed on each of its pages. And no widget of the
// reader is laid out wider than the window in any frame while the contents
// slide in and out and find is typed in, over and over, and while the other
// panels come and go: wider ones outgrow the renderer's textures and drawing
// surfaces.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "DrawnPages.h"
#include "ShownReader.h"
#include "reader-surfaces/ManualFrames.h"
#include "support/FindWidget.h"
#include "support/ManualGestureClock.h"
#include "support/PaintedFrame.h"
#include "support/TestImages.h"

namespace {

using namespace reader;
using namespace readertest;
using Keys = TextReaderSettingKeys;

// Plain English in chapters, paragraphs of very different lengths apart by
// blank lines, as a home-made TXT book has them; cut into chunks as an import does.
ReaderDocument importedBook(std::size_t characters) {
  static constexpr const char* words[] = {"the",   "of",      "and",     "to",      "in",    "that",   "was",
                                          "with",  "little",  "about",   "people",  "time",  "world",  "never",
                                          "great", "against", "between", "through", "house", "evening"};
  static constexpr int paragraphWords[] = {6, 12, 30, 60, 90, 140, 220};
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  std::string text;
  for (int chapter = 1; text.size() < characters; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n\n";
    for (int paragraph = 0, count = 8 + static_cast<int>(next(10)); paragraph < count; ++paragraph) {
      const int length = paragraphWords[next(std::size(paragraphWords))];
      std::string sentence;
      for (int w = 0; w < length; ++w) sentence += std::string(w ? " " : "") + words[next(std::size(words))];
      sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
      text += sentence + ".\n\n";
    }
  }
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Drawn";
  auto [chunks, chapters] = ReaderDocument::makeChunksAndChapters(text, document.title, std::nullopt, true);
  document.chunks = std::move(chunks);
  document.chapters = std::move(chapters);
  return document;
}

// Where page `slot` of the spread lies in the reader view.
ReaderRect pageFrame(const ReaderSpreadGeometry& geometry, std::size_t slot) {
  const double step = geometry.viewport.width + std::max(geometry.gap, 0.0);
  return {geometry.contentOrigin.x + step * static_cast<double>(slot), geometry.contentOrigin.y,
          geometry.viewport.width, geometry.viewport.height};
}

// Waits for a painted frame and draws the reader as the window shows it,
// without the chrome (the automatic paging's chip and progress line lie over
// the pages' foot and head).
std::optional<DrawnPixels> drawnReader(ShownReader& shown) {
  std::vector<Gtk::Widget*> chrome;
  for (const char* name : {"reader.chrome", "reader.autoPage.coverProgress"})
    if (auto* widget = testsupport::findWidget(*shown.view, name)) chrome.push_back(widget);
  for (auto* widget : chrome) widget->set_opacity(0);
  std::optional<DrawnPixels> pixels;
  if (testsupport::waitForPaintedFrame(*shown.view)) pixels = drawn(*shown.view);
  for (auto* widget : chrome) widget->set_opacity(1);
  return pixels;
}

// The spread on screen once its turn has ended and a frame is painted:
// empty when each page shows its lines, else what is wrong with which page.
std::string spreadDifferences(ShownReader& shown, ManualFrames* curlFrames = nullptr) {
  auto& model = shown.model();
  // A curl runs on the frames the test steps, a tenth of a second each.
  if (curlFrames)
    for (int frame = 0; frame < 100 && shown.view->surfaces().pageCurl().isTurning(); ++frame)
      curlFrames->frameAfter(0.1);
  const bool settled = testsupport::spinUntil([&] {
    return model.pagination().paginationReady() && !model.pageTurning().nativeCurlCommand() &&
           !shown.view->pageArea().isTurning();
  });
  if (!settled) return "the turn never ended";
  const auto pixels = drawnReader(shown);
  if (!pixels) return "the reader was not drawn";
  const auto& geometry = model.pagination().screenGeometry();
  const auto style = model.pagination().spreadLayout().textStyle();
  const int page = pageLuminance(*pixels, geometry);
  std::string differences;
  const auto pages = model.pagination().currentSpreadPages();
  if (pages.empty()) return "no pages";
  for (std::size_t slot = 0; slot < pages.size(); ++slot) {
    const auto lines = visibleLines(pages[slot], style, geometry.viewport);
    const auto frame = pageFrame(geometry, slot);
    const auto found = inkDifferences(lines, inkRows(*pixels, frame, page));
    if (!found.empty()) differences += "page " + pages[slot].id() + ": " + found;
  }
  return differences;
}

TEST(DrawnPages, EverySpreadOfABookShowsItsPagesInEveryTurnMode) {
  const auto document = importedBook(40'000);
  ASSERT_GT(document.chunks.size(), 8u);
  for (const auto mode : allReaderPageTurnModes) {
    SCOPED_TRACE(std::string(titleKey(mode)));
    // The size a 1200 by 830 window leaves the reader under the browser's bars.
    ShownReader shown(1200, 750, true, document);
    auto frames = std::make_shared<ManualFrames>();
    shown.view->surfaces().setFrameSource(frames);
    shown.defaults.setInteger(Keys::pageTurnMode, toRaw(mode));
    TALVO_WAIT_UNTIL(shown.model().settings().pageTurnMode() == mode);
    TALVO_WAIT_UNTIL(shown.model().pagination().paginationReady() &&
                     !shown.model().pagination().currentSpreadPages().empty());
    ASSERT_EQ(shown.model().pagination().screenGeometry().spreadCount, 2);
    int spreads = 0;
    for (;; ++spreads) {
      SCOPED_TRACE(spreads);
      EXPECT_EQ(spreadDifferences(shown, frames.get()), "");
      if (!shown.model().pageTurning().canTurnForward()) break;
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    }
    EXPECT_EQ(shown.model().pagination().currentChunkIndex(), static_cast<std::int64_t>(document.chunks.size()) - 1);
    // And back to the start, across every chunk's edge the other way.
    if (mode != ReaderPageTurnMode::direct) continue;
    for (; shown.model().pageTurning().canTurnBackward(); --spreads) {
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Up));
      SCOPED_TRACE(spreads);
      EXPECT_EQ(spreadDifferences(shown), "");
    }
  }
}

TEST(DrawnPages, SpreadsStayDrawnThroughJumpsFontChangesAndAutomaticPaging) {
  ShownReader shown(1200, 750, true, importedBook(30'000));
  auto& model = shown.model();
  auto frames = std::make_shared<ManualFrames>();
  testsupport::ManualGestureClock clock;
  shown.view->surfaces().setFrameSource(frames);
  model.autoPageSession().setClock(clock.clock());
  TALVO_WAIT_UNTIL(model.pagination().paginationReady() && !model.pagination().currentSpreadPages().empty());

  // Jumps to a chunk (the contents, the voice reading on into the next
  // chunk) lay its pages out anew: they are drawn at once.
  const auto chunks = static_cast<std::int64_t>(model.loading().document()->chunks.size());
  for (const auto chunk : {std::int64_t{3}, chunks - 1, std::int64_t{1}, std::int64_t{2}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    model.pagination().goToChunk(chunk);
    TALVO_WAIT_UNTIL(model.pagination().paginationReady() && model.pagination().currentChunkIndex() == chunk &&
                     !model.pagination().currentSpreadPages().empty());
    EXPECT_EQ(spreadDifferences(shown), "");
  }
  for (int turns = 0; turns < 3; ++turns) ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));

  // Each font setting lays the chunk out again: the new pages are drawn at once.
  struct FontCase {
    const char* key;
    double value;
  };
  for (const auto change : {FontCase{Keys::fontSize.key, 30}, FontCase{Keys::lineHeight.key, 1.4},
                            FontCase{Keys::letterSpacing.key, 0}, FontCase{Keys::fontSize.key, 19}}) {
    SCOPED_TRACE(std::string(change.key) + " " + std::to_string(change.value));
    const auto before = model.pagination().currentSpreadPages().front().id();
    shown.defaults.setDouble(change.key, change.value);
    TALVO_WAIT_UNTIL(model.pagination().paginationReady() &&
                     model.pagination().currentSpreadPages().front().id() != before);
    EXPECT_EQ(spreadDifferences(shown), "");
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    EXPECT_EQ(spreadDifferences(shown), "");
  }

  // Automatic paging by turns: each spread it turns to is drawn before the next interval.
  shown.defaults.setInteger(Keys::autoPageMode, toRaw(ReaderAutoPageMode::cover));
  shown.defaults.setDouble(Keys::autoPageSpeed, 16);
  testsupport::runQueuedWork();
  model.overlays().setAutoPaging(true);
  testsupport::runQueuedWork();
  for (int turns = 0; turns < 12 && model.pageTurning().canTurnForward(); ++turns) {
    SCOPED_TRACE(turns);
    const auto token = model.pagination().turnToken();
    clock.advance(TextReaderAutoPaging::coverInterval(16) + 0.1);
    ASSERT_EQ(model.pagination().turnToken(), token + 1);
    EXPECT_EQ(spreadDifferences(shown), "");
    frames->paint();
    testsupport::runQueuedWork();
  }
  model.overlays().setAutoPaging(false);
  testsupport::runQueuedWork();

  // The gliding strip (one page a row, in a narrow window): every line of a
  // row inside the page's height shows, wherever the strip stands.
  shown.defaults.setInteger(Keys::autoPageMode, toRaw(ReaderAutoPageMode::scroll));
  shown.window.set_default_size(600, 750);
  model.pagination().goToChunk(0);
  TALVO_WAIT_UNTIL(model.pagination().paginationSpreadCount() == 1 && model.pagination().paginationReady() &&
                   !model.pagination().currentSpreadPages().empty());
  model.overlays().setAutoPaging(true);
  auto& strip = shown.view->surfaces().autoScroll();
  TALVO_WAIT_UNTIL(strip.get_mapped() && strip.get_height() > 0);
  const auto& geometry = model.pagination().screenGeometry();
  const auto style = model.pagination().spreadLayout().textStyle();
  frames->frameAfter(0);
  for (int step = 0; step < 14; ++step) {
    SCOPED_TRACE(step);
    const auto pixels = drawnReader(shown);
    ASSERT_TRUE(pixels);
    const int page = pageLuminance(*pixels, geometry);
    const auto& items = model.autoPageSession().scrollItems();
    const double rowHeight = geometry.viewport.height;
    std::string differences;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(geometry.spreadCount); ++slot) {
      std::vector<LineBand> lines;
      for (std::size_t row = 0; row < items.size(); ++row) {
        if (slot >= items[row].spread.pages.size()) continue;
        const int shift = static_cast<int>(std::lround(static_cast<double>(row) * rowHeight - strip.offset()));
        if (shift >= rowHeight || shift + rowHeight <= 0) continue;
        for (auto line : visibleLines(items[row].spread.pages[slot], style, geometry.viewport))
          lines.push_back({line.top + shift, line.bottom + shift});
      }
      differences += inkDifferences(lines, inkRows(*pixels, pageFrame(geometry, slot), page));
    }
    EXPECT_EQ(differences, "") << "at " << strip.offset();
    // On by a third of a row or so.
    for (int frame = 0; frame < 10; ++frame) frames->frameAfter(0.1);
  }
  EXPECT_GT(strip.visibleRow(), 1);
  model.overlays().setAutoPaging(false);
}

TEST(DrawnPages, ACoverPictureAndChineseVolumePagesAreDrawnInTwoPageSpreads) {
  // An EPUB's cover: a page holding only its picture, larger than the page.
  ReaderDocument epub = importedBook(8'000);
  std::vector<std::string> chunks{"\uFFFC"};
  for (const auto& chunk : epub.chunks) chunks.emplace_back(chunk);
  epub.chunks = chunks;
  for (auto& chapter : epub.chapters) ++chapter.chunkIndex;
  epub.inlineImagesByChunk.assign(chunks.size(), {});
  epub.inlineImagesByChunk[0] = {{"cover", testsupport::plainImage(900, 1400, 0x203060ff), 900, 1400, "Cover"}};

  // A Chinese novel in volumes: each volume's title stands on a page of its own.
  std::string novel;
  static constexpr const char* characters[] = {"天", "下", "风", "云", "人", "心", "山", "水", "江", "湖",
                                               "之", "不", "有", "在", "来", "去", "时", "日", "月", "光"};
  std::uint32_t seed = 11;
  for (int volume = 1; volume <= 3; ++volume) {
    novel += "第" + std::string(volume == 1 ? "一" : volume == 2 ? "二" : "三") + "卷 风起云涌\n\n";
    for (int chapter = 1; chapter <= 3; ++chapter) {
      novel += "第" + std::to_string(chapter) + "章 初入江湖\n\n";
      for (int paragraph = 0; paragraph < 12; ++paragraph) {
        novel += "\u3000\u3000";
        for (int c = 0; c < 40 + paragraph * 7; ++c) {
          seed = seed * 1664525u + 1013904223u;
          novel += characters[(seed >> 8) % std::size(characters)];
          if (c % 11 == 10) novel += "，";
        }
        novel += "。\n";
      }
    }
  }
  ReaderDocument chinese;
  chinese.id = foundation::UUID::random();
  chinese.title = "风起";
  chinese.supportsChineseConversion = true;
  auto [novelChunks, novelChapters] = ReaderDocument::makeChunksAndChapters(novel, chinese.title, std::nullopt, true);
  chinese.chunks = std::move(novelChunks);
  chinese.chapters = std::move(novelChapters);

  for (auto* document : {&epub, &chinese}) {
    SCOPED_TRACE(document->title);
    ShownReader shown(1200, 750, true, *document);
    TALVO_WAIT_UNTIL(shown.model().pagination().paginationReady() &&
                     !shown.model().pagination().currentSpreadPages().empty());
    ASSERT_EQ(shown.model().pagination().screenGeometry().spreadCount, 2);
    for (int spreads = 0;; ++spreads) {
      SCOPED_TRACE(spreads);
      EXPECT_EQ(spreadDifferences(shown), "");
      if (!shown.model().pageTurning().canTurnForward()) break;
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    }
  }
}

// The widest allocation of any widget in the window, checked after the
// layout of every frame while it lives.
class WidestWidgetWatch {
public:
  explicit WidestWidgetWatch(Gtk::Window& window) : root(GTK_WIDGET(window.gobj())) {
    clock = gtk_widget_get_frame_clock(root);
    handler = g_signal_connect_after(
        clock, "layout", G_CALLBACK(+[](GdkFrameClock*, WidestWidgetWatch* watch) { watch->measure(watch->root); }),
        this);
  }
  ~WidestWidgetWatch() { g_signal_handler_disconnect(clock, handler); }

  int widest = 0;
  std::string widestName;
  int frames = 0;

private:
  void measure(GtkWidget* widget) {
    if (widget == root) ++frames;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      if (!gtk_widget_get_mapped(child)) continue;
      if (gtk_widget_get_width(child) > widest) {
        widest = gtk_widget_get_width(child);
        widestName = std::string(G_OBJECT_TYPE_NAME(child)) + " " + gtk_widget_get_name(child);
      }
      measure(child);
    }
  }

  GtkWidget* root;
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;
};

TEST(DrawnPages, NothingOutgrowsTheWindowWhileTheContentsSlideFindIsTypedAndPanelsComeAndGo) {
  ShownReader shown(1200, 750, true, importedBook(12'000));
  auto& model = shown.model();
  TALVO_WAIT_UNTIL(model.pagination().paginationReady() && !model.pagination().currentSpreadPages().empty());
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown.view));
  WidestWidgetWatch watch(shown.window);
  // Whether the revealer nearest above the widget shows it; a panel's content may go once it is hidden.
  auto revealed = [&](const char* name) {
    auto* widget = testsupport::findWidget(*shown.view, name);
    for (GtkWidget* above = widget ? gtk_widget_get_parent(widget->gobj()) : nullptr; above;
         above = gtk_widget_get_parent(above))
      if (GTK_IS_REVEALER(above)) return static_cast<bool>(gtk_revealer_get_child_revealed(GTK_REVEALER(above)));
    return false;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    model.overlays().setPanel(TalvoReaderPanel::catalog);
    TALVO_WAIT_UNTIL(revealed("reader.catalog.panel"));
    model.overlays().setPanel(std::nullopt);
    // Typing while the contents slide out.
    model.find().openFind();
    Gtk::Widget* query = nullptr;
    TALVO_WAIT_UNTIL((query = testsupport::findWidget(*shown.view, "reader.find.query")) != nullptr);
    for (const char* text : {"t", "th", "the", "the w"}) {
      gtk_editable_set_text(GTK_EDITABLE(query->gobj()), text);
      ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown.view));
    }
    model.find().closeFind();
    TALVO_WAIT_UNTIL(!revealed("reader.catalog.panel"));
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown.view));
  }
  // Every other panel in and out once.
  struct PanelCase {
    TalvoReaderPanel panel;
    const char* name;
  };
  for (const auto& [panel, name] :
       {PanelCase{TalvoReaderPanel::controls, "reader.controls"},
        PanelCase{TalvoReaderPanel::settings, "reader.settingsSheet.settings"},
        PanelCase{TalvoReaderPanel::fontPicker, "reader.settingsSheet.fontPicker"},
        PanelCase{TalvoReaderPanel::backgroundPicker, "reader.settingsSheet.backgroundPicker"},
        PanelCase{TalvoReaderPanel::autoPageSettings, "reader.settingsSheet.autoPageSettings"}}) {
    SCOPED_TRACE(name);
    model.overlays().setPanel(panel);
    TALVO_WAIT_UNTIL(revealed(name));
    model.overlays().setPanel(std::nullopt);
    TALVO_WAIT_UNTIL(!revealed(name));
  }
  EXPECT_GT(watch.frames, 24);
  EXPECT_LE(watch.widest, shown.window.get_width()) << watch.widestName;
}

} // namespace
