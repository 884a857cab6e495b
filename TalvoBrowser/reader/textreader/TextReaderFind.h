#pragma once
// In-book find on one text reader screen: the bar's query and steps become
// searches on the screen's find controller (on a worker), results become the
// active match and the page that shows it, and the pages get the range they
// highlight. Closing the bar without a step to a match goes back to where
// reading was. Main thread.
#include <sigc++/signal.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/find/ReaderFindController.h"
#include "reader/layout/ReaderPageSlice.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPagination.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

namespace reader {

struct TalvoReaderFindBarActions;

class TextReaderFind {
public:
  struct Parts {
    TextReaderLoading& loading;
    TextReaderPagination& pagination;
    TextReaderOverlays& overlays;
    TextReaderLiveSettings& settings;
  };

  explicit TextReaderFind(Parts parts);
  ~TextReaderFind();
  TextReaderFind(const TextReaderFind&) = delete;
  TextReaderFind& operator=(const TextReaderFind&) = delete;

  // The find bar's query and the match on show (a UTF-16 range of the chunk as shown).
  const ReaderFindSession& readerFind() const { return findSession; }
  const ReaderFindController& findController() const { return *readerFindController; }
  const foundation::UUID& readerFindFocusGeneration() const { return findFocusGeneration; }
  bool readerFindWantsFocusOnAppearance() const { return findWantsFocusOnAppearance; }
  bool isReaderFindQueryFocused() const { return findQueryFocused; }
  // Shows an empty find bar whose field takes the focus (a new generation each time).
  void openFind();
  // The page's "search selection" menu item: opens find with the selected text.
  void searchSelection(const std::string& text);
  // A new query searches forward from the page in view after the typing delay.
  void setFindQuery(const std::string& query);
  void runFind(const std::string& query, bool backwards, bool debounced);
  void stepFind(bool backwards);
  void closeFind();
  void dismissFindKeyboard();
  bool findShouldFocusOnAppearance(const foundation::UUID& generation) const;
  void findFocusChanged(bool focused, const foundation::UUID& generation);
  // What a find bar's field and buttons do here. A bar can outlive this screen (its field's
  // focus-out comes once the window moves the focus, after the book has closed): they then do nothing.
  TalvoReaderFindBarActions barActions();
  bool isFindSearching() const;
  bool findShowsNotFound() const;
  // Where the active match lies among the book's matches, once they are counted.
  std::optional<ReaderFindTally> findTally() const;
  // The active match was reached past an end of the book.
  bool findWrapped() const;
  bool lastFindWentBackwards() const { return findBackwards; }
  // The first page in view (its chunk and first character).
  std::optional<ReaderFindPlace> placeInView() const;
  // Shows the page holding the active match (the later page when it runs over a break).
  void revealActiveFindMatch();
  // The book grew or was replaced: an open search runs again.
  void refreshFindAfterDocumentChange();
  // More chunks of the same load arrived: a search that found nothing yet runs again over them.
  void documentGrew();
  ReaderFindTextVariant findTextVariant() const;

  // Ranges drawn behind a page's text, relative to the page's start (UTF-16).
  std::vector<Utf16Range> findHighlightRanges(const ReaderPageSlice& page) const;
  std::optional<Utf16Range> activeFindMatchRange(const ReaderPageSlice& page) const;

  // The find session, its searching state or its result changed.
  sigc::signal<void()> findChanged;
  // The active match changed; the pages redraw without repaginating.
  sigc::signal<void()> highlightsChanged;

private:
  void handleFindResultChange();
  void handleSettingsChange();
  bool activeMatchInView() const;

  TextReaderLoading& loading;
  TextReaderPagination& pagination;
  TextReaderOverlays& overlays;
  TextReaderLiveSettings& settings;

  std::unique_ptr<ReaderFindController> readerFindController = std::make_unique<ReaderFindController>();
  ReaderFindSession findSession;
  foundation::UUID findFocusGeneration = foundation::UUID::random();
  bool findWantsFocusOnAppearance = false;
  bool findQueryFocused = false;
  std::optional<foundation::UUID> handledFindResult;
  // Where reading was when the bar opened: closing it without a step to a match goes back there.
  bool findBackwards = false;
  bool findScriptIsTraditional = settings.values().usesTraditionalChinese;
  runtime::ScopedConnection findControllerChanged{
      readerFindController->changed.connect([this] { handleFindResultChange(); })};
  runtime::ScopedConnection findSettingsWatch{settings.changed.connect([this] { handleSettingsChange(); })};
  runtime::LifetimeToken lifetime;
};

} // namespace reader
