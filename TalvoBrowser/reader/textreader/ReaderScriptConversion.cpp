/*
 * Converts book text between simplified and traditional Chinese with ICU transliterators and
 * caches the converted chunks. A background thread builds one transform for each direction, and
 * every conversion or converter request waits until both are done. convert uses the shared pair
 * under a lock, while makeConverter hands out a function with its own transform that needs no
 * lock. The cache keeps a limited number of chunks by document, chunk and script, and drops the
 * least recently used. A result of a different UTF-16 length is refused throughout.
 */
#include "reader/textreader/ReaderScriptConversion.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "runtime/BackgroundThreads.h"

#include <algorithm>
#include <future>
#include <mutex>

namespace reader {

struct ReaderScriptTransforms::State {
  std::unique_ptr<icu::Transliterator> toTraditional;
  std::unique_ptr<icu::Transliterator> toSimplified;
  // Shared, so that any number of threads can wait on it. The two pointers above are written
  // before it is fulfilled and may be read only after waiting for it.
  std::shared_future<void> made;
  std::mutex use; // a transliterator is not safe on two threads at once
};

namespace {

std::unique_ptr<icu::Transliterator> make(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> made(
      icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
  // A transform that cannot be made is left null, and conversions to that script then give nothing
  // instead of failing the start.
  if (U_FAILURE(status)) return nullptr;
  return made;
}

// The transform's result, when it is usable: something for something, and
// the same UTF-16 length (so offsets hold in both scripts).
std::optional<std::string> checkedResult(const icu::UnicodeString& source, const icu::UnicodeString& converted) {
  if (converted.isEmpty() && !source.isEmpty()) return std::nullopt;
  // For example, 1200 units that become 1201 are refused, since every offset after the change
  // would point at the wrong character.
  if (converted.length() != source.length()) return std::nullopt;
  std::string out;
  converted.toUTF8String(out);
  return out;
}

icu::UnicodeString fromUtf8(std::string_view text) {
  // ICU takes a 32-bit length, so one text must stay below 2 GiB.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

} // namespace

ReaderScriptTransforms::ReaderScriptTransforms() : state(std::make_shared<State>()) {
  auto done = std::make_shared<std::promise<void>>();
  state->made = done->get_future().share();
  // The worker holds the state, so it may finish after everyone else let go;
  // quitting waits for the two transforms, which it cannot cut short.
  runtime::startBackgroundThread("script-convert", [state = state, done](std::stop_token) {
    state->toTraditional = make(toTraditionalID);
    state->toSimplified = make(toSimplifiedID);
    // Fulfilled even when a transform came out null; otherwise every waiting caller would block
    // for good.
    done->set_value();
  });
}

ReaderScriptTransforms& ReaderScriptTransforms::shared() {
  // Kept for the whole process: converters may be asked for until the end.
  static auto* transforms = new ReaderScriptTransforms();
  return *transforms;
}

std::optional<std::string> ReaderScriptTransforms::convert(std::string_view text, ReaderScriptVariant variant) {
  // Blocks the caller until the worker has built both transforms, so the first conversion can take
  // noticeably longer than later ones.
  state->made.wait();
  auto source = fromUtf8(text);
  // transliterate works in place, so the source is kept apart for the length check.
  auto converted = source;
  {
    std::lock_guard lock(state->use);
    auto& transform = variant == ReaderScriptVariant::traditional ? state->toTraditional : state->toSimplified;
    if (!transform) return std::nullopt;
    transform->transliterate(converted);
  }
  return checkedResult(source, converted);
}

ReaderScriptTransforms::Converter ReaderScriptTransforms::makeConverter(ReaderScriptVariant variant) {
  state->made.wait();
  std::shared_ptr<icu::Transliterator> own;
  {
    // The lock covers reading the shared transform while the copy is made; the finished converter
    // never takes it.
    std::lock_guard lock(state->use);
    auto& transform = variant == ReaderScriptVariant::traditional ? state->toTraditional : state->toSimplified;
    // Built from the rules, the copy owns its rule data; a plain clone shares
    // it and takes the library's lock on every call.
    if (transform) {
      icu::UnicodeString rules;
      transform->toRules(rules, false);
      UParseError where;
      UErrorCode status = U_ZERO_ERROR;
      own.reset(icu::Transliterator::createFromRules(transform->getID(), rules, UTRANS_FORWARD, where, status));
      // When the rules cannot be parsed back, a clone still converts correctly and only loses the
      // independence described above.
      if (U_FAILURE(status)) own.reset(transform->clone());
    }
  }
  // Copies of this function share one transliterator and use it without a lock, so a converter and
  // its copies belong to one thread at a time. If no transform could be made, it returns nothing
  // for every text.
  return [own](std::string_view text) -> std::optional<std::string> {
    if (!own) return std::nullopt;
    auto source = fromUtf8(text);
    auto converted = source;
    own->transliterate(converted);
    return checkedResult(source, converted);
  };
}

std::shared_ptr<const std::string> ReaderScriptConversionCache::text(const foundation::UUID& document,
                                                                      std::int64_t chunk, ReaderScriptVariant variant,
                                                                      const std::shared_ptr<const std::string>& original) {
  Key key{document.uuidString(), chunk, variant};
  if (auto found = entries.find(key); found != entries.end()) {
    // A hit moves the key to the back, which makes the front of the order the least recently used
    // entry.
    order.remove(key);
    order.push_back(key);
    return found->second;
  }
  auto converted = ReaderScriptTransforms::shared().convert(*original, variant);
  // When the conversion fails, the original is stored under the key, so the reader still has text
  // to show and the failing work is not repeated while the entry lasts.
  auto stored = converted ? std::make_shared<const std::string>(std::move(*converted)) : original;
  keep(key, stored);
  return stored;
}

// The key must not be in the cache yet: emplace would keep the old text, but the order would list
// the key twice. Both callers check this first.
void ReaderScriptConversionCache::keep(const Key& key, std::shared_ptr<const std::string> converted) {
  entries.emplace(key, std::move(converted));
  order.push_back(key);
  // With capacity 2, adding A and B, reading A and adding C leaves the order B, A, C, and B goes.
  // A capacity of 0 counts as 1, so the entry just added survives.
  while (entries.size() > std::max<std::size_t>(capacity, 1)) {
    entries.erase(order.front());
    order.pop_front();
  }
}

std::shared_ptr<const std::string> ReaderScriptConversionCache::cached(const foundation::UUID& document,
                                                                        std::int64_t chunk,
                                                                        ReaderScriptVariant variant) const {
  // Looks without converting and without moving the key, so a peek does not protect an entry from
  // being dropped.
  const auto found = entries.find(Key{document.uuidString(), chunk, variant});
  return found == entries.end() ? nullptr : found->second;
}

void ReaderScriptConversionCache::store(const foundation::UUID& document, std::int64_t chunk,
                                        ReaderScriptVariant variant, std::shared_ptr<const std::string> converted) {
  Key key{document.uuidString(), chunk, variant};
  // An entry already present wins over the new text, and a null result is not stored, so a later
  // call to text can still try the conversion.
  if (!converted || entries.contains(key)) return;
  keep(key, std::move(converted));
}

} // namespace reader
