// Two costs of reading: repaginating a 10,000-character chunk after a font
// size change (target under 50 ms on two cores), against laying the same
// text out once in one plain PangoLayout; and a page turn inside a cached
// chunk, from the key to the next painted frame of a shown reader screen
// (target within 16 ms), against a GtkStack switching two prebuilt text
// views. Both peers run in the same process. Run under xvfb-run, pinned to
// two cores with taskset.
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <pango/pango.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "benchsupport/FrameTiming.h"
#include "reader/layout/ReaderPageLook.h"
#include "reader/textreader/TextReaderView.h"

namespace {

using namespace benchsupport;
namespace fs = std::filesystem;
using Keys = reader::TextReaderSettingKeys;

constexpr int rounds = 30;

std::string tenThousandCharacters() {
  std::string text;
  for (int paragraph = 0; text.size() < 10000; ++paragraph)
    text += "Paragraph " + std::to_string(paragraph) +
            " carries the story a little further, sentence after sentence, until the page is full.\n";
  text.resize(10000);
  return text;
}

reader::ReaderDocument bookOf(const std::string& chunk, int chunks) {
  reader::ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Bench";
  for (int i = 0; i < chunks; ++i) document.chunks.push_back(chunk);
  return document;
}

double plainLayout(const std::string& text, const reader::ReaderTextStyle& style, double width) {
  auto context = reader::ReaderPageLook::textViewContext();
  const auto start = Clock::now();
  PangoLayout* layout = pango_layout_new(context.get());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.font.family.c_str());
  pango_font_description_set_absolute_size(font, style.font.pixelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  const double elapsed = milliseconds(Clock::now() - start);
  pango_font_description_free(font);
  g_object_unref(layout);
  return elapsed;
}

} // namespace

int main() {
  gtk_init();
  Gtk::init_gtkmm_internals();
  Glib::init();
  const fs::path folder = fs::temp_directory_path() / ("talvo-page-turn-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  runtime::UserDefaults defaults(folder / "defaults.json");
  defaults.setBool(Keys::operationGuideSeen, true);
  const auto chunk = tenThousandCharacters();

  reader::TextReaderInputs inputs;
  inputs.source = reader::TextReaderSource::inMemory(bookOf(chunk, 3));
  auto* view = new reader::TextReaderView(inputs, defaults);
  auto* window = new Gtk::Window();
  window->set_default_size(1000, 800);
  window->set_child(*view);
  window->present();
  auto& model = view->model();
  spinUntil([&] { return model.pagination().paginationReady() && !view->pageArea().currentCells().empty(); });

  // Repagination after a font size change, alternating two sizes.
  std::vector<double> repaginations;
  std::vector<double> plain;
  for (int round = 0; round < rounds; ++round) {
    defaults.setDouble(Keys::fontSize.key, round % 2 ? 25 : 27);
    const auto start = Clock::now();
    model.pagination().repaginateCurrentChunk();
    repaginations.push_back(milliseconds(Clock::now() - start));
    plain.push_back(plainLayout(chunk, model.pagination().spreadLayout().textStyle(),
                                model.pagination().screenGeometry().viewport.width));
  }
  const double repaginate = median(repaginations);
  const double layout = median(plain);
  std::printf("repaginate 10,000 characters after a font change: %.2f ms (target < 50 ms)\n", repaginate);
  std::printf("one plain PangoLayout of the same text:             %.2f ms\n", layout);
  std::printf("ratio: %.2f (goal <= 1.5)\n", repaginate / layout);

  // Turns inside the cached chunk, forward and back, to the next frame.
  spinUntil([&] { return model.pagination().paginationReady(); });
  std::vector<double> turns;
  for (int round = 0; round < rounds; ++round)
    turns.push_back(toNextFrame(*view, [&] { model.pageTurning().turnPage(round % 2 == 0, true); }));
  const double turn = median(turns);

  // The peer: a stack switching two prebuilt text views of a page each.
  auto* stackWindow = new Gtk::Window();
  stackWindow->set_default_size(1000, 800);
  auto* stack = Gtk::make_managed<Gtk::Stack>();
  for (int i = 0; i < 2; ++i) {
    auto* text = Gtk::make_managed<Gtk::TextView>();
    text->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    text->get_buffer()->set_text(model.pagination().currentSpreadPages().front().text);
    stack->add(*text, std::to_string(i));
  }
  stackWindow->set_child(*stack);
  stackWindow->present();
  spinUntil([&] { return stack->get_mapped(); });
  std::vector<double> switches;
  for (int round = 0; round < rounds; ++round)
    switches.push_back(toNextFrame(*stack, [&] { stack->set_visible_child(std::to_string(round % 2)); }));
  const double peer = median(switches);
  std::printf("page turn to the next frame: %.2f ms (target <= 16 ms)\n", turn);
  std::printf("GtkStack switching two text views: %.2f ms\n", peer);
  std::printf("ratio: %.2f\n", turn / peer);

  stackWindow->destroy();
  window->destroy();
  fs::remove_all(folder);
  return 0;
}
