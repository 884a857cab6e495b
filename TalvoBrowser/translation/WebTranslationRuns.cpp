/*
 * Drives one translation of a page as a coroutine, either in batches of text items or as a single
 * list of paragraphs. Small helpers wrap the page's callback methods in awaiters, so that
 * clearing, asking, translating and applying read as sequential steps. Any suspension can outlast
 * the run's right to the page, so the context is checked again before the page is next used or a
 * result is reported. The batch run stays alive after its first success and waits for new text,
 * while the paragraph run ends after one pass.
 */
#include "translation/WebTranslationRuns.h"

#include "runtime/ScopedConnection.h"
#include "runtime/TaskGroup.h"

#include <chrono>
#include <utility>
#include <vector>

namespace {

using Page = nembra::WebTranslationTarget;

// This and the helpers below capture the page by reference, so it has to outlive the await; the
// context's page pointer carries that guarantee.
runtime::CallbackAwaiter<int> clearing(Page& page) {
  return runtime::CallbackAwaiter<int>([&page](auto resolve) { page.clearPageTranslation(resolve); });
}

runtime::CallbackAwaiter<bool> beginning(Page& page) {
  return runtime::CallbackAwaiter<bool>([&page](auto resolve) { page.beginIncrementalTranslation(resolve); });
}

runtime::CallbackAwaiter<nembra::WebTranslationWorkBatch> nextBatch(Page& page, int maximumCount) {
  return runtime::CallbackAwaiter<nembra::WebTranslationWorkBatch>(
      [&page, maximumCount](auto resolve) { page.nextIncrementalTranslationBatch(maximumCount, resolve); });
}

runtime::CallbackAwaiter<int> applying(Page& page, nembra::WebTranslationReplacement replacement) {
  // The closure owns the replacement, because the function's parameter is gone once the awaiter
  // has been returned.
  return runtime::CallbackAwaiter<int>([&page, replacement = std::move(replacement)](auto resolve) {
    page.applyIncrementalTranslations({replacement}, resolve);
  });
}

runtime::CallbackAwaiter<bool> releasing(Page& page, std::vector<std::string> identifiers) {
  return runtime::CallbackAwaiter<bool>([&page, identifiers = std::move(identifiers)](auto resolve) {
    // The page's completion carries no value; true is passed just to resume the waiting coroutine.
    page.releaseIncrementalTranslationItems(identifiers, [resolve] { resolve(true); });
  });
}

runtime::CallbackAwaiter<std::vector<std::string>> segmentsOf(Page& page, const WebTranslationRunTiming& timing) {
  return runtime::CallbackAwaiter<std::vector<std::string>>([&page, timing](auto resolve) {
    page.paragraphTranslationSegments(timing.maximumParagraphs, timing.maximumParagraphCharacters, resolve);
  });
}

runtime::CallbackAwaiter<int> applyingParagraphs(Page& page, std::vector<std::string> translations, std::string code,
                                                 nembra::WebParagraphTranslationStyle style) {
  return runtime::CallbackAwaiter<int>(
      [&page, translations = std::move(translations), code = std::move(code), style](auto resolve) {
        page.applyParagraphTranslations(translations, code, style, resolve);
      });
}

// Awaiters are always named locals: GCC 12 mishandles temporaries inside a co_await expression.

// Resolves when the page reports added text (or a new document).
runtime::CallbackAwaiter<bool> textChange(Page& page, runtime::ScopedConnection& connection) {
  return runtime::CallbackAwaiter<bool>([&page, &connection](auto resolve) {
    // The connection goes into the caller's object, which must therefore stay in scope across the
    // await and decides how long the subscription lasts.
    connection = page.translatableTextChanged.connect([resolve] { resolve(true); });
  });
}

// Tests cancellation but not the document revision, so a caller that cares about the revision
// checks isCurrent first.
void report(const WebTranslationRunContext& context, std::optional<std::string> errorKey) {
  if (!context.isCancelled()) context.finish(std::move(errorKey));
}

// Carries the identifier and source text along with the outcome, so a result can be applied or
// released without looking its item up in the batch again.
struct ItemResult {
  std::string identifier;
  std::string text;
  WebTranslationResult translation;
};

// The context is taken by value so that it lives in the coroutine frame across suspensions. The
// loop ends through cancellation, a changed document or one of the error reports; success does not
// end it.
runtime::Task runIncremental(WebTranslationRunContext context, WebTranslationEngine engine) {
  using Clock = std::chrono::steady_clock;
  Page& page = *context.page;
  auto clear = clearing(page);
  co_await clear;
  if (!context.isCurrent()) co_return;
  auto begin = beginning(page);
  const bool begun = co_await begin;
  if (!begun) {
    if (context.isCurrent()) report(context, WebTranslationErrorKeys::pageChanged);
    co_return;
  }
  bool shown = false;
  // Sticky: once a batch has reported pending text this stays true, and an unsuccessful wait is
  // then ended by the deadline rather than by the count of empty batches.
  bool pendingBefore = false;
  int emptyCount = 0;
  const auto start = Clock::now();
  // Reports success at the first visible translation and does nothing on later calls. It runs the
  // context's finish, outside code that may end the run, so isCurrent is checked again after it.
  auto showOnce = [&] {
    if (shown) return;
    shown = true;
    report(context, std::nullopt);
  };

  while (true) {
    if (!context.isCurrent()) co_return;
    // Read before asking, so that text added while the page prepares its answer shows up as a
    // difference later and is not slept through.
    const auto changesBefore = page.translatableTextChanges();
    auto asking = nextBatch(page, context.timing.batchSize);
    auto batch = co_await asking;
    if (!context.isCurrent()) co_return;
    const bool pending = pendingBefore || batch.pendingCount > 0;
    if (batch.translatedCount > 0) showOnce();
    if (!context.isCurrent()) co_return;

    if (!batch.items.empty()) {
      std::vector<std::string> failed;
      bool anyTranslated = false;
      bool allUnreachable = true;
      {
        // The group has its own block so that it is gone before the failed items are released and
        // the run pauses.
        runtime::TaskGroup<ItemResult> items;
        for (const auto& item : batch.items) {
          items.start([&](auto deliver) {
            return context.client->translateWithRetry(
                item.text, context.language.code, engine,
                [deliver, identifier = item.identifier, text = item.text](WebTranslationResult translation) {
                  deliver({identifier, text, std::move(translation)});
                });
          });
        }
        while (items.unfinished() > 0) {
          auto result = co_await items.next();
          if (!context.isCurrent()) co_return; // the other items end with the group
          if (!result.translation) {
            // One failure of another kind clears this: with 11 items at transportFailed and one at
            // invalidResponse, a service did answer, so the run goes on.
            allUnreachable = allUnreachable && result.translation.error() == WebTranslationClientError::transportFailed;
            failed.push_back(std::move(result.identifier));
            continue;
          }
          auto apply = applying(page, {result.identifier, result.text, std::move(*result.translation)});
          const int applied = co_await apply;
          if (!context.isCurrent()) co_return;
          if (applied > 0) showOnce();
          if (!context.isCurrent()) co_return;
          // Set even when the page applied nothing, since the translation itself proves that a
          // service was reached.
          anyTranslated = true;
        }
      }
      const bool serviceUnreachable = !shown && !anyTranslated && allUnreachable;
      auto release = releasing(page, std::move(failed));
      co_await release;
      // Every item of the first batch failed to reach the services, each after its retry: waiting longer only
      // keeps the switch on without an answer.
      if (serviceUnreachable) {
        if (!context.isCurrent()) co_return;
        auto clearAgain = clearing(page);
        co_await clearAgain;
        if (context.isCurrent()) report(context, WebTranslationErrorKeys::unreachable);
        co_return;
      }
      auto pause = runtime::sleepFor(context.timing.pauseAfterBatch);
      co_await pause;
      pendingBefore = pending;
      // The limit is for empty batches in a row, so a batch with items starts the count afresh.
      emptyCount = 0;
      continue;
    }

    ++emptyCount;
    if (shown) {
      // Everything there is shows: wait for the page to report more text instead of asking again and again.
      if (page.translatableTextChanges() == changesBefore) {
        // Declared in this block so the subscription spans the await and ends with it. There is no
        // time-out: the run rests here until text is added or it is cancelled.
        runtime::ScopedConnection waiting;
        auto change = textChange(page, waiting);
        co_await change;
      }
      pendingBefore = pending;
      continue;
    }
    // Nothing is shown yet. With pending text the run may go on until the deadline; without it the
    // sixth empty batch ends the run at the default settings, after five pauses of 250 ms, or 1.25
    // s plus the page's own answering time.
    if (pending) {
      if (Clock::now() - start > context.timing.firstResultDeadline) {
        report(context, WebTranslationErrorKeys::failed);
        co_return;
      }
    } else if (emptyCount >= context.timing.emptyBatchLimit) {
      report(context, WebTranslationErrorKeys::noText);
      co_return;
    }
    auto pause = runtime::sleepFor(context.timing.pauseAfterEmptyBatch);
    co_await pause;
    pendingBefore = pending;
  }
}

} // namespace

