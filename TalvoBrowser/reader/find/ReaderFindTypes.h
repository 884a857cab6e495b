#pragma once
// The values of in-book find: which script the chunks are searched in, a
// match, a request (value copies, handed to the worker), a completed search's
// result and the query and match the reader shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UUID.h"
#include "reader/formats/ReaderChunkList.h"
#include "reader/layout/ReaderPageSlice.h"

namespace reader {

enum class ReaderFindTextVariant { original, simplified, traditional };

struct ReaderFindMatch {
  std::int64_t chunkIndex = 0;
  Utf16Range range; // in the chunk as converted for the search's variant

  bool operator==(const ReaderFindMatch&) const = default;
};

// A place in the book: a chunk and a UTF-16 offset in it.
struct ReaderFindPlace {
  std::int64_t chunkIndex = 0;
  std::int64_t offset = 0;

  bool operator==(const ReaderFindPlace&) const = default;
};

// Where the active match lies among all matches of the book (1-based).
struct ReaderFindTally {
  std::int64_t ordinal = 0;
  std::int64_t total = 0;

  bool operator==(const ReaderFindTally&) const = default;
};

// A search's answer: the match, and whether the search went past an end of
// the book and on from the other end to reach it.
struct ReaderFindOutcome {
  std::optional<ReaderFindMatch> match;
  bool wrapped = false;

  bool operator==(const ReaderFindOutcome&) const = default;
};

struct ReaderFindRequest {
  using SharedText = std::shared_ptr<const std::string>;

  std::string query; // as typed: neither trimmed nor converted
  ReaderChunkList chunks; // a long book's chunks are read as searched, not held
  // Per chunk, its text in the variant's script when the screen already has
  // it (none: the worker converts it). Shorter than `chunks` is fine.
  std::vector<SharedText> convertedChunks;
  std::optional<ReaderFindMatch> currentMatch;
  // Where a search without a current match begins (the page in view); none: the start of the book,
  // or its end for a backwards search.
  std::optional<ReaderFindPlace> start;
  // Per chunk, how often the query occurs, when an earlier search of the same text counted it.
  std::shared_ptr<const std::vector<std::int64_t>> counts;
  bool backwards = false;
  ReaderFindTextVariant textVariant = ReaderFindTextVariant::original;
};

struct ReaderFindResult {
  foundation::UUID id; // new for every completed search
  std::string query;
  std::optional<ReaderFindMatch> match;
  bool wrapped = false;
  // Arrives after the match: counting reads the whole book.
  std::optional<ReaderFindTally> tally;

  bool operator==(const ReaderFindResult&) const = default;
};

struct ReaderFindSession {
  std::string query;
  std::optional<ReaderFindMatch> activeMatch;

  bool operator==(const ReaderFindSession&) const = default;
};

// The query trimmed of white space and line breaks is empty.
bool isBlankFindQuery(std::string_view query);

} // namespace reader
