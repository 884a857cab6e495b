#pragma once
// Scrubs through the book's chapters in whole steps. While the thumb is held a
// bubble above the slider names the chapter under it; only the release hands
// the chosen chapter over. Fewer than two chapters: a plain inactive track.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderTextStyle.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderChapterSlider : public Gtk::Box {
public:
  static constexpr int height = 28;
  static constexpr int bubbleLift = 46;

  explicit ReaderChapterSlider(std::function<void(std::int64_t)> select);
  ~ReaderChapterSlider() override;

  void update(const std::vector<ReaderNavigationChapter>& chapters, std::int64_t activeIndex, ReaderColor track,
              ReaderColor inactiveTrack, std::function<void(std::int64_t)> select);

  // The edit a held thumb makes: begin, move to a value, end (selects).
  void beginEdit();
  void endEdit();
  bool isDragging() const { return dragging; }
  double sliderValue() const { return scale.get_value(); }
  void setSliderValue(double value) { scale.set_value(value); }
  std::int64_t selectedIndex() const;

private:
  void refreshBubble();
  void placeBubble();
  void syncThumb();
  void applyTexts();

  std::vector<ReaderNavigationChapter> chapterList;
  std::int64_t active = 0;
  std::function<void(std::int64_t)> selectAction;
  bool dragging = false;
  bool settingValue = false;
  Gtk::Overlay stack;
  Gtk::DrawingArea capsule;
  ReaderColor inactiveColor;
  Gtk::Scale scale;
  Gtk::Popover bubble;
  Gtk::Box bubbleBox{Gtk::Orientation::VERTICAL, 1};
  Gtk::Label bubbleCounter;
  Gtk::Label bubbleTitle;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
