// Pagination and the page's text view must agree line for line: every page,
// shown in a real GtkTextView at the page width, is no taller than the page,
// and the line that starts the next page would have crossed the page's bottom.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fmt/format.h>

#include "LayoutTestTexts.h"
#include "foundation/Utf16.h"
#include "reader/layout/ReaderPagination.h"
#include "support/MainLoopWait.h"
#include "support/TestImages.h"

namespace {

using reader::ReaderPageLook;
using reader::ReaderPageSlice;
using reader::ReaderPagination;
using reader::ReaderSize;
using reader::ReaderTextStyle;

struct TextCase {
  const char* name;
  std::string text;
  std::vector<reader::ReaderInlineImage> images;
  bool firstLineIsTitle = false;
};

struct LookCase {
  const char* family;
  double size;
  double letterSpacing;
  double lineSpacing;
  ReaderSize page;
};

std::vector<reader::ReaderInlineImage> pictures() {
  return {{"wide", testsupport::plainImage(900, 300), 900, 300, "wide"},
          {"small", testsupport::plainImage(24, 24, 0xcc3333ff), 24, 24, "small"},
          {"tall", testsupport::plainImage(200, 1600, 0x33aa33ff), 200, 1600, "tall"}};
}

// A shown window whose only child is the view: exactly the page width, and
// tall enough for two pages, so GTK lays out every line it holds when it
// allocates the view.
class ShownTextView {
public:
  explicit ShownTextView(int width, int height) : width(width), height(height) {
    window.set_default_size(width, height);
    window.set_resizable(false);
    window.set_child(view);
    window.present();
  }
  ~ShownTextView() { window.destroy(); }

  Gtk::TextView view;

  // Shows the text and waits until GTK has laid out every line of it.
  void show(const ReaderPageLook& look, std::size_t end) {
    look.showIn(view.gobj(), end);
    int previous = -1;
    int stable = 0;
    const bool settled = testsupport::spinUntil([&] {
      const int bottom = textBottom();
      const bool allocated = view.get_width() == width && view.get_height() == height;
      stable = (bottom == previous && allocated && bottom > 0) ? stable + 1 : 0;
      previous = bottom;
      return stable >= 3;
    });
    ASSERT_TRUE(settled) << "the view did not settle at width " << width;
  }

  // The bottom of the last line of the text.
  int textBottom() {
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(view.gobj()), &end);
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(view.gobj(), &end, &y, &height);
    return y + height;
  }

  // The bottom of the line holding the character at the code-point offset,
  // or of the line `linesOn` lines below it.
  int lineBottomAt(int characterOffset, int linesOn = 0) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(view.gobj()), &at, characterOffset);
    for (int i = 0; i < linesOn; ++i) gtk_text_view_forward_display_line(view.gobj(), &at);
    GdkRectangle location;
    gtk_text_view_get_iter_location(view.gobj(), &at, &location);
    return location.y + location.height;
  }

private:
  int width;
  int height;
  Gtk::Window window;
};

std::string describe(const TextCase& text, const LookCase& look) {
  return fmt::format("{} in {} {}px, letters {}, lines {}, page {}x{}", text.name, look.family, look.size,
                     look.letterSpacing, look.lineSpacing, look.page.width, look.page.height);
}

