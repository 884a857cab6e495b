/*
 * Turns the page in a tab into a new EPUB book or a further chapter of a stored one. A request
 * starts in operation, moves to exporting or appending when the person chooses, and gives way to
 * running once a form is confirmed; syncPresentation has to follow each such change, because the
 * panels are shown from these fields. A run then goes through the page snapshot, the image loading
 * and the writing, and each step starts in the callback of the one before. A new book goes on to
 * the save dialog and is imported from the saved file, while an appended chapter changes the
 * stored book directly.
 */
#include "window/BrowserEPUBExport.h"

#include "app/style/WindowOf.h"
#include <glib.h>

#include "export/epub/TalvoEPUBWriter.h"
#include "export/epub/views/TalvoEPUBAppendView.h"
#include "export/epub/views/TalvoEPUBExportProgressView.h"
#include "export/epub/views/TalvoEPUBExportView.h"
#include "export/epub/views/TalvoEPUBOperationView.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "language/StoreNoticeText.h"
#include "nembra/WebPageModel.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "window/BrowserAddressEntry.h"

namespace fs = std::filesystem;

namespace {

// Both kinds of run pass this to the page snapshot, so a chapter is captured under the same figure
// whether it starts a book or joins one.
constexpr int snapshotCharacters = 400'000;
constexpr std::string_view epubExtension = ".epub";

// A book without a file and a file that cannot be measured both give no size. The error_code
// overload keeps a vanished file from throwing while the recent list is built.
std::optional<std::uintmax_t> fileSize(ReaderLibraryStore& library, const ReaderBook& book) {
  auto file = library.fileURL(book);
  if (!file) return std::nullopt;
  std::error_code error;
  const auto size = fs::file_size(*file, error);
  if (error) return std::nullopt;
  return size;
}

} // namespace

BrowserEPUBExport::BrowserEPUBExport(BrowserEPUBExportInputs in) : inputs(std::move(in)) {
  // A chooser handed in is kept. The default one looks up the window when it is asked, not here,
  // so the view need not be in a window yet.
  if (!inputs.chooseSaveLocation)
    inputs.chooseSaveLocation = [this](const std::string& name,
                                       std::function<void(EPUBSaveLocationDialog::Answer)> answered) {
      EPUBSaveLocationDialog::ask(windowOf(inputs.host.view), name, std::move(answered));
    };
  imageLoader = std::make_unique<TalvoEPUBImageLoader>(TalvoEPUBImageLoader::Options{inputs.imageTLSDatabase});
  registerPanels();
  // The sheet lists the library's books as they are now.
  booksChanged = inputs.library.booksChanged.connect([this] {
    if (operation) inputs.host.panels.updateShown();
  });
}

void BrowserEPUBExport::createNew() { chooseEPUBExport(); }

void BrowserEPUBExport::appendToBook(const ReaderBook& book) { chooseEPUBAppend(book); }

void BrowserEPUBExport::openPicker() { chooseEPUBImport(); }

void BrowserEPUBExport::openBook(const ReaderBook& book) { openRecentEPUBBook(book); }

void BrowserEPUBExport::removeRecent(const ReaderBook& book) { hideRecentEPUBBook(book.id); }

void BrowserEPUBExport::dismissOperation() { closeEPUBOperation(); }

// The destructor body runs before any member is destroyed, so the token that guards the pending
// callbacks ends while everything they use still exists.
BrowserEPUBExport::~BrowserEPUBExport() { lifetime.end(); }

// Works out every flag from the current fields instead of switching single ones, so callers change
// the fields first and then call this. Just after a new-book run starts, for example, exporting is
// empty and running is true: the form's flag goes off, the progress flag goes on and
// hasEPUBRequest stays true.
void BrowserEPUBExport::syncPresentation() {
  const bool sheet = operation.has_value(), form = exporting.has_value(), append = appending.has_value();
  // The reader's flag follows the session; the window's one alert flag covers the session's import alert too.
  const auto& session = inputs.readerSession;
  // The alert flag is shared with the session, so clearing the export error leaves it on while the
  // session still has an import error.
  const bool busy = running, open = session.presentation().has_value(), alert = exportError || session.importError();
  inputs.host.updatePresentation([&](BrowserPresentationState& state) {
    state.setShowing(BrowserPanel::epubOperation, sheet);
    state.setShowing(BrowserPanel::epubExport, form);
    state.setShowing(BrowserPanel::epubAppend, append);
    state.setShowing(BrowserPanel::epubProgress, busy);
    state.hasEPUBRequest = sheet || form || append || busy;
    state.setShowing(BrowserPanel::readerPresentation, open);
    state.hasErrorAlert = alert;
  });
  // A form made for an earlier request is made again for the current one.
  for (const auto panel : {BrowserPanel::epubExport, BrowserPanel::epubAppend}) inputs.host.panels.dropIfStale(panel);
  inputs.host.refreshPanels();
  inputs.host.panels.updateShown();
}

