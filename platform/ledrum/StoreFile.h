#pragma once
// The JSON file behind one store value: reads with salvage, merges on save,
// writes atomically with sorted keys. A file that cannot be read in full is
// kept beside it (".unreadable-<time>") and reported before anything is
// written over it; when it cannot be moved, the store refuses to write.
//
// Traits give the stored value:
//   using Value = ...;
//   static Value empty();
//   static Value decode(const foundation::Json& document, std::string& problem);  // salvage what decodes
//   static std::expected<foundation::Json, std::string> encode(const Value&);
//   static Value merge(const Value& base, const Value& ours, const Value& theirs);
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/JsonCoding.h"
#include "ledrum/StoreError.h"

namespace ledrum::detail {

// Dates as seconds since 1970, exactly the value in memory.
const foundation::CodingOptions& codingOptions();

struct FileRead {
  enum class Kind { missing, unchanged, parsed, damaged, failed } kind = Kind::missing;
  foundation::Json document;  // parsed: a JSON object
  std::string bytes;
  std::string reason;         // damaged
};

// A file whose bytes equal knownBytes is reported unchanged without parsing.
FileRead readDocument(const std::filesystem::path& file, const std::optional<std::string>& knownBytes);

// Moves a damaged file aside and reports it; false when it could not be moved.
bool setAside(const std::filesystem::path& file, const std::string& reason, std::optional<StoreIssue>& issue);

// Writes the document with sorted keys; returns the bytes written.
std::expected<std::string, StoreError> writeDocument(const std::filesystem::path& file,
                                                     const foundation::Json& document);

// Decodes each element of the array under key on its own; a bad element is
// skipped and noted in problem. A missing key is an empty list.
template <class T>
std::vector<T> decodeList(const foundation::Json& document, std::string_view key, std::string& problem) {
  std::vector<T> items;
  const auto it = document.find(std::string(key));
  if (it == document.end() || it->is_null()) return items;
  if (!it->is_array()) {
    problem = std::string(key) + " is not a list";
    return items;
  }
  std::size_t index = 0;
  for (const auto& element : *it) {
    auto decoded = foundation::decodeFromJson<T>(element, codingOptions());
    if (decoded) {
      items.push_back(std::move(*decoded));
    } else if (problem.empty()) {
      problem = std::string(key) + "[" + std::to_string(index) + "]: " + decoded.error().description();
    }
    ++index;
  }
  return items;
}

template <class Traits>
class StoreFile {
public:
  using Value = typename Traits::Value;

  explicit StoreFile(std::filesystem::path file) : file(std::move(file)) {}

  const std::filesystem::path& path() const { return file; }
  const std::optional<StoreIssue>& lastIssue() const { return issue; }

  // Never fails: what cannot be read is set aside and the rest is returned.
  Value load() {
    auto current = readCurrent(/*writeBackSalvage=*/true);
    base = current ? std::move(*current) : Traits::empty();
    lastWrittenIsBase = false;
    return base;
  }

  std::expected<void, StoreError> save(const Value& ours) {
    // When the file still holds exactly what this store last wrote as its own
    // value, no other window saved in between: nothing to merge.
    if (lastBytes && lastWrittenIsBase) {
      FileRead read = readDocument(file, lastBytes);
      if (read.kind == FileRead::Kind::unchanged) return writeAsBase(ours);
    }
    auto theirs = readCurrent(/*writeBackSalvage=*/false);
    if (!theirs) return std::unexpected(theirs.error());
    Value result = Traits::merge(base, ours, *theirs);
    if (auto written = write(result); !written) return written;
    base = ours;
    lastWrittenIsBase = result == ours;
    return {};
  }

  // Re-reads the file, applies the change and writes it (keyed stores).
  std::expected<void, StoreError> update(const std::function<void(Value&)>& change) {
    auto current = readCurrent(/*writeBackSalvage=*/false);
    if (!current) return std::unexpected(current.error());
    change(*current);
    return writeAsBase(std::move(*current));
  }

  // The file's value now, without changing what this store knows.
  Value peek() {
    auto current = readCurrent(/*writeBackSalvage=*/true);
    return current ? std::move(*current) : Traits::empty();
  }

private:
  std::expected<Value, StoreError> readCurrent(bool writeBackSalvage) {
    FileRead read = readDocument(file, lastBytes);
    switch (read.kind) {
      case FileRead::Kind::unchanged: return lastWritten;
      case FileRead::Kind::missing: return Traits::empty();
      case FileRead::Kind::failed: return std::unexpected(StoreError::ioFailure);
      case FileRead::Kind::damaged:
        if (!setAside(file, read.reason, issue)) return std::unexpected(StoreError::unreadableFile);
        return Traits::empty();
      case FileRead::Kind::parsed: break;
    }
    std::string problem;
    Value value = Traits::decode(read.document, problem);
    if (!problem.empty()) {
      if (!setAside(file, problem, issue)) return std::unexpected(StoreError::unreadableFile);
      // What decoded goes back at once, so other windows do not find the file missing.
      if (writeBackSalvage) (void)write(value);
    }
    return value;
  }

  std::expected<void, StoreError> writeAsBase(Value value) {
    if (auto written = write(value); !written) return written;
    base = std::move(value);
    lastWrittenIsBase = true;
    return {};
  }

  std::expected<void, StoreError> write(const Value& value) {
    auto document = Traits::encode(value);
    if (!document) return std::unexpected(StoreError::encodingFailed);
    auto bytes = writeDocument(file, *document);
    if (!bytes) return std::unexpected(bytes.error());
    lastBytes = std::move(*bytes);
    lastWritten = value;
    return {};
  }

  std::filesystem::path file;
  Value base = Traits::empty();
  std::optional<std::string> lastBytes;
  Value lastWritten = Traits::empty();
  bool lastWrittenIsBase = false;  // lastWritten == base
  std::optional<StoreIssue> issue;
};

} // namespace ledrum::detail