TEST(PageAgreement, EveryPageFitsItsTextViewAndTheNextLineWouldNot) {
  const std::vector<TextCase> texts = {
      {"Chinese", layouttest::chineseChunk(), {}, true},
      {"English", layouttest::englishChunk(), {}},
      {"mixed", layouttest::mixedChunk(), {}},
      {"tab-indented", layouttest::tabIndentedChunk(), {}},
      {"pictures", layouttest::pictureChunk(), pictures()},
  };
  const std::vector<LookCase> looks = {
      {"DejaVu Sans", 17, 0, 0, {360, 420}},
      {"DejaVu Serif", 29.17, 1.6, 25, {420, 440}},
      {"Noto Serif CJK SC", 23, 3, 11.4, {300, 380}},
      {"Noto Serif CJK SC", 40, 0.5, 6, {330, 400}},
  };

  for (const auto& look : looks) {
    constexpr int roomBelowTwoPages = 120;
    ShownTextView shown(static_cast<int>(look.page.width), static_cast<int>(2 * look.page.height) + roomBelowTwoPages);
    const ReaderTextStyle base{{look.family, look.size}, {0, 0, 0, 1}, look.letterSpacing, look.lineSpacing, false};
    for (const auto& text : texts) {
      ReaderTextStyle style = base;
      style.firstLineIsTitle = text.firstLineIsTitle;
      const auto pages = ReaderPagination::paginate(text.text, 0, style, text.images, look.page);
      ASSERT_GT(pages.size(), 1u) << describe(text, look);
      for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(fmt::format("{}, page {} of {}", describe(text, look), i + 1, pages.size()));
        const auto pageLook = ReaderPagination::pageLook(pages[i], style, look.page);
        ASSERT_NO_FATAL_FAILURE(shown.show(pageLook, pageLook.text().size()));
        EXPECT_LE(shown.textBottom(), look.page.height);
        if (i + 1 == pages.size()) continue;

        // The page and the next one together, as one text: the next page's
        // first line must reach below the page, or its third when the page
        // gave up to two lines to keep them with their paragraph.
        ReaderPageSlice joined = pages[i];
        joined.text += pages[i + 1].text;
        joined.inlineImages.insert(joined.inlineImages.end(), pages[i + 1].inlineImages.begin(),
                                   pages[i + 1].inlineImages.end());
        const auto joinedLook = ReaderPagination::pageLook(joined, style, look.page);
        ASSERT_NO_FATAL_FAILURE(shown.show(joinedLook, joinedLook.text().size()));
        const auto nextStart = static_cast<int>(
            foundation::utf16OffsetToCodePoint(joined.text, static_cast<std::size_t>(pages[i].range.length)));
        EXPECT_GT(shown.lineBottomAt(nextStart, 2), look.page.height);
      }
    }
  }
}

// A picture alone on its line sits in the middle of the page; one between
// words stays where the words put it.
TEST(PageAgreement, PicturesAloneOnTheirLineAreCentred) {
  const ReaderSize page{360, 420};
  const ReaderTextStyle style{{"DejaVu Sans", 17}, {0, 0, 0, 1}, 0, 0, false};
  const std::vector<reader::ReaderInlineImage> images{{"alone", testsupport::plainImage(24, 24), 24, 24, ""},
                                                      {"inline", testsupport::plainImage(24, 24), 24, 24, ""}};
  ReaderPageSlice slice;
  slice.text = "Words.\n\xEF\xBF\xBC\nA \xEF\xBF\xBC in words.";
  slice.range = {0, static_cast<std::int64_t>(foundation::utf16Length(slice.text))};
  slice.inlineImages = images;
  const auto look = ReaderPagination::pageLook(slice, style, page);
  ASSERT_EQ(look.pictures().size(), 2u);
  EXPECT_TRUE(look.paragraphs()[1].centred);
  EXPECT_FALSE(look.paragraphs()[1].indented);
  EXPECT_FALSE(look.paragraphs()[2].centred);

  ShownTextView shown(static_cast<int>(page.width), static_cast<int>(page.height));
  ASSERT_NO_FATAL_FAILURE(shown.show(look, look.text().size()));
  const auto left = [&](int characterOffset) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(shown.view.gobj()), &at, characterOffset);
    GdkRectangle location;
    gtk_text_view_get_iter_location(shown.view.gobj(), &at, &location);
    return location.x;
  };
  EXPECT_NEAR(left(7), (page.width - 24) / 2, 2);
  EXPECT_LT(left(11), page.width / 4);
}

} // namespace
