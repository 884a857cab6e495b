/*
 * Creates books and carries them to and from the JSON index. jsonEncode writes an entry and
 * jsonDecode reads one strictly, failing on an unknown format. salvageReaderBook instead reads
 * field by field, fills gaps where it can and collects the faults as text. New dates are cut to
 * whole milliseconds, the unit the index is written in.
 */
#include "reader/library/ReaderBook.h"

#include <cmath>

#include "language/AppLanguage.h"

ReaderBook ReaderBook::make(foundation::UUID id, std::string title, std::string storedFileName, ReaderBookFormat format,
                            std::optional<std::string> contentFingerprint) {
  if (title.empty()) title = AppLanguage::localized("reader.untitledBook");
  // Values are matched by position, and neighbours such as title and storedFileName share a type,
  // so a swapped pair would still compile.
  return ReaderBook{id,
                    std::move(title),
                    std::move(storedFileName),
                    format,
                    wholeMillisecondsNow(),
                    std::nullopt,
                    std::move(contentFingerprint),
                    std::nullopt,
                    std::nullopt};
}

// Drops what the index cannot hold, so a fresh date does not differ from its written form by a
// fraction: 1000.0007 seconds becomes 1000.
foundation::Date wholeMillisecondsNow() {
  const double milliseconds = std::floor(foundation::Date::now().timeIntervalSince1970() * 1000);
  return foundation::Date(milliseconds / 1000);
}

// Rounds rather than truncates, since seconds held as a double can come out just under the whole
// millisecond once multiplied, and truncating would lose one.
std::int64_t indexMilliseconds(foundation::Date date) {
  return static_cast<std::int64_t>(std::llround(date.timeIntervalSince1970() * 1000));
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ReaderBook& book) {
  auto object = encoder.object();
  object.encode("id", book.id);
  object.encode("title", book.title);
  object.encode("storedFileName", book.storedFileName);
  object.encode("format", std::string(toRaw(book.format)));
  object.encode("addedAt", indexMilliseconds(book.addedAt));
  if (book.readingProgress) {
    // The position's own coding would write its date as a double ("…000.0").
    auto progress = encoder.child("readingProgress").encode(*book.readingProgress);
    progress["updatedAt"] = indexMilliseconds(book.readingProgress->updatedAt);
    object.encode("readingProgress", progress);
  }
  // Absent values leave their key out, which jsonDecode accepts through decodeIfPresent.
  object.encodeIfPresent("contentFingerprint", book.contentFingerprint);
  if (book.windowOpenedAt) object.encode("windowOpenedAt", indexMilliseconds(*book.windowOpenedAt));
  if (book.windowLastAccessedAt) object.encode("windowLastAccessedAt", indexMilliseconds(*book.windowLastAccessedAt));
  return object.take();
}

ReaderBook jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ReaderBook>) {
  const auto raw = decoder.decode<std::string>("format");
  const auto format = readerBookFormatFromRaw(raw);
  // fail must not return, because format is dereferenced right after it.
  if (!format) decoder.at("format").fail(foundation::DecodingError::Kind::dataCorrupted, "unknown format " + raw);
  return ReaderBook{decoder.decode<foundation::UUID>("id"),
                    decoder.decode<std::string>("title"),
                    decoder.decode<std::string>("storedFileName"),
                    *format,
                    decoder.decode<foundation::Date>("addedAt"),
                    decoder.decodeIfPresent<reader::ReaderReadingProgress>("readingProgress"),
                    decoder.decodeIfPresent<std::string>("contentFingerprint"),
                    decoder.decodeIfPresent<foundation::Date>("windowOpenedAt"),
                    decoder.decodeIfPresent<foundation::Date>("windowLastAccessedAt")};
}

