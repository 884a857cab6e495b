/*
 * Registers the maker of the bookshelf page and routes its back, import and open actions to the
 * screen host and the reader session. Showing the page goes through the presentation state, after
 * which the view is looked up in the panel host to take focus. Opening a book is left to the
 * session, which also hides this page.
 */
#include "window/BrowserReaderBookshelf.h"

#include "home/HomeBookshelfView.h"
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"

// The maker and the page's callbacks hold a plain `this`, so the object must outlive them at one
// address; the deleted copy operations keep it there.
BrowserReaderBookshelf::BrowserReaderBookshelf(BrowserReaderBookshelfInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<ReaderHomeBookshelfView>(
      BrowserPanel::homeBookshelf,
      {
          .make =
              [this] {
                return std::make_unique<ReaderHomeBookshelfView>(
                    inputs.library,
                    ReaderHomeBookshelfInputs{
                        .onBack = [this] { inputs.host.run(SelectedTabCommand::goHome); },
                        .importBook = [this] { inputs.host.run(BrowserScreenCommand::showReaderImport); },
                        .openBook = [this](const ReaderBook& book) { openBookFromBookshelf(book); },
                    });
              },
      });
}

BrowserReaderBookshelf::~BrowserReaderBookshelf() = default;

void BrowserReaderBookshelf::showReaderBookshelf() {
  inputs.host.dismissShownAddressInput();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::homeBookshelf); });
  // Keys start on the page, so Tab, the arrows and the book keys reach its cards.
  if (auto* view = shownView()) view->backButton().grab_focus();
}

void BrowserReaderBookshelf::openBookFromBookshelf(const ReaderBook& book) { inputs.session.openBookOrAlert(book); }

std::unique_ptr<Gtk::Widget> BrowserReaderBookshelf::makeHomeCard(HomeBookshelfCardInputs card) {
  return std::make_unique<HomeBookshelfView>(inputs.library, std::move(card));
}

ReaderHomeBookshelfView* BrowserReaderBookshelf::shownView() {
  // The result can be null, so callers test it first.
  return inputs.host.panels.shown<ReaderHomeBookshelfView>(BrowserPanel::homeBookshelf);
}
