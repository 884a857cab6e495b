#include "reader/library/ReaderBook.h"

#include <cmath>

#include "language/AppLanguage.h"

ReaderBook ReaderBook::make(foundation::UUID id, std::string title, std::string storedFileName, ReaderBookFormat format,
                            std::optional<std::string> contentFingerprint) {
  if (title.empty()) title = AppLanguage::localized("reader.untitledBook");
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

foundation::Date wholeMillisecondsNow() {
  const double milliseconds = std::floor(foundation::Date::now().timeIntervalSince1970() * 1000);
  return foundation::Date(milliseconds / 1000);
}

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
  object.encodeIfPresent("contentFingerprint", book.contentFingerprint);
  if (book.windowOpenedAt) object.encode("windowOpenedAt", indexMilliseconds(*book.windowOpenedAt));
  if (book.windowLastAccessedAt) object.encode("windowLastAccessedAt", indexMilliseconds(*book.windowLastAccessedAt));
  return object.take();
}

ReaderBook jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ReaderBook>) {
  const auto raw = decoder.decode<std::string>("format");
  const auto format = readerBookFormatFromRaw(raw);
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
