#include "reader/find/ReaderFindController.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/Utf16.h"
#include "reader/find/ReaderFindText.h"
#include "reader/textreader/ReaderScriptConversion.h"

namespace reader {

namespace {

struct StartPosition {
  std::int64_t chunk = 0;
  std::int64_t offset = 0;
};

ReaderScriptVariant scriptOf(ReaderFindTextVariant variant) {
  return variant == ReaderFindTextVariant::traditional ? ReaderScriptVariant::traditional
                                                       : ReaderScriptVariant::simplified;
}

} // namespace

ReaderFindController::~ReaderFindController() {
  lifetime.end();
  if (cancelFlag) cancelFlag->store(true);
}

ReaderFindRequest::SharedText ReaderFindController::convert(const ReaderFindRequest::SharedText& chunk,
                                                            ReaderFindTextVariant variant) {
  if (!chunk) return std::make_shared<const std::string>();
  if (variant == ReaderFindTextVariant::original) return chunk;
  auto converted = ReaderScriptTransforms::shared().convert(*chunk, scriptOf(variant));
  if (!converted) return chunk;
  return std::make_shared<const std::string>(std::move(*converted));
}

std::optional<ReaderFindMatch> ReaderFindController::findMatch(const ReaderFindRequest& request,
                                                               const std::atomic<bool>& cancelled,
                                                               const ConvertedChunk& converted) {
  const auto count = static_cast<std::int64_t>(request.chunks.size());
  if (request.query.empty() || count == 0) return std::nullopt;
  const ReaderFindMatcher matcher(request.query);
  if (matcher.isEmpty()) return std::nullopt;

  // A transform of the search's own once a second chunk needs converting.
  ReaderScriptTransforms::Converter converter;
  std::int64_t conversions = 0;
  auto textOf = [&](std::int64_t chunk) {
    const auto index = static_cast<std::size_t>(chunk);
    if (index < request.convertedChunks.size() && request.convertedChunks[index]) return request.convertedChunks[index];
    const auto& original = request.chunks[index];
    if (!original || request.textVariant == ReaderFindTextVariant::original)
      return convert(original, request.textVariant);
    ReaderFindRequest::SharedText text;
    if (++conversions == 1) {
      text = convert(original, request.textVariant);
    } else {
      if (!converter) converter = ReaderScriptTransforms::shared().makeConverter(scriptOf(request.textVariant));
      auto done = converter(*original);
      text = done ? std::make_shared<const std::string>(std::move(*done)) : original;
    }
    if (text != original && converted) converted(chunk, text);
    return text;
  };

  StartPosition start;
  const auto& current = request.currentMatch;
  if (current) start.chunk = std::clamp<std::int64_t>(current->chunkIndex, 0, count - 1);
  const auto startText = textOf(start.chunk);
  if (current && current->chunkIndex == start.chunk) {
    const auto anchor = request.backwards ? current->range.location : current->range.end();
    if (anchor >= 0) start.offset = std::min(anchor, static_cast<std::int64_t>(foundation::utf16Length(*startText)));
  }

  if (request.backwards) {
    if (start.offset > 0)
      if (auto hit = matcher.find(*startText, 0, start.offset, true)) return ReaderFindMatch{start.chunk, *hit};
  } else if (auto hit = matcher.find(*startText, start.offset, std::numeric_limits<std::int64_t>::max(), false)) {
    return ReaderFindMatch{start.chunk, *hit};
  }

  const std::int64_t step = request.backwards ? -1 : 1;
  for (auto chunk = start.chunk + step; chunk >= 0 && chunk < count; chunk += step) {
    if (cancelled.load(std::memory_order_relaxed)) return std::nullopt;
    const auto text = textOf(chunk);
    if (text->empty()) continue;
    if (auto hit = matcher.find(*text, request.backwards)) return ReaderFindMatch{chunk, *hit};
  }
  return std::nullopt;
}

void ReaderFindController::cancel() {
  debounceTimer.cancel();
  if (cancelFlag) cancelFlag->store(true);
  cancelFlag.reset();
  ++generation;
  if (!searching) return;
  searching = false;
  changed.emit();
}

void ReaderFindController::search(ReaderFindRequest request, bool debounce) {
  cancel();
  lastResult.reset();
  searching = true;
  const auto current = generation;
  auto shared = std::make_shared<const ReaderFindRequest>(std::move(request));
  if (debounce) {
    debounceTimer = runtime::runAfter(debounceDelay, lifetime.guard([this, shared, current] {
      if (current == generation) startWorker(shared, current);
    }));
  } else {
    startWorker(std::move(shared), current);
  }
  changed.emit();
}

void ReaderFindController::startWorker(std::shared_ptr<const ReaderFindRequest> request, std::uint64_t current) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  cancelFlag = flag;
  auto deliver = lifetime.guard([this, current](std::string query, std::optional<ReaderFindMatch> match) {
    finish(current, std::move(query), match);
  });
  // The receiver of this search's conversions, as it was when the search started.
  auto handBack = lifetime.guard([receiver = convertedChunk](std::int64_t chunk, ReaderFindTextVariant variant,
                                                             ReaderFindRequest::SharedText text) {
    if (receiver) receiver(chunk, variant, std::move(text));
  });
  std::thread([request = std::move(request), flag = std::move(flag), deliver = std::move(deliver),
               handBack = std::move(handBack)]() mutable {
    std::vector<std::pair<std::int64_t, ReaderFindRequest::SharedText>> convertedChunks;
    auto match = findMatch(*request, *flag, [&](std::int64_t chunk, ReaderFindRequest::SharedText text) {
      convertedChunks.emplace_back(chunk, std::move(text));
    });
    // The conversions are worth keeping even when the search was superseded.
    if (!convertedChunks.empty())
      runtime::postToMainLoop([variant = request->textVariant, convertedChunks = std::move(convertedChunks),
                               handBack = std::move(handBack)]() mutable {
        for (auto& [chunk, text] : convertedChunks) handBack(chunk, variant, std::move(text));
      });
    if (flag->load()) return;
    runtime::postToMainLoop(
        [deliver = std::move(deliver), query = request->query, match]() mutable { deliver(std::move(query), match); });
  }).detach();
}

void ReaderFindController::finish(std::uint64_t finished, std::string query, std::optional<ReaderFindMatch> match) {
  if (finished != generation) return;
  cancelFlag.reset();
  searching = false;
  lastResult = ReaderFindResult{foundation::UUID::random(), std::move(query), match};
  changed.emit();
}

} // namespace reader
