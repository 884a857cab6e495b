// Tooltips as a person meets them: the pointer rests on a control and its
// tooltip opens. Chinese text has no spaces to wrap at; a short one stays on
// one line and a long one wraps between characters into lines of many
// characters, never one character per line.
#include <gtest/gtest.h>

#include <string>

#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "support/MainLoopWait.h"
#include "virtualcontroller/PointerDriving.h"

namespace {

struct TooltipCase {
  const char* name;
  std::string text;
  int minimumCharsPerLine;
  int minimumLines;
};

// A person's pointer rests on the control and moves a little until the tooltip
// opens: GTK opens one only after motion inside the control.
bool restUntilTooltip(Gtk::Widget& control, Gtk::Label& label) {
  constexpr int nudges = 30;
  constexpr auto patience = std::chrono::seconds(2);
  for (int nudge = 0; nudge < nudges; ++nudge) {
    auto move = pointerdriving::moveTo(control, control.get_width() / 2.0 + nudge % 3, control.get_height() / 2.0);
    if (!move || !pointerdriving::run({*move})) return false;
    if (testsupport::spinUntil([&] { return label.get_mapped() && label.get_width() > 0; }, patience)) return true;
  }
  return false;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int index = 0; index < times; ++index) result += text;
  return result;
}

TEST(Tooltip, ChineseTextIsLaidOutInLinesOfManyCharacters) {
  const std::string swapHint = AppLanguage::localizedIn("zh-Hans", "ai.split.swapHint");
  const TooltipCase cases[] = {
      {"short", AppLanguage::localizedIn("zh-Hans", "common.close"), 2, 1},
      {"long", repeated(swapHint, 8), 10, 2},
  };
  Gtk::Window window;
  window.set_default_size(600, 200);
  Gtk::Box row(Gtk::Orientation::HORIZONTAL, 40);
  window.set_child(row);
  std::vector<std::unique_ptr<Gtk::Button>> buttons;
  for (const auto& c : cases) {
    buttons.push_back(std::make_unique<Gtk::Button>(c.name));
    buttons.back()->set_hexpand(true);
    row.append(*buttons.back());
    palvik::setTooltip(*buttons.back(), c.text);
  }
  window.present();
  TALVO_WAIT_UNTIL(buttons.back()->get_mapped() && buttons.back()->get_width() > 0);

  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.name);
    Gtk::Button& button = *buttons[index];
    EXPECT_EQ(palvik::tooltipText(button).raw(), c.text);
    Gtk::Label* label = palvik::tooltipLabel(button);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(restUntilTooltip(button, *label));
    EXPECT_EQ(label->get_text().raw(), c.text);

    int characterWidth = 0, characterHeight = 0;
    label->create_pango_layout("关")->get_pixel_size(characterWidth, characterHeight);
    ASSERT_GT(characterWidth, 0);
    const int lines = label->get_layout()->get_line_count();
    EXPECT_GE(lines, c.minimumLines);
    EXPECT_GE(label->get_width(), c.minimumCharsPerLine * characterWidth)
        << lines << " lines, " << label->get_width() << " px wide, one character " << characterWidth << " px";
    EXPECT_LT(lines, int(g_utf8_strlen(c.text.c_str(), -1)) / c.minimumCharsPerLine + 2);
  }
}

} // namespace
