#include "reader/library/ReaderBook.h"

#include <cmath>

#include "language/AppLanguage.h"

ReaderBook ReaderBook::make(foundation::UUID id, std::string title, std::string storedFileName, ReaderBookFormat format,
                            std::optional<std::string> contentFingerprint) {
  if (title.empty()) title = AppLanguage::localized("reader.untitledBook");
  const double milliseconds = std::floor(foundation::Date::now().timeIntervalSince1970() * 1000);
  return ReaderBook{id,
                    std::move(title),
                    std::move(storedFileName),
                    format,
                    foundation::Date(milliseconds / 1000),
                    std::nullopt,
                    std::move(contentFingerprint),
                    std::nullopt,
                    std::nullopt};
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ReaderBook& book) {
  auto object = encoder.object();
  object.encode("id", book.id);
  object.encode("title", book.title);
  object.encode("storedFileName", book.storedFileName);
  object.encode("format", std::string(toRaw(book.format)));
  object.encode("addedAt", book.addedAt);
  object.encodeIfPresent("readingProgress", book.readingProgress);
  object.encodeIfPresent("contentFingerprint", book.contentFingerprint);
  object.encodeIfPresent("windowOpenedAt", book.windowOpenedAt);
  object.encodeIfPresent("windowLastAccessedAt", book.windowLastAccessedAt);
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
