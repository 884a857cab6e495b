#pragma once
// The catalog at the reader's leading edge: the book title with a close
// button, the chapters and bookmarks tabs, then the chapter list headed by the
// chapter being read (centred on it whenever shown) or the bookmark cards.
// It keeps nothing: the tab, the position and the bookmark asked about are
// the drawer's.
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/lists/PooledRows.h"
#include "app/style/InterfaceFace.h"
#include "reader/chrome/ReaderCatalogGroups.h"
#include "reader/chrome/ReaderPanelDismissButton.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace reader {

struct ReaderCatalogPanelValues {
  std::string title;
  ReaderTheme theme = ReaderTheme::paper;
  std::vector<ReaderNavigationChapter> chapters;
  std::int64_t currentChunkIndex = 0;
  std::vector<ReaderBookmark> bookmarks;
  ReaderCatalogTab tab = ReaderCatalogTab::catalog;
  double panelWidth = 314;
  bool hasActionBookmark = false;
};

// What the catalog's controls ask of the drawer that holds it.
class ReaderCatalogPanelOwner {
public:
  virtual void goToChunk(std::int64_t chunk) = 0;
  virtual void setTab(ReaderCatalogTab tab) = 0;
  virtual void showActions(const ReaderBookmark& bookmark) = 0;
  virtual void openBookmark(const ReaderBookmark& bookmark) = 0;
  virtual void closeCatalog() = 0;

protected:
  ~ReaderCatalogPanelOwner() = default;
};

// The faces the catalog draws with.
struct ReaderCatalogFaces {
  // The tab titles' face, made smaller when a title would not fit its half of the bar.
  static constexpr app::InterfaceFace tabTitle{24, Pango::Weight::HEAVY};
  static constexpr int smallestTabTitleSize = 13;
  static constexpr app::InterfaceFace title{18, Pango::Weight::HEAVY};
  static constexpr app::InterfaceFace currentReading{13, Pango::Weight::BOLD};
  static constexpr app::InterfaceFace chapter{16, Pango::Weight::MEDIUM};
  static constexpr app::InterfaceFace currentChapter{16, Pango::Weight::HEAVY};
  static constexpr app::InterfaceFace volume{17, Pango::Weight::HEAVY};
  static constexpr app::InterfaceFace noBookmarks{15, Pango::Weight::MEDIUM};
  static constexpr app::InterfaceFace bookmarkDate{17, Pango::Weight::SEMIBOLD};
  static constexpr app::InterfaceFace bookmarkTitle{13, Pango::Weight::BOLD};
  static constexpr app::InterfaceFace bookmarkPreview{15, Pango::Weight::NORMAL};
  static constexpr app::InterfaceFace bookmarkMore{18, Pango::Weight::BOLD};
  static std::vector<app::InterfaceFace> all() {
    return {tabTitle,    title,        currentReading, chapter,         currentChapter, volume,
            noBookmarks, bookmarkDate, bookmarkTitle,  bookmarkPreview, bookmarkMore};
  }
};

// The catalog's colours: night, else one fixed light set.
struct ReaderCatalogColors {
  ReaderColor text, secondaryText, background, accent, divider, currentChapter, bookmarkCard;
  static ReaderCatalogColors forTheme(ReaderTheme theme);
};

class ReaderCatalogPanel : public Gtk::Box {
public:
  static constexpr int chapterRowHeight = 52;
  static constexpr double actionZoneWidth = 84;

  explicit ReaderCatalogPanel(ReaderCatalogPanelOwner& owner);
  ~ReaderCatalogPanel() override;
  void update(ReaderCatalogPanelValues values);

  // Left of this x a click on a card opens the bookmark; from it on, asks for its actions.
  static double bookmarkActionsFrom(double panelWidth) { return std::max(0.0, panelWidth - actionZoneWidth); }
  // Where the list is scrolled to centre a row (clamped to the scroll range).
  static double centredScrollOffset(std::size_t row, double pageSize, double contentHeight);

  void handleBookmarkTap(const ReaderBookmark& bookmark, double x);
  void chooseChapter(std::size_t row);
  // Centres the current chapter (the list is shown and laid out).
  void centreCurrentChapter();

  ReaderPanelDismissButton& closeButton() { return *dismiss; }
  // Per chapter row: a volume, a chapter in one, or a chapter of an ungrouped book.
  const std::vector<ReaderCatalogRowKind>& chapterRowKinds() const { return rowKinds; }
  Gtk::ScrolledWindow& chapterScrollerForTesting() { return chapterScroll; }
  const ReaderCatalogPanelValues& values() const { return shown; }

private:
  void applyTexts();
  void classifyRows();
  std::unique_ptr<Gtk::Widget> makeChapterRow();
  void bindChapterRow(Gtk::Button& row, std::size_t position);
  void rebuildBookmarks();
  void restyle();
  Gtk::Widget* makeBookmarkCard(const ReaderBookmark& bookmark);

  ReaderCatalogPanelValues shown;
  ReaderCatalogPanelOwner& owner;
  std::optional<std::size_t> centredRow;
  // The list's page and length when it was centred.
  double centredPage = 0;
  double centredUpper = 0;
  std::optional<ReaderTheme> styledTheme;
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label title;
  std::unique_ptr<ReaderPanelDismissButton> dismiss;
  Gtk::Box tabBar{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button chaptersTabButton;
  Gtk::Button bookmarksTabButton;
  Gtk::Label chaptersTabTitle;
  Gtk::Label bookmarksTabTitle;
  Gtk::Box chaptersTabUnderline;
  Gtk::Box bookmarksTabUnderline;
  Gtk::Stack content;
  Gtk::Box chapterPage{Gtk::Orientation::VERTICAL};
  Gtk::Label currentReading;
  Gtk::ScrolledWindow chapterScroll;
  std::vector<ReaderCatalogRowKind> rowKinds;
  // Telling volumes from chapters takes about 20 µs a title: a longer list is
  // classified on a worker, its rows plain chapters until the answer comes.
  static constexpr std::size_t chaptersClassifiedAtOnce = 500;
  std::uint64_t classifiedList = 0;
  // Only the rows in view exist: a book of thousands of chapters opens in one frame of a few rows.
  app::PooledRows chapters{{
      .make = [this] { return makeChapterRow(); },
      .bind = [this](Gtk::Widget& row,
                     std::size_t position) { bindChapterRow(static_cast<Gtk::Button&>(row), position); },
      // A row in the pool answers to no chapter's name.
      .release = [](Gtk::Widget& row) { row.set_name(""); },
      .rowHeight = [] { return chapterRowHeight; },
  }};
  Gtk::Label noBookmarks;
  Gtk::ScrolledWindow bookmarkScroll;
  Gtk::Box cards{Gtk::Orientation::VERTICAL, 14};
  std::vector<ReaderBookmark> cardBookmarks;
  double cardsWidth = -1;
  std::optional<ReaderTheme> cardsTheme;
  runtime::SourceHandle centring;
  runtime::ScopedConnection laidOut;
  runtime::ScopedConnection languageChanged;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
