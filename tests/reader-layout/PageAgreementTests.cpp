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

// A page is a column of a spread: nested list items, set in by ideographic
// spaces, wrap inside it however deep they sit, and nothing is drawn past its
// right edge into the facing page.
TEST(PageAgreement, IndentedItemsWrapInsideTheColumn) {
  const ReaderTextStyle style{{"DejaVu Sans", 18}, {0, 0, 0, 1}, 0, 6, false};
  const ReaderSize page{260, 900};
  std::string text = "Contents";
  for (int level = 0; level <= 5; ++level) {
    text += "\n";
    for (int k = 0; k < 2 * level; ++k) text += "\u3000";
    text += level % 2 ? "\u2022 " : "2. ";
    text += "Introduction to the nested sections of a chapter, "
            "with Extraordinarily-long-hyphenated-words-that-need-wrapping and more words after them";
  }
  ReaderPageSlice slice;
  slice.text = text;
  slice.range = {0, static_cast<std::int64_t>(foundation::utf16Length(text))};
  slice.startsAtParagraphBoundary = true;
  const auto look = ReaderPagination::pageLook(slice, style, page);
  ShownTextView shown(static_cast<int>(page.width), static_cast<int>(page.height));
  ASSERT_NO_FATAL_FAILURE(shown.show(look, look.text().size()));
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(shown.view.gobj());
  GtkTextIter at;
  gtk_text_buffer_get_start_iter(buffer, &at);
  int checked = 0;
  do {
    const gunichar c = gtk_text_iter_get_char(&at);
    if (c == 0 || g_unichar_isspace(c)) continue;
    GdkRectangle location;
    gtk_text_view_get_iter_location(shown.view.gobj(), &at, &location);
    EXPECT_LE(location.x + location.width, page.width) << "character " << gtk_text_iter_get_offset(&at);
    ++checked;
  } while (gtk_text_iter_forward_char(&at));
  EXPECT_GT(checked, 300);
  EXPECT_LE(shown.view.get_width(), page.width);
}

// A table's rows, cells between tabs: in columns when the table fits the
// page, and no word ("N/A") broken in two, whether it fits or not.
TEST(PageAgreement, TablesLineUpInColumnsAndKeepTheirWordsWhole) {
  const ReaderTextStyle style{{"DejaVu Sans", 17}, {0, 0, 0, 1}, 0, 4, false};
  const auto show = [&](ShownTextView& shown, const std::string& text, ReaderSize page) {
    ReaderPageSlice slice;
    slice.text = text;
    slice.range = {0, static_cast<std::int64_t>(foundation::utf16Length(text))};
    slice.startsAtParagraphBoundary = true;
    const auto pages = ReaderPagination::paginate(text, 0, style, {}, page);
    EXPECT_EQ(pages.size(), 1u);
    const auto look = ReaderPagination::pageLook(slice, style, page);
    shown.show(look, look.text().size());
  };
  const auto location = [](ShownTextView& shown, int characterOffset) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(shown.view.gobj()), &at, characterOffset);
    GdkRectangle box;
    gtk_text_view_get_iter_location(shown.view.gobj(), &at, &box);
    return box;
  };
  const auto offsetOf = [](const std::string& text, const std::string& word) {
    return static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + text.find(word)));
  };

  const std::string table = "Before the table.\n"
                            "Name\tCode\tNote\n"
                            "Alpha\tN/A\tfirst\n"
                            "Beta-longer-name\t12\tsecond of the rows\n"
                            "Gamma\t7\tthird\n"
                            "After the table.";
  {
    const ReaderSize page{420, 400};
    ShownTextView shown(static_cast<int>(page.width), static_cast<int>(page.height));
    ASSERT_NO_FATAL_FAILURE(show(shown, table, page));
    for (const auto& column :
         std::vector<std::vector<std::string>>{{"Code", "N/A", "12", "7"}, {"Note", "first", "second", "third"}}) {
      const int x = location(shown, offsetOf(table, column[0])).x;
      EXPECT_GT(x, location(shown, offsetOf(table, "Beta-longer-name")).x + 100);
      for (const auto& cell : column) EXPECT_EQ(location(shown, offsetOf(table, cell)).x, x) << cell;
    }
    // Each row on its own line.
    EXPECT_EQ(location(shown, offsetOf(table, "Alpha")).y, location(shown, offsetOf(table, "first")).y);
    EXPECT_LT(location(shown, offsetOf(table, "Alpha")).y, location(shown, offsetOf(table, "Beta")).y);
  }
  {
    // Too wide for columns: rows of "cell — cell" wrap between words, never inside one.
    const ReaderSize page{170, 600};
    ShownTextView shown(static_cast<int>(page.width), static_cast<int>(page.height));
    ASSERT_NO_FATAL_FAILURE(show(shown, table, page));
    for (const std::string word : {"N/A", "Beta-longer-name", "second", "Before"}) {
      const int first = offsetOf(table, word);
      const int last = first + static_cast<int>(g_utf8_strlen(word.c_str(), -1)) - 1;
      EXPECT_EQ(location(shown, first).y, location(shown, last).y) << word;
      EXPECT_LE(location(shown, last).x + location(shown, last).width, page.width) << word;
    }
    GtkTextIter tab;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(shown.view.gobj()), &tab, offsetOf(table, "\tN/A"));
    EXPECT_NE(gtk_text_iter_get_paintable(&tab), nullptr) << "a dash between the cells";

    // Over two pages the rows keep the table's look: rows of text on the second page too.
    const auto pages = ReaderPagination::paginate(table, 0, style, {}, ReaderSize{170, 130});
    ASSERT_GE(pages.size(), 2u);
    const auto& last = pages.back();
    ASSERT_FALSE(last.tableRows.empty());
    const auto lastLook = ReaderPagination::pageLook(last, style, ReaderSize{170, 130});
    for (const auto& paragraph : lastLook.paragraphs()) {
      if (paragraph.tableRow) {
        EXPECT_TRUE(paragraph.tabStops.empty());
      }
    }
    EXPECT_GT(location(shown, offsetOf(table, "N/A")).x, location(shown, offsetOf(table, "Alpha") + 4).x + 20);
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
