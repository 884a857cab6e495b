// Paginates a 4,000-character chunk at the reader's default settings, against
// one PangoLayout of the same text at the page width in the same run, then
// again after a font-size change, and as a chunk inside a chapter (its start
// on the page before, its last page filled from the next chunk). Run under a display (xvfb-run); pin to two
// cores with taskset to compare with the target (under 30 ms, repaginating
// under 100 ms).
#include <gtk/gtk.h>
#include <pango/pango.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "LayoutTestTexts.h"
#include "reader/layout/ReaderPagination.h"

namespace {

using Clock = std::chrono::steady_clock;

double bestMilliseconds(const std::function<void()>& work, int runs = 15) {
  double best = 1e12;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

std::string fourThousandCharacters(const std::string& source) {
  std::string text;
  gsize characters = 0;
  const char* p = source.c_str();
  while (characters < 4000) {
    if (!*p) p = source.c_str();
    const char* next = g_utf8_next_char(p);
    text.append(p, next);
    p = next;
    ++characters;
  }
  return text;
}

void report(const char* name, const std::string& text) {
  // Defaults: 25 pt × 7/6, line height 1.87, letter spacing 1.6, margins 16 on a 1000 × 800 window.
  const double fontSize = 25.0 * 7 / 6;
  const reader::ReaderTextStyle style{{"Sans", fontSize}, {0, 0, 0, 1}, 1.6, fontSize * 0.87, false};
  const reader::ReaderSize page{968, 740};
  std::size_t pages = 0;
  const double paginate =
      bestMilliseconds([&] { pages = reader::ReaderPagination::paginate(text, 0, style, {}, page).size(); });
  const double oneLayout = bestMilliseconds([&] {
    const reader::ReaderPageLook look(text, style, true, false);
    auto context = reader::ReaderPageLook::textViewContext();
    PangoLayout* layout = pango_layout_new(context.get());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_width(layout, static_cast<int>(page.width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoRectangle extents;
    pango_layout_get_extents(layout, nullptr, &extents);
    g_object_unref(layout);
  });
  auto larger = style;
  larger.font.pixelSize = fontSize + 4;
  const double repaginate = bestMilliseconds([&] { reader::ReaderPagination::paginate(text, 0, larger, {}, page); });
  // A chunk of a chapter: it starts where the previous one's last page stopped and fills its own last page from the
  // next.
  const reader::ReaderChunkSeam seam{.carriedIn = 150, .following = text, .followingImages = nullptr};
  const double flowing = bestMilliseconds([&] { reader::ReaderPagination::paginate(text, 1, style, {}, page, seam); });
  std::printf("%-8s %zu pages  paginate %.2f ms  one PangoLayout %.2f ms  ratio %.1f  after font-size change %.2f ms"
              "  between two chunks %.2f ms\n",
              name, pages, paginate, oneLayout, paginate / std::max(oneLayout, 1e-6), repaginate, flowing);
}

} // namespace

int main() {
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  report("Chinese", fourThousandCharacters(layouttest::chineseChunk()));
  report("English", fourThousandCharacters(layouttest::englishChunk()));
  report("mixed", fourThousandCharacters(layouttest::mixedChunk()));
  return 0;
}