// A page without an address makes no request, and one already waiting stays as it was. Otherwise
// the new request replaces it.
void BrowserEPUBExport::makeEPUBRequest(const foundation::UUID& tabID, const nembra::WebPageModel& page) {
  if (!page.currentURL()) return;
  inputs.host.address.dismissAddressInput();
  // The page is kept as a pointer beside its tab's id, and the runs here only compare it with the
  // tab's present page. The random id is what later tells whether a form belongs to the current
  // request.
  operation = TalvoEPUBExportRequest{foundation::UUID::random(), page.title(), page.currentURL(), tabID, &page};
  syncPresentation();
}

// Read from the defaults on each call and not cached, so the stored text is the single record of
// what is hidden.
std::set<foundation::UUID> BrowserEPUBExport::hiddenRecentIDs() const {
  return EPUBHiddenRecentList::parse(inputs.defaults.stringValue(EPUBHiddenRecentList::defaultsKey));
}

// Takes the book out of the recent list only; its entry and file in the library are not touched.
void BrowserEPUBExport::hideRecentEPUBBook(const foundation::UUID& id) {
  auto hidden = hiddenRecentIDs();
  hidden.insert(id);
  inputs.defaults.setString(EPUBHiddenRecentList::defaultsKey, EPUBHiddenRecentList::format(hidden));
  inputs.host.panels.updateShown();
}

void BrowserEPUBExport::unhideRecentEPUBBook(const foundation::UUID& id) {
  auto hidden = hiddenRecentIDs();
  // An id that was not hidden leaves the defaults unwritten.
  if (hidden.erase(id) == 0) return;
  inputs.defaults.setString(EPUBHiddenRecentList::defaultsKey, EPUBHiddenRecentList::format(hidden));
}

// Built afresh on each call, asking the file system for sizes through the callback, so the result
// can differ from the last one even when no book was added.
std::vector<TalvoEPUBRecentItem> BrowserEPUBExport::recentItems() const {
  return epubRecentItems(
      inputs.library.books(), hiddenRecentIDs(),
      [this](const ReaderBook& book) { return fileSize(inputs.library, book); }, AppLanguage::currentTag());
}

void BrowserEPUBExport::chooseEPUBExport() {
  if (!operation) return;
  exporting = std::move(operation);
  // Moving from an optional leaves it engaged, so without this reset the sheet's flag would stay
  // on beside the form's.
  operation.reset();
  syncPresentation();
}

void BrowserEPUBExport::chooseEPUBAppend(const ReaderBook& book) {
  if (!operation) return;
  // The append request has an id of its own and a copy of the page request, which must be taken
  // before operation is reset.
  appending = TalvoEPUBAppendRequest{foundation::UUID::random(), *operation, book};
  operation.reset();
  syncPresentation();
}

// The sheet's request is dropped and the panels brought up to date before the import command runs,
// so the sheet is no longer asked for when the import begins.
void BrowserEPUBExport::chooseEPUBImport() {
  operation.reset();
  syncPresentation();
  inputs.host.run(BrowserScreenCommand::importEPUB);
}

void BrowserEPUBExport::openRecentEPUBBook(const ReaderBook& book) {
  operation.reset();
  syncPresentation();
  unhideRecentEPUBBook(book.id);
  inputs.readerSession.openBookOrAlert(book);
}

void BrowserEPUBExport::closeEPUBOperation() {
  operation.reset();
  syncPresentation();
}

// Drops only the form's request. A run already under way works from its own copy and does not look
// at this field.
void BrowserEPUBExport::closeEPUBExport() {
  exporting.reset();
  syncPresentation();
}

