#pragma once
// The pages of the visible spread, each in its frame of the spread geometry,
// or a spinner while the chunk is being cut into pages.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/layout/ReaderTextStyle.h"

namespace reader {

class TextReaderPageArea : public Gtk::Fixed {
public:
  TextReaderPageArea();
  ~TextReaderPageArea() override;

  // Rebuilds only what changed since the last call.
  void show(const std::vector<ReaderPageSlice>& spread, const ReaderSpreadGeometry& geometry,
            const ReaderTextStyle& style, bool ready);

  // The text views of the shown pages, left to right.
  std::vector<Gtk::TextView*> pageViews();
  const std::vector<std::string>& shownPageIDs() const { return shownIDs; }

private:
  struct Slot {
    std::unique_ptr<Gtk::Box> frame;
    std::unique_ptr<Gtk::TextView> text;
  };
  std::vector<Slot> slots;
  std::vector<std::string> shownIDs;
  ReaderTextStyle shownStyle;
  ReaderSpreadGeometry shownGeometry;
  Gtk::Spinner spinner;
};

} // namespace reader