namespace {

// Each fault found in an entry joins the others, "; " apart.
void noteProblem(std::string& problem, std::string_view fault) {
  if (!problem.empty()) problem += "; ";
  problem += fault;
}

// One field of an entry; a field that is there but does not read is named in `problem`.
template <class T>
std::optional<T> salvagedField(const foundation::Json& entry, std::string_view key,
                               const foundation::CodingOptions& options, std::string& problem) {
  const auto found = entry.find(key);
  // A missing or null field counts as absent and adds nothing to problem.
  if (found == entry.end() || found->is_null()) return std::nullopt;
  auto decoded = foundation::decodeFromJson<T>(*found, options);
  if (decoded) return std::move(*decoded);
  noteProblem(problem, std::string(key) + ": " + decoded.error().description());
  return std::nullopt;
}

// A position needs both chunkIndex and totalChunks; the other fields may be lost without losing
// the place.
std::optional<reader::ReaderReadingProgress>
salvagedProgress(const foundation::Json& entry, const foundation::CodingOptions& options, std::string& problem) {
  const auto found = entry.find("readingProgress");
  if (found == entry.end() || found->is_null()) return std::nullopt;
  // A value of the wrong kind is still put through the decoder, for the error text this adds to
  // problem.
  if (!found->is_object()) {
    (void)salvagedField<reader::ReaderReadingProgress>(entry, "readingProgress", options, problem);
    return std::nullopt;
  }
  const auto& fields = *found;
  // Both numbers are read before either is tested, so that faults in both are noted.
  const auto chunkIndex = salvagedField<std::int64_t>(fields, "chunkIndex", options, problem);
  const auto totalChunks = salvagedField<std::int64_t>(fields, "totalChunks", options, problem);
  if (!chunkIndex || !totalChunks) {
    noteProblem(problem, "readingProgress has no place");
    return std::nullopt;
  }
  reader::ReaderReadingProgress progress;
  progress.chunkIndex = *chunkIndex;
  progress.totalChunks = *totalChunks;
  progress.archiveEntryPath = salvagedField<std::string>(fields, "archiveEntryPath", options, problem);
  progress.characterOffset = salvagedField<std::int64_t>(fields, "characterOffset", options, problem);
  // A position without a readable date is kept and dated now.
  progress.updatedAt =
      salvagedField<foundation::Date>(fields, "updatedAt", options, problem).value_or(wholeMillisecondsNow());
  return progress;
}

} // namespace

// Only storedFileName has no substitute, as the format and the id can be worked out from it. A
// returned book may still come with faults in problem, so a filled problem does not mean the entry
// was lost.
std::optional<ReaderBook> salvageReaderBook(const foundation::Json& entry, const foundation::CodingOptions& options,
                                            std::string& problem) {
  if (!entry.is_object()) {
    noteProblem(problem, "a book is not an object");
    return std::nullopt;
  }
  const auto storedFileName = salvagedField<std::string>(entry, "storedFileName", options, problem);
  if (!storedFileName) return std::nullopt;
  const std::filesystem::path stored(*storedFileName);
  // The empty string sends a missing format down the same way as an unknown one: the lookup is
  // expected to find nothing, and the file name decides.
  auto format = readerBookFormatFromRaw(salvagedField<std::string>(entry, "format", options, problem).value_or(""));
  if (!format) format = readerBookFormat(stored);
  auto id = salvagedField<foundation::UUID>(entry, "id", options, problem);
  // A file stored as a UUID plus an extension gives its id back from the stem.
  if (!id) id = foundation::UUID::parse(stored.stem().string());
  if (!format || !id) return std::nullopt;
  auto title = salvagedField<std::string>(entry, "title", options, problem);
  // Braced initializers run from left to right, so faults join problem in the order of these
  // fields. An empty title that reads well is kept, while make would replace it.
  ReaderBook book{*id,
                  title ? std::move(*title) : AppLanguage::localized("reader.untitledBook"),
                  *storedFileName,
                  *format,
                  salvagedField<foundation::Date>(entry, "addedAt", options, problem).value_or(wholeMillisecondsNow()),
                  salvagedProgress(entry, options, problem),
                  salvagedField<std::string>(entry, "contentFingerprint", options, problem),
                  salvagedField<foundation::Date>(entry, "windowOpenedAt", options, problem),
                  salvagedField<foundation::Date>(entry, "windowLastAccessedAt", options, problem)};
  return book;
}
