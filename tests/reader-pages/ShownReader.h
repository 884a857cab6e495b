#pragma once
// A reader screen as a person meets it: a book in memory opens in a real
// TextReaderView in a shown window, with its own settings store.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <utility>

#include "reader/textreader/TextReaderView.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace readertest {

using namespace reader;

inline ReaderDocument book(int chunks = 4, int chunksPerChapter = 1) {
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Pages";
  for (int c = 0; c < chunks; ++c) {
    std::string text = "Chapter " + std::to_string(c + 1) + "\n";
    for (int p = 0; p < 30; ++p)
      text += "Paragraph " + std::to_string(p) + " of part " + std::to_string(c + 1) +
              " runs on for a while, so that every page of the book is full of words to read.\n";
    document.chunks.push_back(text);
    if (c % chunksPerChapter == 0) document.chapters.push_back({"Chapter " + std::to_string(c + 1), c});
  }
  return document;
}

struct ShownReader {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  runtime::UserDefaults defaults{files.path() / "defaults.json"};
  Gtk::Window window;
  std::unique_ptr<TextReaderView> view;

  explicit ShownReader(int width = 1000, int height = 760, bool guideSeen = true, ReaderDocument document = book()) {
    defaults.setBool(TextReaderSettingKeys::operationGuideSeen, guideSeen);
    TextReaderInputs inputs;
    inputs.source = TextReaderSource::inMemory(std::move(document));
    view = std::make_unique<TextReaderView>(inputs, defaults);
    window.set_decorated(false);
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
  }
  ~ShownReader() {
    window.unset_child();
    view.reset();
    window.destroy();
  }

  TextReaderModel& model() { return view->model(); }
  void waitForPages() {
    TALVO_WAIT_UNTIL(model().pagination().paginationReady() && !view->pageArea().currentCells().empty() &&
                     view->pageArea().currentCells().front()->get_width() > 0);
  }
  // A click as the cell's event controller hands it on; taps count after the double-click time.
  void click(std::size_t cell, double x, double y) {
    auto cells = view->pageArea().currentCells();
    ASSERT_LT(cell, cells.size());
    cells[cell]->pointerPressed(x, y, GdkModifierType(0));
    cells[cell]->pointerReleased(x, y);
    TALVO_WAIT_UNTIL(!cells[cell]->tapRecognizer().hasPendingTap());
    testsupport::runQueuedWork();
  }
  bool pressKey(guint key) { return pressKeyOn(*view, key); }
  // The chunk and page index as one position in reading order.
  std::pair<std::int64_t, std::int64_t> position() {
    return {model().pagination().currentChunkIndex(), model().pagination().currentPageIndex()};
  }
  std::string shownText() {
    std::string text;
    for (auto* v : view->pageArea().pageViews()) text += v->get_buffer()->get_text().raw();
    return text;
  }
  // Whether the UTF-16 offset of the current chunk lies on a shown page.
  bool showsOffset(std::int64_t offset) {
    for (const auto& page : model().pagination().currentSpreadPages())
      if (page.chunkIndex == model().pagination().currentChunkIndex() && page.range.contains(offset)) return true;
    return false;
  }
};

} // namespace readertest