void BrowserEPUBExport::closeEPUBAppend() {
  appending.reset();
  syncPresentation();
}

// Gives the page only if the tab still exists, still holds the same page object and is still at
// the requested address. If the tab went from one article to another while the form was open, the
// result is null and the run ends with the no-content text. The stored pointer is compared but
// never followed.
nembra::WebPageModel* BrowserEPUBExport::pageIfUnmoved(const TalvoEPUBExportRequest& request) {
  nembra::WebPageModel* page = inputs.tabs.page(request.tabID);
  if (!page || page != request.page) return nullptr;
  if (page->currentURL() != request.pageURL) return nullptr;
  return page;
}

// Ends a run of either kind. Every path out of a run has to reach this, or running stays true and
// the progress card stays up.
void BrowserEPUBExport::endExport(std::optional<std::string> error) {
  running = false;
  // No error means this run ended well; it does not wipe an error still waiting to be cleared.
  if (error) exportError = std::move(error);
  syncPresentation();
  if (exportError && !exportAlert.isShown())
    exportAlert.show(inputs.host.view, *exportError, [this] { clearEPUBExportError(); });
}

// For failures that come after the run has ended, such as a refused save. Unlike endExport it
// leaves running alone, and an empty value does replace the error held.
void BrowserEPUBExport::setExportError(std::optional<std::string> error) {
  exportError = std::move(error);
  syncPresentation();
  if (exportError && !exportAlert.isShown())
    exportAlert.show(inputs.host.view, *exportError, [this] { clearEPUBExportError(); });
}

// Called when the alert is answered. The error goes before the sync, since the shared alert flag
// is worked out from it.
void BrowserEPUBExport::clearEPUBExportError() {
  exportError.reset();
  exportAlert.dismiss();
  syncPresentation();
}

// Makes a one-chapter book from the page. The typed names and the request are copied into the
// callbacks, because the form that supplied them is put away at the start.
void BrowserEPUBExport::runEPUBExport(const TalvoEPUBExportRequest& request, const std::string& bookName,
                                      const std::string& chapterName) {
  // Both fields change before the one sync, so the form gives way to the progress card in a single
  // update.
  exporting.reset();
  running = true;
  syncPresentation();
  const std::string noContent = AppLanguage::localized("epub.noReadableContent");
  nembra::WebPageModel* page = pageIfUnmoved(request);
  if (!page) {
    endExport(noContent);
    return;
  }
  page->scripts().epubDocumentSnapshot(
      snapshotCharacters, lifetime.guard([this, request, bookName, chapterName,
                                          noContent](std::optional<nembra::WebEPUBDocumentSnapshot> snapshot) {
        // Looked up again by tab id and not captured, because the tab can close or take another
        // page while the snapshot is awaited.
        nembra::WebPageModel* page = inputs.tabs.page(request.tabID);
        if (!snapshot || !page || page != request.page) {
          endExport(noContent);
          return;
        }
        imageLoader->loadImages(
            *snapshot, *page,
            lifetime.guard([this, snapshot = *snapshot, bookName, chapterName](TalvoEPUBImageLoader::Loaded loaded) {
              const std::size_t leftOut = loaded.leftOutOverPixelLimit;
              auto images = std::move(loaded.images);
              // Each title is worked out from the typed name together with the page's own title,
              // separately for the book and the chapter.
              const std::string bookTitle = TalvoEPUBWriter::normalizedTitle(bookName, snapshot.title);
              const std::string chapterTitle = TalvoEPUBWriter::normalizedTitle(chapterName, snapshot.title);
              // Random for each run, so exporting the same page twice gives two books with
              // different identifiers.
              const std::string identifier = foundation::asciiLowercased(foundation::UUID::random().uuidString());
              // The work holds copies of all it needs and does not use this object, so it can run
              // on even if the window goes away meanwhile.
              runtime::runInBackground(
                  [bookTitle, chapterTitle, identifier, snapshot, images = std::move(images)] {
                    return TalvoEPUBWriter::makeBook(bookTitle, chapterTitle, identifier, snapshot,
                                                     TalvoEPUBDocumentRenderer::packagedImages(images, 1));
                  },
                  lifetime.guard([this, bookName, leftOut](TalvoEPUBWriter::Result<std::string> book) {
                    if (!book) {
                      g_message("EPUB export failed: %s", std::string(toRaw(book.error().kind)).c_str());
                      endExport(localizedDescription(book.error()));
                      return;
                    }
                    // The run ends before the save dialog is asked for: the progress card is down
                    // while the person chooses a place, and later failures go through
                    // setExportError.
                    endExport(std::nullopt);
                    tellPicturesLeftOut(leftOut);
                    askWhereToSave(std::move(*book), TalvoEPUBWriter::fileName(bookName));
                  }));
            }));
      }));
}

