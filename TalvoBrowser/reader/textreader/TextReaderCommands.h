#pragma once
// What the chrome's buttons and the desktop's menu run on one text reader
// screen: chapter steps, resetting the reading settings, the window's reader
// commands (close, find and the book's "book" actions, published while the
// screen shows), the downloads list inside the reader, and closing the screen.
// Main thread.
#include <giomm/simpleactiongroup.h>
#include <sigc++/signal.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "chrome/commands/BookCommand.h"
#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "reader/textreader/TextReaderBookmarks.h"
#include "reader/textreader/TextReaderFind.h"
#include "reader/textreader/TextReaderInputs.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPageTurning.h"
#include "reader/textreader/TextReaderPagination.h"
#include "reader/textreader/TextReaderProgressSaving.h"
#include "reader/textreader/TextReaderReadAloud.h"
#include "runtime/LifetimeToken.h"

namespace reader {

class TextReaderCommands {
public:
  struct Parts {
    const TextReaderInputs& inputs;
    const TextReaderLoading& loading;
    TextReaderPagination& pagination;
    TextReaderOverlays& overlays;
    const TextReaderLiveSettings& settings;
    const TextReaderProgressSaving& saving;
    TextReaderReadAloud& readAloud;
    TextReaderFind& find;
    TextReaderBookmarks& bookmarks;
    TextReaderPageTurning& pageTurning;
  };

  explicit TextReaderCommands(Parts parts);
  ~TextReaderCommands();
  TextReaderCommands(const TextReaderCommands&) = delete;
  TextReaderCommands& operator=(const TextReaderCommands&) = delete;

  // --- Chapters -------------------------------------------------------------------
  // The chapter holding the current chunk (-1 before the first chapter).
  std::int64_t currentChapterIndex() const;
  bool canMoveToPreviousChapter() const;
  bool canMoveToNextChapter() const;
  void goToPreviousChapter() { stepChapter(-1); }
  void goToNextChapter() { stepChapter(1); }
  void stepChapter(std::int64_t step);
  // Default appearance, night mode off, direct turns and cover paging; the
  // font family, paging speed and script stay.
  void resetReadingSettings();

  // --- The book's own commands (the "book" group: the Book menu and its keys) -----------
  // The group, one action per BookCommand, each enabled while the book takes commands.
  Glib::RefPtr<Gio::SimpleActionGroup> bookActions() const { return bookActions_; }
  // The contents drawer on its contents or bookmarks tab.
  void openContents() { openCatalog(ReaderCatalogTab::catalog); }
  void openBookmarks() { openCatalog(ReaderCatalogTab::bookmarks); }
  void openPageSettings();
  // Starts automatic paging from the page in view, or stops it.
  void toggleAutoPaging();
  // Starts reading aloud unless it runs, and shows its panel.
  void openReadAloud();

  // --- Desktop commands -------------------------------------------------------------
  // Publishing runs while the screen shows; withdrawing tells the window the commands went.
  void startPublishing();
  void withdraw();
  DesktopReaderCommandContext desktopCommandContext();
  bool desktopCommandsAvailable() const;
  void publishDesktopCommands();
  // Find is offered while the commands are and a book is shown without read-aloud.
  bool desktopFindAvailable() const;
  // The Find command: opens the find bar, or asks its field for the keys again.
  void desktopFind();
  void dismiss();

  // --- Downloads ----------------------------------------------------------------------
  // The chrome's downloads button: the list inside the reader, else the host's
  // downloads screen; not offered when there is neither.
  bool offersDownloads() const { return inputs.desktopDownloadsContent || inputs.openDownloads; }
  void openDownloads();
  bool isShowingDesktopDownloads() const { return showingDesktopDownloads; }
  void showDesktopDownloads();
  void closeDesktopDownloads();

  // The find bar's field should take the keys (it is already shown).
  sigc::signal<void()> readerFindFocusRequested;
  // The downloads list inside the reader opened or closed.
  sigc::signal<void()> overlaysChanged;

private:
  void installBookCommands();
  // The book's actions follow whether it takes commands and whether it pages by itself.
  void refreshBookCommands();
  bool bookCommandsAvailable() const;
  void openCatalog(ReaderCatalogTab tab);
  std::vector<bool> desktopCommandSignature() const;

  const TextReaderInputs& inputs;
  const TextReaderLoading& loading;
  TextReaderPagination& pagination;
  TextReaderOverlays& overlays;
  const TextReaderLiveSettings& settings;
  const TextReaderProgressSaving& saving;
  TextReaderReadAloud& readAloud;
  TextReaderFind& find;
  TextReaderBookmarks& bookmarks;
  TextReaderPageTurning& pageTurning;

  foundation::UUID desktopCommandOwnerID = foundation::UUID::random();
  bool isDesktopCommandPublisherActive = false;
  std::vector<bool> publishedSignature;
  bool showingDesktopDownloads = false;
  Glib::RefPtr<Gio::SimpleActionGroup> bookActions_ = Gio::SimpleActionGroup::create();
  std::array<Glib::RefPtr<Gio::SimpleAction>, bookCommands.rows.size()> bookActionOf; // in the enum's order
  runtime::LifetimeToken lifetime;
};

} // namespace reader
