#pragma once
// Books that support it are shown in the Chinese script the reader chose. The
// two transforms are made once, on a worker; converted chunks are kept per
// document, chunk and script, so pagination, find, read-aloud and bookmarks
// share one conversion. A result whose UTF-16 length differs from the
// original is not used: offsets and bookmarks then hold in both scripts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "foundation/UUID.h"

namespace reader {

enum class ReaderScriptVariant { simplified, traditional };

class ReaderScriptTransforms {
public:
  // "Hans-Hant" (to traditional) and "Hant-Hans" (to simplified).
  static constexpr const char* toTraditionalID = "Hans-Hant";
  static constexpr const char* toSimplifiedID = "Hant-Hans";

  // The process's transforms; the first call starts making them on a worker.
  static ReaderScriptTransforms& shared();

  // The text in the variant's script; none when the transform is missing,
  // yields nothing or changes the UTF-16 length. Waits for the worker the
  // first time. Any thread.
  std::optional<std::string> convert(std::string_view text, ReaderScriptVariant variant);

  // A converter with a transform of its own, for one worker's run of many
  // chunks: it waits on no lock (the shared transforms take one per call) and
  // gives the same results as convert().
  using Converter = std::function<std::optional<std::string>(std::string_view)>;
  Converter makeConverter(ReaderScriptVariant variant);

  struct State;

private:
  ReaderScriptTransforms();
  std::shared_ptr<State> state;
};

// One screen's converted chunks, least recently used first out.
class ReaderScriptConversionCache {
public:
  static constexpr std::size_t readerEntryCount = 48;

  explicit ReaderScriptConversionCache(std::size_t capacity = readerEntryCount) : capacity(capacity) {}

  // The chunk in the variant's script, converted at most once per key; the
  // original when conversion gives nothing usable.
  std::shared_ptr<const std::string> text(const foundation::UUID& document, std::int64_t chunk,
                                          ReaderScriptVariant variant, const std::shared_ptr<const std::string>& original);
  std::size_t count() const { return entries.size(); }
  // The converted chunk when it is kept, without converting it.
  std::shared_ptr<const std::string> cached(const foundation::UUID& document, std::int64_t chunk,
                                            ReaderScriptVariant variant) const;
  // Keeps a chunk converted elsewhere (the find worker); a kept one stays.
  void store(const foundation::UUID& document, std::int64_t chunk, ReaderScriptVariant variant,
             std::shared_ptr<const std::string> converted);

private:
  void keep(const std::tuple<std::string, std::int64_t, ReaderScriptVariant>& key,
            std::shared_ptr<const std::string> converted);
  using Key = std::tuple<std::string, std::int64_t, ReaderScriptVariant>;
  std::size_t capacity;
  std::map<Key, std::shared_ptr<const std::string>> entries;
  std::list<Key> order; // least to most recent
};

} // namespace reader