// Offers the finished book for saving. Until a place is chosen the book exists only in memory, so
// an answer without a place lets it go.
void BrowserEPUBExport::askWhereToSave(std::string data, std::string defaultName) {
  const auto setShowing = [this](bool showing) {
    inputs.host.updatePresentation(
        [showing](BrowserPresentationState& state) { state.isShowingEPUBFileExporter = showing; });
  };
  // The constructor fills in a default, so this is reached only after setSaveLocationChooser was
  // given an empty chooser.
  if (!inputs.chooseSaveLocation) {
    finishEPUBFileExport(std::unexpected(AppLanguage::localized("epub.writeFailed")));
    return;
  }
  setShowing(true);
  // Shared and constant, so the dialog's callback and the background write use one buffer instead
  // of copying the whole book.
  auto book = std::make_shared<const std::string>(std::move(data));
  // The extension is added here, so a default name of "Notes" is offered as "Notes.epub".
  inputs.chooseSaveLocation(defaultName + std::string(epubExtension),
                            lifetime.guard([this, book, setShowing](EPUBSaveLocationDialog::Answer answer) {
                              // Cleared before the answer is looked at, so the flag goes off for a
                              // failure, an empty answer and a chosen place alike.
                              setShowing(false);
                              if (!answer) {
                                finishEPUBFileExport(std::unexpected(answer.error()));
                                return;
                              }
                              // The answer has three forms: an error, handled above, a path to
                              // write to, or no path, which ends the matter without a message.
                              if (*answer) writeBook(**answer, book);
                            }));
}

void BrowserEPUBExport::writeBook(const fs::path& target, std::shared_ptr<const std::string> book) {
  // The path is captured by value because the caller's answer is gone by the time the write runs.
  runtime::runInBackground([target, book] { return runtime::writeFileAtomically(target, *book); },
                           lifetime.guard([this, target](std::expected<void, runtime::FileError> written) {
                             if (written)
                               finishEPUBFileExport(target);
                             else
                               finishEPUBFileExport(std::unexpected(writeFailureText(written.error())));
                           }));
}

std::string BrowserEPUBExport::writeFailureText(runtime::FileError why) {
  // A full or read-only disk and a refused folder are named; other failures have no words a person can use.
  switch (why) {
  case runtime::FileError::diskFull:
  case runtime::FileError::readOnly:
  case runtime::FileError::notPermitted:
    // The reason is put into the sentence: diskFull gives the "epub.writeFailedBecause" text with
    // the words storeFailureReason has for a full disk.
    return AppLanguage::localized("epub.writeFailedBecause", storeFailureReason(why));
  default: return AppLanguage::localized("epub.writeFailed");
  }
}

void BrowserEPUBExport::tellPicturesLeftOut(std::size_t count) {
  if (count > 0)
    inputs.host.notices.showStoreNotice(localizedCount("epub.picturesLeftOut", static_cast<std::int64_t>(count)));
}

// A failure goes to the export alert and nothing is opened. On success the file is already in
// place, so the toast comes before the import into the library, which can still fail on its own.
void BrowserEPUBExport::finishEPUBFileExport(std::expected<fs::path, Failure> result) {
  if (!result) {
    setExportError(result.error());
    return;
  }
  inputs.host.notices.showConfirmationToast("epub.saved");
  openExportedBook(*result);
}

