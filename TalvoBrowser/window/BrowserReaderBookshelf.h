#pragma once
// The window's bookshelf: the page that takes the place of the page content
// while `BrowserPanel::homeBookshelf` is shown (one panel row at the bottom of the
// stacking), its back (the home page), add (the import sheet) and open
// actions, and the home page's bookshelf card. Books open through the window's
// reader session; one that cannot be opened goes to its import alert.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "home/HomeBookshelfCardInputs.h"
#include "reader/library/ReaderLibraryStore.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

class ReaderHomeBookshelfView;

struct BrowserReaderBookshelfInputs {
  const BrowserScreenHost& host;
  ReaderLibraryStore& library;
  BrowserReaderSession& session;
};

class BrowserReaderBookshelf {
public:
  explicit BrowserReaderBookshelf(BrowserReaderBookshelfInputs inputs);
  ~BrowserReaderBookshelf();
  BrowserReaderBookshelf(const BrowserReaderBookshelf&) = delete;
  BrowserReaderBookshelf& operator=(const BrowserReaderBookshelf&) = delete;

  void showReaderBookshelf();
  void openBookFromBookshelf(const ReaderBook& book);
  // The home page's card over the window's store.
  std::unique_ptr<Gtk::Widget> makeHomeCard(HomeBookshelfCardInputs card);
  // The page while it shows.
  ReaderHomeBookshelfView* shownView();

private:
  BrowserReaderBookshelfInputs inputs;
};
