/*
 * Writes a generated text book to a file, imports it through the window's library, opens the
 * result in the reader session and waits for its pagination. A failed import or opening adds a
 * test failure and returns null, so callers check the pointer before using it.
 */
#pragma once
// A short text book imported into a shown window's library and opened in its
// reader, for suites that look at the reader's panels.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserReaderCover.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreens.h"

namespace testsupport {

inline reader::TextReaderView* openTextBook(ShownRootView& shown, const TempFolder& files) {
  std::string text;
  for (int chapter = 1; chapter <= 3; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < 20; ++paragraph) text += "The harbour was quiet that morning.\n";
  }
  const auto file = files.write("harbour.txt", text);
  // The outer optional fills once the callback has run; the Result inside it says whether the
  // import worked. Hence the two checks after the wait.
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  shown.root->readerLibrary().importBook(file, std::nullopt,
                                         [&](ReaderLibraryStore::Result<ReaderBook> done) { imported = done; });
  EXPECT_TRUE(spinUntil([&] { return imported.has_value(); }));
  if (!imported || !*imported) {
    ADD_FAILURE() << "the book was not imported";
    return nullptr;
  }
  if (!shown.root->readerSession().openBook(**imported, false)) {
    ADD_FAILURE() << "the book did not open";
    return nullptr;
  }
  // Looks the view up afresh on each call, since the cover may show none yet while the wait below
  // polls.
  auto reader = [&]() -> reader::TextReaderView* {
    auto* view = shown.root->screens().readerCover().shownView();
    return view ? view->textReader() : nullptr;
  };
  EXPECT_TRUE(spinUntil([&] { return reader() && reader()->model().pagination().paginationReady(); }));
  return reader();
}

} // namespace testsupport
