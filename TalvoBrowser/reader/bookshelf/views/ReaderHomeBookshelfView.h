#pragma once
// The bookshelf page of a window: a heading with a round back button, and a
// lazy grid with one card per library book in the store's order, closed by a
// tile that adds a book. It keeps no state: it follows the store's list.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "reader/bookshelf/views/ReaderBookshelfGrid.h"
#include "runtime/ScopedConnection.h"

struct ReaderHomeBookshelfInputs {
  std::function<void()> onBack;
  std::function<void()> importBook;
  std::function<void(const ReaderBook&)> openBook;
};

class ReaderHomeBookshelfView : public Gtk::Box {
public:
  static constexpr const char* identifier = "reader.homeBookshelf";
  static constexpr const char* backIdentifier = "reader.homeBookshelf.back";

  ReaderHomeBookshelfView(ReaderLibraryStore& library, ReaderHomeBookshelfInputs inputs);
  ~ReaderHomeBookshelfView() override;

  ReaderBookshelfGrid& grid() { return grid_; }
  Gtk::Button& backButton() { return back; }

private:
  class Column;
  void applyTexts();
  void booksChanged();

  ReaderLibraryStore& library;
  ReaderHomeBookshelfInputs inputs;
  Gtk::ScrolledWindow scroller_;
  Gtk::Overlay heading;
  Gtk::Label title;
  Gtk::Button back;
  ReaderBookshelfGrid grid_;
  std::unique_ptr<Column> column;
  runtime::ConnectionSet connections;
};
