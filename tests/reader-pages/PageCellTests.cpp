// One page cell in a shown window: it shows the page as the shared look sets
// it up, draws the highlights in their order (skipping ranges past the text),
// keeps a selection while nothing about the page changes, and its selection
// menu puts "search in book" first and hands the selected text on once.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "reader/layout/ReaderPagination.h"
#include "reader/textreader/pages/ReaderPageCell.h"
#include "support/MainLoopWait.h"

namespace {

using namespace reader;

ReaderTextStyle pageStyle() { return {{"DejaVu Sans", 18}, {0.1, 0.1, 0.1, 1}, 1.6, 8, false}; }

struct ShownCell {
  std::vector<std::string> searched;
  std::vector<std::pair<std::int64_t, ReaderPoint>> taps;
  ReaderPageCellActions actions{
      .searchSelection = [this](const std::string& text) { searched.push_back(text); },
      .tapEnded = [this](std::int64_t slot, ReaderPoint at) { taps.emplace_back(slot, at); },
      .dragChanged = {},
      .dragEnded = {},
  };
  Gtk::Window window;
  ReaderPageCell cell{actions};

  ShownCell() {
    window.set_default_size(420, 500);
    window.set_child(cell);
    window.present();
  }
  ~ShownCell() { window.destroy(); }

  bool hasTag(const char* name, int characterOffset) {
    auto buffer = cell.textView().get_buffer();
    auto tag = buffer->get_tag_table()->lookup(name);
    if (!tag) return false;
    return buffer->get_iter_at_offset(characterOffset).has_tag(tag);
  }
  void select(int from, int to) {
    auto buffer = cell.textView().get_buffer();
    buffer->select_range(buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(to));
  }
};

ReaderPageSlice page(std::string text) {
  ReaderPageSlice slice;
  slice.chunkIndex = 2;
  slice.range = {100, static_cast<std::int64_t>(text.size())};
  slice.text = std::move(text);
  return slice;
}

TEST(PageCell, ShowsThePageAsTheSharedLookAndSizesItToThePage) {
  ShownCell shown;
  // Emoji and a character outside the basic plane count two UTF-16 units each.
  const auto slice = page("Page text 😀 and 𠀀 here.\nA second paragraph follows.");
  shown.cell.show(slice, pageStyle(), {400, 480});
  TALVO_WAIT_UNTIL(shown.cell.get_width() == 400);
  EXPECT_EQ(shown.cell.get_height(), 480);
  EXPECT_EQ(shown.cell.textView().get_buffer()->get_text().raw(), slice.text);
  EXPECT_FALSE(shown.cell.textView().get_editable());

  // UTF-16 ranges after the emoji (two units, one character) land on the right characters.
  ReaderPageHighlights highlights;
  highlights.matches = {{0, 4}, {13, 3}, {90, 4}}; // "Page", "and", one past the end of the text
  highlights.speech = Utf16Range{5, 4};            // "text"
  highlights.activeMatch = Utf16Range{13, 3};
  highlights.speechColor = {0.9, 0.8, 0.7, 1};
  shown.cell.setHighlights(highlights);
  EXPECT_TRUE(shown.hasTag("talvo-find-match", 0));
  EXPECT_FALSE(shown.hasTag("talvo-find-match", 4));
  EXPECT_TRUE(shown.hasTag("talvo-speech", 5));
  EXPECT_TRUE(shown.hasTag("talvo-active-match", 12));
  EXPECT_TRUE(shown.hasTag("talvo-find-match", 12));
  EXPECT_FALSE(shown.hasTag("talvo-active-match", 11));
  EXPECT_FALSE(shown.hasTag("talvo-active-match", 15));
  // The active match draws over the others: its tag ranks highest.
  auto table = shown.cell.textView().get_buffer()->get_tag_table();
  EXPECT_GT(table->lookup("talvo-active-match")->get_priority(), table->lookup("talvo-find-match")->get_priority());
  EXPECT_GT(table->lookup("talvo-active-match")->get_priority(), table->lookup("talvo-speech")->get_priority());

  // Cleared highlights leave no trace.
  shown.cell.setHighlights({});
  EXPECT_FALSE(shown.hasTag("talvo-find-match", 0));
  EXPECT_FALSE(shown.hasTag("talvo-active-match", 15));
}

TEST(PageCell, TheSelectionMenuSearchesTheSelectedTextFirst) {
  ShownCell shown;
  const auto slice = page("Harbour lights in the evening fog.");
  shown.cell.show(slice, pageStyle(), {400, 300});
  TALVO_WAIT_UNTIL(shown.cell.get_width() == 400);
  EXPECT_FALSE(shown.cell.openSelectionMenu(10, 10)) << "no selection: the text view's own menu";

  shown.select(8, 14);
  // The same page shown again keeps its selection.
  shown.cell.show(slice, pageStyle(), {400, 300});
  ASSERT_EQ(shown.cell.selectedText(), "lights");
  ASSERT_TRUE(shown.cell.openSelectionMenu(30, 10));
  auto* menu = shown.cell.selectionMenuForTesting();
  ASSERT_NE(menu, nullptr);
  auto model = menu->get_menu_model();
  ASSERT_GE(model->get_n_items(), 2);
  const auto action = model->get_item_attribute(0, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get(), "page.search-selection");

  gtk_widget_activate_action(GTK_WIDGET(shown.cell.textView().gobj()), "page.search-selection", nullptr);
  ASSERT_EQ(shown.searched.size(), 1u);
  EXPECT_EQ(shown.searched[0], "lights");
  EXPECT_FALSE(shown.cell.selectedText().has_value()) << "the selection goes";
  EXPECT_TRUE(shown.taps.empty());
}

TEST(PageCell, ClicksBecomeTapsOnlyWhenTheGuardLetsThemThrough) {
  ShownCell shown;
  shown.cell.setSlot(1);
  shown.cell.show(page("Some words to click on and to select."), pageStyle(), {400, 300});
  TALVO_WAIT_UNTIL(shown.cell.get_width() == 400);
  shown.cell.pointerPressed(40, 10, GDK_CONTROL_MASK);
  shown.cell.pointerReleased(40, 10);
  shown.cell.pointerPressed(40, 10, GdkModifierType(0));
  shown.cell.pointerReleased(40, 10);
  TALVO_WAIT_UNTIL(!shown.taps.empty());
  testsupport::spinFor(std::chrono::milliseconds(600));
  ASSERT_EQ(shown.taps.size(), 1u);
  EXPECT_EQ(shown.taps[0].first, 1);
  EXPECT_EQ(shown.taps[0].second, (ReaderPoint{40, 10}));

  // Text holding a selection: the click only clears it.
  shown.select(0, 4);
  shown.cell.pointerPressed(40, 10, GdkModifierType(0));
  shown.cell.pointerReleased(40, 10);
  testsupport::spinFor(std::chrono::milliseconds(700));
  EXPECT_EQ(shown.taps.size(), 1u);
}

} // namespace