runtime::Task runPageTranslation(WebTranslationRunContext context, WebTranslationEngine engine) {
  // The in-place engine runs the same batches, with its own client rule (no fallback).
  return runIncremental(std::move(context), engine);
}

runtime::Task runParagraphTranslation(WebTranslationRunContext context) {
  Page& page = *context.page;
  auto clear = clearing(page);
  co_await clear;
  if (context.isCancelled()) co_return;
  auto asking = segmentsOf(page, context.timing);
  auto segments = co_await asking;
  if (context.isCancelled()) co_return;
  if (segments.empty()) {
    report(context, WebTranslationErrorKeys::noText);
    co_return;
  }
  // A starting value that the reply replaces; it is declared outside the block so the result
  // outlives the task group.
  WebTranslationClient::ListResult translations = std::unexpected(WebTranslationClientError::invalidResponse);
  {
    runtime::TaskGroup<WebTranslationClient::ListResult> request;
    // Paragraphs always go through the batch engine's client rule.
    request.start([&](auto deliver) {
      return context.client->translate(segments, context.language.code, WebTranslationEngine::google, deliver);
    });
    translations = co_await request.next();
  }
  if (context.isCancelled()) co_return;
  if (!translations) {
    // Cleared before the error is reported, so the page is back in its untranslated state when the
    // controller hears of the failure.
    auto clearAgain = clearing(page);
    co_await clearAgain;
    report(context, translations.error() == WebTranslationClientError::transportFailed
                        ? WebTranslationErrorKeys::unreachable
                        : WebTranslationErrorKeys::failed);
    co_return;
  }
  // The translations belong to the document the segments were read from, so the revision is
  // checked right before writing to the page.
  if (!context.isCurrent()) co_return;
  // The style is asked for now and not at the start, so a change made during the request still
  // takes effect.
  auto apply = applyingParagraphs(page, std::move(*translations), context.language.code, context.paragraphStyle());
  const int marked = co_await apply;
  // No paragraph marked means the segments no longer matched anything, which is reported as a
  // changed page; one or more counts as success.
  report(context, marked < 1 ? std::optional<std::string>(WebTranslationErrorKeys::pageChanged) : std::nullopt);
}