// Imports the file just saved, remembers where it lies and opens the library's book. An import
// failure goes to the session's alert, since the save itself succeeded.
void BrowserEPUBExport::openExportedBook(const fs::path& file) {
  inputs.library.importBook(
      file, std::nullopt, lifetime.guard([this, file](ReaderLibraryStore::Result<ReaderBook> book) {
        if (!book) {
          inputs.readerSession.showImportError(book.error().localizedDescription());
          return;
        }
        unhideRecentEPUBBook(book->id);
        auto copies = EPUBSavedCopies::parse(inputs.defaults.stringValue(EPUBSavedCopies::defaultsKey));
        // Stored as an absolute path, so a later append finds the same file whatever the working
        // directory is then. A book imported again under the same id has its earlier place
        // replaced.
        copies[book->id] = fs::absolute(file);
        inputs.defaults.setString(EPUBSavedCopies::defaultsKey, EPUBSavedCopies::format(copies));
        inputs.readerSession.openBookOrAlert(*book);
      }));
}

// The last step of an append; each of its paths ends the run. The book before the chapter is
// needed for its fingerprint, the one after for its stored file.
void BrowserEPUBExport::updateSavedCopy(const ReaderBook& before, const ReaderBook& after) {
  const auto copies = EPUBSavedCopies::parse(inputs.defaults.stringValue(EPUBSavedCopies::defaultsKey));
  const auto saved = copies.find(after.id);
  const auto stored = inputs.library.fileURL(after);
  // With no saved place on record, or no stored file to copy from, there is nothing to bring up to
  // date. The chapter is already in the library's book, so this still counts as saved.
  if (saved == copies.end() || !stored) {
    inputs.host.notices.showConfirmationToast("epub.saved");
    endExport(std::nullopt);
    return;
  }
  // The copy written, left as the person changed it, or refused by the system (why).
  using CopyOutcome = std::expected<bool, runtime::FileError>;
  runtime::runInBackground(
      [target = saved->second, source = *stored, fingerprint = before.contentFingerprint]() -> CopyOutcome {
        // A file the person changed or replaced since stays theirs.
        const auto current = ReaderLibraryFiles::contentFingerprint(target);
        // Compared with the fingerprint from before the append, because an untouched copy does not
        // have the new chapter yet. A file that is missing or cannot be read gives no fingerprint
        // and is left alone too, so a deleted copy is not made again.
        if (!current || *current != fingerprint) return false;
        if (auto copied = runtime::copyFileAtomically(source, target); !copied) return std::unexpected(copied.error());
        return true;
      },
      lifetime.guard([this](CopyOutcome written) {
        // An error names its reason in a notice, true says the book was saved, and false says the
        // copy was kept as it is. In all three the library's book has the new chapter.
        if (!written)
          inputs.host.notices.showStoreNotice(
              AppLanguage::localized("epub.savedCopyNotWritten", storeFailureReason(written.error())));
        else
          inputs.host.notices.showConfirmationToast(*written ? "epub.saved" : "epub.savedCopyKept");
        endExport(std::nullopt);
      }));
}

