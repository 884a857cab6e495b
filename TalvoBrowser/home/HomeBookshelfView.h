#pragma once
// The home page's bookshelf card: the "home.bookshelf" header with Show all
// (once there is a book), a row of the library's first books (7 from 700 px
// of page width, else 3) closed by an add tile, and the empty text while the
// library holds nothing. Every tile carries the book actions; the card
// follows the store's list.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "home/HomeBookshelfCardInputs.h"
#include "reader/bookshelf/ReaderBookshelfMeasures.h"
#include "reader/bookshelf/actions/ReaderBookMenu.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "runtime/ScopedConnection.h"

// One book of the row.
class ReaderBookTile : public Gtk::Button {
public:
  static constexpr const char* identifierPrefix = "home.bookshelf.book.";

  ReaderBookTile(ReaderLibraryStore& library, const ReaderBook& book, std::size_t coverIndex,
                 const ReaderHomeBookTileMeasures& measures, std::function<void()> open);
  const ReaderBook& book() const { return actions_.book(); }
  ReaderBookMenu& actions() { return actions_; }
  ReaderBookCover& cover() { return cover_; }

private:
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  ReaderBookCover cover_;
  Gtk::Label label;
  ReaderBookMenu actions_;
};

class AddReaderBookTile : public Gtk::Button {
public:
  static constexpr const char* identifier = "home.bookshelf.add";
  AddReaderBookTile(const ReaderHomeBookTileMeasures& measures, std::function<void()> action);

private:
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::CenterBox face;
  Gtk::Label plus;
  Gtk::Label label;
};

class HomeBookshelfView : public Gtk::Box {
public:
  static constexpr const char* identifier = "home.bookshelf";

  HomeBookshelfView(ReaderLibraryStore& library, HomeBookshelfCardInputs inputs);
  ~HomeBookshelfView() override;

  const std::vector<ReaderBookTile*>& tiles() const { return tiles_; }
  AddReaderBookTile* addTile() { return addTile_; }
  bool isWide() const { return builtWide; }
  // Builds the row again from the store, the width and the text size.
  void rebuild();

private:
  class LayoutProbe;
  void placed(int width);
  void applyTexts();
  double availableWidth() const;

  ReaderLibraryStore& library;
  HomeBookshelfCardInputs inputs;
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button showAll;
  Gtk::ScrolledWindow rowScroller;
  Gtk::Box row{Gtk::Orientation::HORIZONTAL};
  Gtk::Label empty;
  std::vector<ReaderBookTile*> tiles_;
  AddReaderBookTile* addTile_ = nullptr;
  // The page's width as the last layout placed the card; what the row is built for.
  double pageWidth = 0;
  bool builtWide = false;
  bool builtForAccessibility = false;
  bool rebuildPending = false;
  std::unique_ptr<LayoutProbe> probe;
  runtime::ConnectionSet connections;
};
