#pragma once
// One book on the shelf, as the index "books-v1.json" records it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/UUID.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/library/ReaderBookFormat.h"

struct ReaderBook {
  foundation::UUID id;
  std::string title;
  std::string storedFileName; // "<ID>.<extension>" in the folder "files"
  ReaderBookFormat format = ReaderBookFormat::epub;
  foundation::Date addedAt;
  std::optional<reader::ReaderReadingProgress> readingProgress;
  std::optional<std::string> contentFingerprint; // lower-case SHA-256 of the file
  std::optional<foundation::Date> windowOpenedAt;
  std::optional<foundation::Date> windowLastAccessedAt;

  // A new record: an empty title becomes the localised "reader.untitledBook",
  // the time of adding is now cut to whole milliseconds.
  static ReaderBook make(foundation::UUID id, std::string title, std::string storedFileName, ReaderBookFormat format,
                         std::optional<std::string> contentFingerprint);

  bool operator==(const ReaderBook&) const = default;
};

// Now, cut down to a whole millisecond: every date of the index is one.
foundation::Date wholeMillisecondsNow();
// The index writes dates as whole milliseconds since 1970, as JSON integers.
std::int64_t indexMilliseconds(foundation::Date date);

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ReaderBook& book);
ReaderBook jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ReaderBook>);

// A book entry of a damaged index, read field by field: a field that does not
// read takes its default (a title the untitled one, a time now, an optional
// one none) and is named in `problem`; a reading position keeps its place when
// only its time is wrong. None when the entry does not say which file is the
// book (its file name, and the identity and format that name gives).
std::optional<ReaderBook> salvageReaderBook(const foundation::Json& entry, const foundation::CodingOptions& options,
                                            std::string& problem);
