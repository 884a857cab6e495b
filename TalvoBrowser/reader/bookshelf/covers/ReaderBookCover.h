#pragma once
// A book's generated cover: a rounded card with a three-colour gradient, a
// soft glow, a shaded spine, the display title in heavy type (shrinking to
// its minimum scale, then cut at the end) and the style's emblem in the
// bottom-trailing corner. The style follows the index, never the title. The
// card fills whatever it is given; callers fix its frame or aspect.
#include <gtkmm.h>

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/UUID.h"
#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"
#include "runtime/ScopedConnection.h"

// The cover index of a book: from its identity, so a book keeps its generated
// cover when others are added or removed.
std::int64_t readerBookCoverIndex(const foundation::UUID& bookID);

// How the title was set, for probes and tests.
struct ReaderBookCoverTitleFit {
  double fontSize = 0; // after shrinking
  int lines = 0;
  bool cut = false; // did not fit even at the minimum scale
};

struct ReaderBookCoverDrawing {
  std::string title; // as stored; the cover shows its display title
  std::int64_t index = 0;
  bool usesWindowLayout = false;
  // The title's font family; the default sans when empty.
  std::string fontFamily;
};

// Draws the card into (0, 0, width, height) without its shadow (the widget
// lays the shadow outside its bounds). Returns how the title was set.
ReaderBookCoverTitleFit drawReaderBookCover(cairo_t* cr, const ReaderBookCoverDrawing& cover, double width,
                                            double height);

class ReaderBookCover : public Gtk::Widget {
public:
  ReaderBookCover(std::string title, std::int64_t index, bool usesWindowLayout);
  ~ReaderBookCover() override;

  void set(std::string title, std::int64_t index);
  // The book's own cover picture, drawn instead of the generated card once it
  // is decoded; none, a missing file or no picture keeps the generated card.
  void setImageFile(std::optional<std::filesystem::path> file);
  bool showsImage() const { return static_cast<bool>(image); }
  const std::string& title() const { return cover.title; }
  std::int64_t index() const { return cover.index; }
  bool usesWindowLayout() const { return cover.usesWindowLayout; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void takeImage();

  ReaderBookCoverDrawing cover;
  std::optional<std::filesystem::path> imageFile;
  Glib::RefPtr<Gdk::Texture> image;
  runtime::ScopedConnection imageLoaded;
};
