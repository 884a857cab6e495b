#pragma once
// The chapter headings found for a text, kept on disk by the digest of the
// text and reused when the same text is opened again. A record is partial
// (the batches a progressive load has shown) or complete. The index is
// derived data: a record that does not fit the text counts as absent and is
// simply replaced. Writes and the read that decides them share one lock.
#include "reader/chapters/ReaderChapterDetector.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct ReaderChapterIndexCache {
  using Heading = ReaderChapterDetector::Heading;

  struct Key {
    std::string sourceKey;
    std::int64_t textUTF16Count = 0;
    std::string textDigest;
    bool operator==(const Key&) const = default;
  };

  struct Loaded {
    std::vector<Heading> headings;
    bool isComplete = false;
    bool operator==(const Loaded&) const = default;
  };

  static constexpr int currentVersion = 13;
  static constexpr int oldestReadableVersion = 11;
  static constexpr std::string_view folderName = "ReaderChapterIndexes";

  // Lowercase hexadecimal SHA-256 of the text's UTF-8 bytes.
  static std::string textDigest(std::string_view text);
  static Key key(std::string sourceKey, std::string_view text);

  static std::optional<Loaded> loadHeadings(const Key& key, std::string_view text);
  // Stores a partial record unless a complete or an at least as long one is there.
  static void savePartial(const std::vector<Heading>& headings, const Key& key, std::string_view text);
  // Stores a complete record, whatever is there.
  static void saveComplete(const std::vector<Heading>& headings, const Key& key, std::string_view text);

  // The record in one file's bytes, checked against the key and the text's length.
  static std::optional<Loaded> decodeRecord(std::string_view bytes, const Key& key);

  static std::filesystem::path directory();       // the data folder's ReaderChapterIndexes
  static std::filesystem::path legacyDirectory(); // the caches folder's, only read
  static std::filesystem::path recordPath(const Key& key);
  static std::filesystem::path legacyRecordPath(std::string_view sourceKey);
};

} // namespace reader
