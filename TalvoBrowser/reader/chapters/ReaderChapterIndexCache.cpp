/*
 * Stores chapter headings as JSON files named by a hash of the text's digest, and finds them again
 * for the same text. A load tries the current record first and then the files of the legacy
 * folder, copying a legacy match to the current path. A partial save first loads what is stored
 * and gives way to a complete or equally long record, while a complete save simply overwrites.
 * Each record read goes through decodeRecord, so a file that doesn't fit the key counts as absent.
 */
#include "reader/chapters/ReaderChapterIndexCache.h"

#include "reader/formats/ReaderDocument.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <system_error>

namespace reader {
namespace {

using Heading = ReaderChapterIndexCache::Heading;

// Records hold titles and offsets only; anything bigger is not one of ours.
constexpr std::uintmax_t maximumRecordBytes = 16 * 1024 * 1024;
// Part of the hashed file name: changing it would leave the existing records unfound at their
// current paths.
constexpr std::string_view recordNamePrefix = "reader-chapters-content-v1\n";

// savePartial and saveComplete hold this for their whole run. std::mutex isn't recursive, so
// nothing they call, loadLocked included, may take it again.
std::mutex& writeLock() {
  static std::mutex lock;
  return lock;
}

std::string sha256Hex(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // The size is passed explicitly, so a zero byte in the text is hashed like any other instead of
  // ending it.
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  std::vector<std::uint8_t> digest(32);
  gsize length = digest.size();
  // length goes in as the buffer size and comes back as the bytes written. Reading the digest
  // closes the checksum, so updates must come before it.
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  digest.resize(length);
  return ReaderDocument::hexString(digest);
}

// Counts the UTF-16 units of UTF-8 text without decoding it. Continuation bytes are skipped, and a
// lead byte from 0xF0 up stands for a surrogate pair: "é" (C3 A9) adds 1, a four-byte emoji adds
// 2.
std::int64_t utf16Length(std::string_view text) {
  std::int64_t units = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::optional<ReaderChapterIndexCache::Loaded> readRecord(const std::filesystem::path& path,
                                                          const ReaderChapterIndexCache::Key& key) {
  auto bytes = runtime::readWholeFile(path, maximumRecordBytes);
  if (!bytes) return std::nullopt;
  return ReaderChapterIndexCache::decodeRecord(*bytes, key);
}

void writeRecord(const std::vector<Heading>& headings, bool isComplete, const ReaderChapterIndexCache::Key& key,
                 const std::filesystem::path& path) {
  nlohmann::json record;
  record["version"] = ReaderChapterIndexCache::currentVersion;
  record["textUTF16Count"] = key.textUTF16Count;
  record["textDigest"] = key.textDigest;
  record["isComplete"] = isComplete;
  auto list = nlohmann::json::array();
  for (const auto& heading : headings) list.push_back({{"title", heading.title}, {"utf16Offset", heading.start}});
  record["headings"] = std::move(list);
  // The replace handler swaps invalid UTF-8 in a title for U+FFFD; the default handler would
  // throw.
  const std::string bytes = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A record that cannot be written is only a slower next opening.
  (void)runtime::writeFileAtomically(path, bytes);
}

std::optional<ReaderChapterIndexCache::Loaded> loadLocked(const ReaderChapterIndexCache::Key& key) {
  const auto current = ReaderChapterIndexCache::recordPath(key);
  if (auto record = readRecord(current, key)) return record;

  // The legacy file named after this source is the likeliest match, so it goes first; the others
  // follow because the same text may have been stored under another source key.
  std::vector<std::filesystem::path> candidates{ReaderChapterIndexCache::legacyRecordPath(key.sourceKey)};
  std::error_code error;
  // The error_code forms make a missing or unreadable folder end the loop instead of throwing.
  for (std::filesystem::directory_iterator it(ReaderChapterIndexCache::legacyDirectory(), error), end;
       !error && it != end; it.increment(error)) {
    const auto& path = it->path();
    const auto name = path.filename().string();
    if (name.starts_with('.') || path.extension() != ".json" || path == candidates.front()) continue;
    candidates.push_back(path);
  }
  for (const auto& candidate : candidates) {
    if (auto record = readRecord(candidate, key)) {
      // Writing the match to the current path lets the next load succeed on its first read.
      writeRecord(record->headings, record->isComplete, key, current);
      return record;
    }
  }
  return std::nullopt;
}

} // namespace

std::string ReaderChapterIndexCache::textDigest(std::string_view text) { return sha256Hex(text); }

ReaderChapterIndexCache::Key ReaderChapterIndexCache::key(std::string sourceKey, std::string_view text) {
  return Key{std::move(sourceKey), utf16Length(text), textDigest(text)};
}

std::filesystem::path ReaderChapterIndexCache::directory() { return runtime::AppFolders::data() / folderName; }

std::filesystem::path ReaderChapterIndexCache::legacyDirectory() { return runtime::AppFolders::caches() / folderName; }

// Depends on the text digest and not on sourceKey, so the same text opened from two places shares
// one record.
std::filesystem::path ReaderChapterIndexCache::recordPath(const Key& key) {
  return directory() / (sha256Hex(std::string(recordNamePrefix) + key.textDigest) + ".json");
}

std::filesystem::path ReaderChapterIndexCache::legacyRecordPath(std::string_view sourceKey) {
  return legacyDirectory() / (sha256Hex(sourceKey) + ".json");
}

std::optional<ReaderChapterIndexCache::Loaded> ReaderChapterIndexCache::loadHeadings(const Key& key, std::string_view) {
  return loadLocked(key);
}

void ReaderChapterIndexCache::savePartial(const std::vector<Heading>& headings, const Key& key, std::string_view) {
  std::lock_guard hold(writeLock());
  if (const auto stored = loadLocked(key)) {
    // An equal count also returns: with 20 headings stored, a new batch of 20 writes nothing and
    // one of 21 replaces the record.
    if (stored->isComplete || stored->headings.size() >= headings.size()) return;
  }
  writeRecord(headings, false, key, recordPath(key));
}

void ReaderChapterIndexCache::saveComplete(const std::vector<Heading>& headings, const Key& key, std::string_view) {
  std::lock_guard hold(writeLock());
  writeRecord(headings, true, key, recordPath(key));
}

} // namespace reader