// Follows the same steps as runEPUBExport up to the images, then changes the stored book. There is
// no save dialog, and the progress card stays until the saved copy has been dealt with as well.
void BrowserEPUBExport::runEPUBAppend(const TalvoEPUBAppendRequest& request, const std::string& chapterName) {
  appending.reset();
  running = true;
  syncPresentation();
  const std::string noContent = AppLanguage::localized("epub.noReadableContent");
  nembra::WebPageModel* page = pageIfUnmoved(request.exportRequest);
  if (!page) {
    endExport(noContent);
    return;
  }
  page->scripts().epubDocumentSnapshot(
      snapshotCharacters,
      lifetime.guard([this, request, chapterName, noContent](std::optional<nembra::WebEPUBDocumentSnapshot> snapshot) {
        // The same second lookup as for a new book: the tab may have closed or changed its page
        // during the snapshot.
        nembra::WebPageModel* page = inputs.tabs.page(request.exportRequest.tabID);
        if (!snapshot || !page || page != request.exportRequest.page) {
          endExport(noContent);
          return;
        }
        imageLoader->loadImages(
            *snapshot, *page,
            lifetime.guard([this, request, snapshot = *snapshot, chapterName](TalvoEPUBImageLoader::Loaded loaded) {
              const std::size_t leftOut = loaded.leftOutOverPixelLimit;
              auto images = std::move(loaded.images);
              // Checked before the update starts, so a book whose file is gone by now ends the run
              // with the library's own text.
              if (auto file = inputs.library.fileURL(request.book); !file) {
                endExport(file.error().localizedDescription());
                return;
              }
              // Streamed from the stored file to a new one beside it: the book is never whole in memory.
              inputs.library.updateStoredBook(
                  request.book,
                  [snapshot, chapterName, images = std::move(images)](
                      const std::filesystem::path& stored,
                      const std::filesystem::path& staged) -> ReaderLibraryStore::Result<std::string> {
                    auto title = TalvoEPUBWriter::appendChapterToFile(stored, staged, snapshot, chapterName, images);
                    // The writer's error is wrapped as a library failure, so the callback below
                    // handles both kinds in one way.
                    if (!title) return std::unexpected(ReaderLibraryFailure{title.error()});
                    return std::move(*title);
                  },
                  lifetime.guard([this, book = request.book, leftOut](ReaderLibraryStore::Result<ReaderBook> updated) {
                    if (!updated) {
                      g_message("EPUB append failed: %s", updated.error().raw().c_str());
                      endExport(updated.error().localizedDescription());
                      return;
                    }
                    unhideRecentEPUBBook(updated->id);
                    // The chapter is stored by this point; a reader that cannot open the book ends
                    // the run with an error but does not undo the append.
                    if (auto opened = inputs.readerSession.openBook(*updated, false); !opened) {
                      endExport(opened.error().localizedDescription());
                      return;
                    }
                    tellPicturesLeftOut(leftOut);
                    // The request's book still carries the fingerprint from before the chapter,
                    // which the check of the saved copy depends on.
                    updateSavedCopy(book, *updated);
                  }));
            }));
      }));
}

// Tells the panel host how to build each view. The views for the sheet and the forms are made only
// while their request is held; otherwise make gives null.
void BrowserEPUBExport::registerPanels() {
  auto& registry = inputs.host.panels.registry();
  registry.add<TalvoEPUBOperationView>(BrowserPanel::epubOperation,
                                       {
                                           .make = [this]() -> std::unique_ptr<TalvoEPUBOperationView> {
                                             if (!operation) return nullptr;
                                             return std::make_unique<TalvoEPUBOperationView>(
                                                 recentItems(), static_cast<TalvoEPUBOperationOwner&>(*this));
                                           },
                                           .update =
                                               [this](TalvoEPUBOperationView& view) {
                                                 auto items = recentItems();
                                                 // An unchanged list is not handed over again, as
                                                 // updates also come for reasons that have nothing to
                                                 // do with the books.
                                                 if (items != view.items()) view.update(std::move(items));
                                               },
                                       });
  registry.add<TalvoEPUBExportView>(
      BrowserPanel::epubExport,
      {
          .make = [this]() -> std::unique_ptr<TalvoEPUBExportView> {
            if (!exporting) return nullptr;
            // Copied for the form's confirmation, which must use the page the form was made for
            // even though exporting is reset or replaced later.
            const auto request = *exporting;
            return std::make_unique<TalvoEPUBExportView>(
                request,
                [this, request](const std::string& book, const std::string& chapter) {
                  runEPUBExport(request, book, chapter);
                },
                [this] { closeEPUBExport(); });
          },
          .isCurrent =
              [this](const TalvoEPUBExportView& view) { return exporting && view.requestID() == exporting->id; },
      });
  // Works as the new-book form does, but is matched by the append request's own id, so picking
  // another book for the same page gets a new form.
  registry.add<TalvoEPUBAppendView>(
      BrowserPanel::epubAppend,
      {
          .make = [this]() -> std::unique_ptr<TalvoEPUBAppendView> {
            if (!appending) return nullptr;
            const auto request = *appending;
            return std::make_unique<TalvoEPUBAppendView>(
                request, [this, request](const std::string& chapter) { runEPUBAppend(request, chapter); },
                [this] { closeEPUBAppend(); });
          },
          .isCurrent =
              [this](const TalvoEPUBAppendView& view) { return appending && view.requestID() == appending->id; },
      });
  // The card takes nothing from the request; the running flag alone decides, through
  // syncPresentation, whether it shows.
  registry.add<TalvoEPUBExportProgressView>(BrowserPanel::epubProgress,
                                            {
                                                .make = [] { return std::make_unique<TalvoEPUBExportProgressView>(); },
                                            });
}
