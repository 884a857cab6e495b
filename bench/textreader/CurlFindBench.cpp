// A ten-letter query typed into the find bar of a reader in curl mode: each
// keystroke gives the curl pages (previous, current and next) a new identity,
// so the three are drawn again; from the keystroke to the next painted frame
// (target within 16 ms a keystroke), against three prebuilt text views taking
// new text in the same run. Run under xvfb-run, pinned to two cores with taskset.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "benchsupport/FrameTiming.h"
#include "reader/textreader/TextReaderView.h"

namespace {

using namespace benchsupport;
namespace fs = std::filesystem;
using Keys = reader::TextReaderSettingKeys;

constexpr const char* query = "paragraphs";
constexpr int rounds = 5;

reader::ReaderDocument book() {
  reader::ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Bench";
  for (int c = 0; c < 3; ++c) {
    std::string text;
    for (int p = 0; text.size() < 10000; ++p)
      text += "Paragraph " + std::to_string(p) + " carries the story a little further, until the page is full.\n";
    document.chunks.push_back(text);
  }
  return document;
}

} // namespace

int main() {
  gtk_init();
  Gtk::init_gtkmm_internals();
  Glib::init();
  const fs::path folder = fs::temp_directory_path() / ("talvo-curl-find-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  runtime::UserDefaults defaults(folder / "defaults.json");
  defaults.setBool(Keys::operationGuideSeen, true);
  defaults.setInteger(Keys::pageTurnMode, reader::toRaw(reader::ReaderPageTurnMode::curl));

  reader::TextReaderInputs inputs;
  inputs.source = reader::TextReaderSource::inMemory(book());
  auto* view = new reader::TextReaderView(inputs, defaults);
  auto* window = new Gtk::Window();
  window->set_default_size(700, 800);
  window->set_child(*view);
  window->present();
  auto& model = view->model();
  auto& curl = view->surfaces().pageCurl();
  spinUntil([&] { return model.pagination().paginationReady() && curl.get_mapped() && curl.get_width() > 0; });
  // A page with neighbours on both sides.
  model.pageTurning().turnPage(true, false);
  model.find().openFind();
  spinUntil([&] { return model.pagination().paginationReady() && curl.keptPageIDs().size() == 3; });

  std::vector<double> keystrokes;
  std::size_t redrawn = 0;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t letters = 1; letters <= std::string_view(query).size(); ++letters) {
      const auto before = curl.keptPageIDs();
      keystrokes.push_back(
          toNextFrame(*view, [&] { model.find().setFindQuery(std::string(query, letters) + (round % 2 ? " " : "")); }));
      for (const auto& id : curl.keptPageIDs())
        if (std::find(before.begin(), before.end(), id) == before.end()) ++redrawn;
    }
    model.find().setFindQuery("");
  }
  const double keystroke = median(keystrokes);
  const double worst = *std::max_element(keystrokes.begin(), keystrokes.end());

  // The peer: three prebuilt text views taking new text.
  auto* peerWindow = new Gtk::Window();
  peerWindow->set_default_size(700, 800);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  std::vector<Gtk::TextView*> texts;
  const auto pageText = model.pagination().currentSpreadPages().front().text;
  for (int i = 0; i < 3; ++i) {
    auto* text = Gtk::make_managed<Gtk::TextView>();
    text->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    text->set_hexpand(true);
    box->append(*text);
    texts.push_back(text);
  }
  peerWindow->set_child(*box);
  peerWindow->present();
  spinUntil([&] { return box->get_mapped(); });
  std::vector<double> peers;
  for (std::size_t round = 0; round < keystrokes.size(); ++round)
    peers.push_back(toNextFrame(*box, [&] {
      for (auto* text : texts) text->get_buffer()->set_text(pageText + std::to_string(round));
    }));
  const double peer = median(peers);

  std::printf("curl pages drawn again per keystroke: %.2f (three expected)\n",
              static_cast<double>(redrawn) / static_cast<double>(keystrokes.size()));
  std::printf("keystroke to the next frame in curl mode: median %.2f ms, worst %.2f ms (target <= 16 ms)\n", keystroke,
              worst);
  std::printf("three text views taking new text: %.2f ms\n", peer);
  std::printf("ratio: %.2f\n", keystroke / peer);

  peerWindow->destroy();
  window->destroy();
  fs::remove_all(folder);
  return 0;
}
