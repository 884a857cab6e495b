#pragma once
// The two kinds of translation run the controller starts for a page: the
// page run (batches of text items translated and applied one by one) and the
// paragraph run. A run reports only through `finish`, and only while it is
// current: not cancelled and its page still on the document it started with.
#include "nembra/WebPageTranslation.h"
#include "runtime/LifetimeToken.h"
#include "runtime/Task.h"
#include "translation/WebTranslationClient.h"
#include "translation/WebTranslationRunTiming.h"
#include "translation/WebTranslationSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct WebTranslationRunContext {
  // Valid while the run lives: the controller ends the run before the page goes.
  nembra::WebTranslationTarget* page = nullptr;
  int revision = 0;
  WebTranslationLanguage language;
  // Ends when the run is cancelled (replaced, the original shown, the page gone).
  runtime::LifetimeToken::Weak live;
  // Shared with the controller, which keeps its connections open for later runs.
  std::shared_ptr<const WebTranslationClient> client;
  WebTranslationRunTiming timing;
  // Sets the page's state for this revision: translated without a key, failed with one.
  std::function<void(std::optional<std::string> errorKey)> finish;
  // The controller's paragraph style at the time it is asked.
  std::function<nembra::WebParagraphTranslationStyle()> paragraphStyle;

  bool isCancelled() const { return !live.isAlive(); }
  bool isCurrent() const { return live.isAlive() && page->documentRevision() == revision; }
};

runtime::Task runPageTranslation(WebTranslationRunContext context, WebTranslationEngine engine);
runtime::Task runParagraphTranslation(WebTranslationRunContext context);
