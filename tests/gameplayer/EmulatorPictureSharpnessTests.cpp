// The game picture as the window draws it: a console frame of alternating
// red and white pixels, fitted into areas of whole and fractional scales and
// rendered through the window's own renderer. Every drawn pixel inside the
// picture is one of the frame's two colours (never a blend), and the columns
// of one console pixel stay one colour: the blocks stay sharp.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "gameplayer/EmulatorPictureView.h"
#include "gameplayer/EmulatorPlayerRules.h"
#include "support/DrawnPixels.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

#include <cmath>
#include <memory>
#include <vector>

namespace gameplayer {
namespace {

constexpr int kFrameWidth = 24;
constexpr int kFrameHeight = 16;

struct Colour {
  std::uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};
constexpr Colour red{255, 0, 0};
constexpr Colour white{255, 255, 255};

emulator::EmulatorPicture checkerboard() {
  emulator::EmulatorBytes made(std::size_t(kFrameWidth) * kFrameHeight * 4);
  auto* bytes = &made;
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      const Colour colour = (x + y) % 2 ? red : white;
      auto* pixel = bytes->data() + (std::size_t(y) * kFrameWidth + x) * 4;
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
      pixel[3] = 0xFF;
    }
  return {std::make_shared<const emulator::EmulatorPixels>(std::move(made)), kFrameWidth, kFrameHeight};
}

Colour colourAt(const testsupport::DrawnPixels& shot, int x, int y) {
  const auto [r, g, b] = shot.rgb(x, y);
  return {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
}

TEST(EmulatorPictureSharpnessTest, EveryConsolePixelStaysOneSharpBlockAtWholeAndFractionalScales) {
  struct Area {
    int width, height;
  };
  // 10x, about 7.3x and about 3.1x the frame.
  for (const Area area : {Area{240, 160}, Area{300, 117}, Area{77, 90}}) {
    SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
    auto view = std::make_unique<EmulatorPictureView>();
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(area.width, area.height);
    window.set_child(*view);
    view->setPicture(checkerboard(), std::nullopt);
    window.present();
    TALVO_WAIT_UNTIL(view->get_width() == area.width && view->get_height() == area.height);
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*view));
    const auto shot = testsupport::drawn(*view);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, area.width);

    const auto fitted = fittedPictureRect(area.width, area.height, double(kFrameWidth) / kFrameHeight);
    const double scale = fitted.width / kFrameWidth;
    // Inside the picture, away from its edge against the black: only the frame's two colours.
    int blends = 0;
    const int left = int(std::ceil(fitted.x)) + 1, right = int(std::floor(fitted.x + fitted.width)) - 1;
    const int top = int(std::ceil(fitted.y)) + 1, bottom = int(std::floor(fitted.y + fitted.height)) - 1;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const auto colour = colourAt(*shot, x, y);
        if (colour != red && colour != white) ++blends;
      }
    EXPECT_EQ(blends, 0);
    // Each console pixel's middle shows the colour the frame gave it.
    for (int row = 0; row < kFrameHeight; ++row)
      for (int column = 0; column < kFrameWidth; ++column) {
        const int x = int(fitted.x + (column + 0.5) * scale);
        const int y = int(fitted.y + (row + 0.5) * scale);
        EXPECT_EQ(colourAt(*shot, x, y), (column + row) % 2 ? red : white) << column << "," << row;
      }
    window.unset_child();
  }
}

} // namespace
} // namespace gameplayer
