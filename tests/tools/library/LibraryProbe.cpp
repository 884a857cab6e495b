// The bookshelf from the command line, as JSON:
//   talvo-library-probe [--library DIR] import FILE [FILE-NAME]
//   talvo-library-probe [--library DIR] list
//   talvo-library-probe share-name TITLE FORMAT          (FORMAT: epub, rar, text, zip)
//   talvo-library-probe [--library DIR] progress BOOK-ID CHUNK TOTAL [OFFSET [ENTRY]]
// Without --library the shelf is the program's own (TALVO_HOME moves it).
#include <glib.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "reader/library/ReaderLibraryStore.h"

namespace {

using Json = nlohmann::ordered_json;

// Describes one book. A missing fingerprint is written as null, while missing progress and window
// times leave their keys out, so a reader of the output must allow for both.
Json bookJson(const ReaderLibraryStore& store, const ReaderBook& book) {
  Json out{{"id", book.id.uuidString()},
           {"title", book.title},
           {"format", std::string(toRaw(book.format))},
           {"storedFileName", book.storedFileName},
           {"addedAt", indexMilliseconds(book.addedAt)},
           {"fileExists", store.fileURL(book).has_value()}};
  out["contentFingerprint"] = book.contentFingerprint ? Json(*book.contentFingerprint) : Json(nullptr);
  if (const auto& progress = book.readingProgress) {
    Json position{{"chunkIndex", progress->chunkIndex},
                  {"totalChunks", progress->totalChunks},
                  {"updatedAt", indexMilliseconds(progress->updatedAt)}};
    // The entry path and the offset are independent: either can appear without the other.
    if (progress->archiveEntryPath) position["archiveEntryPath"] = *progress->archiveEntryPath;
    if (progress->characterOffset) position["characterOffset"] = *progress->characterOffset;
    out["readingProgress"] = std::move(position);
  }
  if (book.windowOpenedAt) out["windowOpenedAt"] = indexMilliseconds(*book.windowOpenedAt);
  if (book.windowLastAccessedAt) out["windowLastAccessedAt"] = indexMilliseconds(*book.windowLastAccessedAt);
  return out;
}

Json failureJson(const ReaderLibraryFailure& failure) {
  return Json{{"error", failure.raw()}, {"message", failure.localizedDescription()}};
}

// Returns the exit status as well, so main can end with "return print(...)": 0 for success, 1 for
// a failure reported as JSON. Wrong usage gives 2.
int print(const Json& out, bool ok) {
  std::cout << out.dump(2) << "\n";
  return ok ? 0 : 1;
}

// Goes to the error stream, which leaves standard output for JSON alone.
int usage() {
  std::cerr << "usage: talvo-library-probe [--library DIR] import FILE [FILE-NAME] | list |\n"
               "       share-name TITLE FORMAT | progress BOOK-ID CHUNK TOTAL [OFFSET [ENTRY]]\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::filesystem::path> folder;
  // Recognised only ahead of the command. Removing both words moves the command to args[0], so the
  // argument counts checked below are the same with or without a folder.
  if (args.size() >= 2 && args[0] == "--library") {
    folder = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return usage();
  const std::string command = args[0];

  // Answered before the store is constructed, since naming a shared file needs no shelf.
  if (command == "share-name" && args.size() == 3) {
    const auto format = readerBookFormatFromRaw(args[2]);
    if (!format) return usage();
    // A throwaway book with a random id, made only to carry the title and format into
    // shareFileName.
    const auto book = ReaderBook::make(foundation::UUID::random(), args[1], "", *format, std::nullopt);
    const auto name = ReaderLibraryFiles::shareFileName(book);
    // The size counts bytes, not letters: an "é" in UTF-8 adds two.
    return print(Json{{"title", args[1]}, {"name", name}, {"bytes", name.size()}}, true);
  }

  ReaderLibraryStore store(folder);
  if (command == "list" && args.size() == 1) {
    Json books = Json::array();
    for (const auto& book : store.books()) books.push_back(bookJson(store, book));
    Json open = Json::array();
    for (const auto& book : store.booksWithOpenWindows()) open.push_back(book.id.uuidString());
    return print(Json{{"library", store.storageDirectory().string()}, {"books", books}, {"openWindows", open}}, true);
  }
  if (command == "import" && (args.size() == 2 || args.size() == 3)) {
    // Two layers: the optional is empty until the callback runs, and the result inside holds
    // either the book or the failure. Hence *result is tested for success below and **result is
    // the book.
    std::optional<ReaderLibraryStore::Result<ReaderBook>> result;
    // Created before the import starts because the callback quits it. GLib doesn't remember a quit
    // made before the run, so the callback has to arrive while g_main_loop_run is turning.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    store.importBook(args[1], args.size() == 3 ? std::optional(args[2]) : std::nullopt,
                     [&](ReaderLibraryStore::Result<ReaderBook> book) {
                       result = std::move(book);
                       g_main_loop_quit(loop);
                     });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (!*result) return print(failureJson(result->error()), false);
    // The shelf is counted after the import, so the size reflects its outcome.
    return print(Json{{"book", bookJson(store, **result)}, {"shelfSize", store.books().size()}}, true);
  }
  // The count includes the command: 4 is a position without an offset, 5 adds OFFSET and 6 adds
  // ENTRY. Being positional, ENTRY can't be given without OFFSET.
  if (command == "progress" && args.size() >= 4 && args.size() <= 6) {
    const auto id = foundation::UUID::parse(args[1]);
    if (!id) return usage();
    reader::ReaderReadingProgress progress;
    progress.chunkIndex = std::stoll(args[2]);
    progress.totalChunks = std::stoll(args[3]);
    if (args.size() >= 5) progress.characterOffset = std::stoll(args[4]);
    if (args.size() == 6) progress.archiveEntryPath = args[5];
    // Taken before the update, to compare with what the store holds afterwards. "written" is
    // therefore false when the update succeeds but leaves the stored progress as it was.
    const auto before = store.readingProgress(*id);
    if (auto saved = store.updateReadingProgress(progress, *id); !saved)
      return print(failureJson(saved.error()), false);
    const auto it = std::ranges::find(store.books(), *id, &ReaderBook::id);
    return print(Json{{"written", before != store.readingProgress(*id)}, {"book", bookJson(store, *it)}}, true);
  }
  // Reached by an unknown command and by a known one with the wrong number of arguments.
  return usage();
}
