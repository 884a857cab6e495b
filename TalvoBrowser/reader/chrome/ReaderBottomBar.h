#pragma once
// The two rows at the bottom of the reader's controls: previous chapter, the
// chapter slider and next chapter above the tools (catalog, night mode,
// bookshelf, page settings, windows). Every effect goes out through the
// chrome's inputs.
#include <gtkmm.h>

#include "app/icons/TalvoIconAsset.h"
#include "reader/chrome/ReaderChapterSlider.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

namespace reader {

// One labelled tool: an icon (or a window count) over a small title.
class ReaderToolItem : public Gtk::Button {
public:
  ReaderToolItem(const char* name, const char* titleKey, std::optional<TalvoIconAsset> icon);
  void setCount(std::int64_t count);
  void setLook(ReaderColor color, bool selected);
  void applyTexts();

private:
  const char* key;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 3};
  Gtk::Label count;
  Gtk::Label title;
};

class ReaderBottomBar : public Gtk::Box {
public:
  static constexpr int chapterRowHeight = 28;
  static constexpr int toolRowHeight = 56;

  ReaderBottomBar();
  ~ReaderBottomBar() override;
  void update(const TalvoReaderChromeInputs& inputs);

  // The colours of the bars' labels and icons.
  static ReaderColor primaryColor(ReaderTheme theme);

  ReaderChapterSlider& chapterSlider() { return slider; }
  ReaderToolItem& catalogItem() { return catalog; }
  ReaderToolItem& nightModeItem() { return nightMode; }
  ReaderToolItem& bookshelfItem() { return bookshelf; }
  ReaderToolItem& pageSettingsItem() { return pageSettings; }
  ReaderToolItem& windowsItem() { return windows; }

private:
  void applyTexts();
  void selectChapter(std::int64_t index);

  TalvoReaderChromeInputs current;
  Gtk::Box chapterRow{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Button previousChapter;
  ReaderChapterSlider slider;
  Gtk::Button nextChapter;
  Gtk::Box toolRow{Gtk::Orientation::HORIZONTAL};
  ReaderToolItem catalog{"reader.catalog.open", "reader.catalog", TalvoIconAsset::menu};
  ReaderToolItem nightMode{"reader.nightMode", "reader.nightMode", TalvoIconAsset::nightMode};
  ReaderToolItem bookshelf{"reader.bookshelf", "reader.bookshelf", TalvoIconAsset::bookshelf};
  ReaderToolItem pageSettings{"reader.pageSettings", "reader.pageSettings", TalvoIconAsset::settings};
  ReaderToolItem windows{"reader.windows", "reader.windows", std::nullopt};
  std::optional<ReaderTheme> styledTheme;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
