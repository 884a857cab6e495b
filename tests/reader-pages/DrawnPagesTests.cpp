// Every page pagination computes is drawn: a book cut into chunks as an import
// cuts it is paged through in a two-page window, in every turn mode, and each
// spread as the window's renderer draws it after a painted frame shows ink on
// exactly the lines pagination placed on each of its pages.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "DrawnPages.h"
#include "ShownReader.h"
#include "support/PaintedFrame.h"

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

// The spread on screen once its turn has ended and a frame is painted:
// empty when each page shows its lines, else what is wrong with which page.
std::string spreadDifferences(ShownReader& shown) {
  auto& model = shown.model();
  const bool settled = testsupport::spinUntil(
      [&] { return model.paginationReady() && !model.nativeCurlCommand() && !shown.view->pageArea().isTurning(); });
  if (!settled) return "the turn never ended";
  if (!testsupport::waitForPaintedFrame(*shown.view)) return "no frame was painted";
  const auto pixels = drawn(*shown.view);
  if (!pixels) return "the reader could not be drawn";
  const auto& geometry = model.screenGeometry();
  const auto style = model.textStyle();
  std::string differences;
  const auto pages = model.currentSpreadPages();
  for (std::size_t slot = 0; slot < pages.size(); ++slot) {
    const auto lines = visibleLines(pages[slot], style, geometry.viewport);
    const auto found = inkDifferences(lines, inkRows(*pixels, pageFrame(geometry, slot)));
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
    shown.defaults.setInteger(Keys::pageTurnMode, toRaw(mode));
    TALVO_WAIT_UNTIL(shown.model().settings().pageTurnMode() == mode);
    TALVO_WAIT_UNTIL(shown.model().paginationReady() && !shown.model().currentSpreadPages().empty());
    ASSERT_EQ(shown.model().screenGeometry().spreadCount, 2);
    int spreads = 0;
    for (;; ++spreads) {
      SCOPED_TRACE(spreads);
      EXPECT_EQ(spreadDifferences(shown), "");
      if (!shown.model().canTurnForward()) break;
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    }
    EXPECT_EQ(shown.model().currentChunkIndex(), static_cast<std::int64_t>(document.chunks.size()) - 1);
    // And back to the start, across every chunk's edge the other way.
    if (mode != ReaderPageTurnMode::direct) continue;
    for (; shown.model().canTurnBackward(); --spreads) {
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Up));
      SCOPED_TRACE(spreads);
      EXPECT_EQ(spreadDifferences(shown), "");
    }
  }
}

} // namespace
