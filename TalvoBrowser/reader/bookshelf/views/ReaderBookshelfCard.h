#pragma once
// One cell of the bookshelf grid: a book card (cover and title, with the book
// actions) or the add tile (a face with a plus and the "home.add" caption).
// Cards are recycled: bind() points one at another book and position.
#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "reader/bookshelf/actions/ReaderBookMenu.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

class ReaderBookshelfCard : public Gtk::Button {
public:
  static constexpr const char* identifierPrefix = "reader.homeBookshelf.book.";

  ReaderBookshelfCard(ReaderLibraryStore& library, std::function<void(const ReaderBook&)> open);
  ~ReaderBookshelfCard() override;

  void bind(const ReaderBook& book, std::size_t position);
  void setCoverSize(double width, double height);
  void applyTexts();

  const ReaderBook& book() const { return actions_.book(); }
  std::size_t position() const { return position_; }
  ReaderBookMenu& actions() { return actions_; }
  ReaderBookCover& cover() { return cover_; }
  Gtk::Label& titleLabelForTesting() { return title_; }

private:
  ReaderLibraryStore& library_;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  ReaderBookCover cover_;
  Gtk::Label title_;
  ReaderBookMenu actions_;
  std::size_t position_ = 0;
};

// The plus face of an add tile: a rounded card with a spine strip, an
// outline and a shadow, in the colours of the scheme.
class ReaderBookshelfAddFace : public Gtk::Widget {
public:
  ReaderBookshelfAddFace();
  ~ReaderBookshelfAddFace() override;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  std::unique_ptr<TalvoIcon> plus;
  Glib::RefPtr<Gtk::CssProvider> plusColour = Gtk::CssProvider::create();
  runtime::ScopedConnection schemeChanged;
};

class ReaderBookshelfAddTile : public Gtk::Button {
public:
  static constexpr const char* identifier = "reader.homeBookshelf.add";

  explicit ReaderBookshelfAddTile(std::function<void()> importBook);
  void setFaceSize(double width, double height);
  void applyTexts();

private:
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  ReaderBookshelfAddFace face;
  Gtk::Label caption;
};
