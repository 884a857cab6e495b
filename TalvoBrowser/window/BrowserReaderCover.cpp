/*
 * Builds the reader view for the session's current request and keeps the command collector in step
 * with it. A session change arrives through `presentationChanged` and sets the collector's
 * presentation id; the collector's own changes republish the window's command context. The panel
 * registry makes the view on demand and asks `isCurrent` whether one already made still fits.
 */
#include "window/BrowserReaderCover.h"

#include "reader/textreader/ReaderPresentationView.h"
#include "window/BrowserDownloadsSection.h"
#include "window/BrowserReaderBookshelf.h"

BrowserReaderCover::BrowserReaderCover(BrowserReaderCoverInputs in) : inputs(std::move(in)) {
  commands.onChange = lifetime.guard([this] { inputs.host.commandContext.publishCommandContext(); });
  registerPanel();
  presentationChanged = inputs.session.presentationChanged.connect([this] { readerPresentationChanged(); });
}

BrowserReaderCover::~BrowserReaderCover() {
  // The token ends before the members are destroyed, because the view and the collector may still
  // hold callbacks that reach into them.
  lifetime.end();
  commands.onChange = nullptr;
}

void BrowserReaderCover::readerPresentationChanged() {
  const auto& request = inputs.session.presentation();
  // With no request the id is empty, so the collector does not keep the id of a closed reader.
  commands.setPresentation(request ? std::optional<std::string>(request->id()) : std::nullopt);
}

ReaderPresentationView* BrowserReaderCover::shownView() const {
  return inputs.host.panels.shown<ReaderPresentationView>(BrowserPanel::readerPresentation);
}

std::function<std::optional<WindowOverviewConfiguration>()> BrowserReaderCover::overviewProvider() {
  return lifetime.guard([this]() -> std::optional<WindowOverviewConfiguration> {
    // Every way out of the overview leaves the reader too.
    return inputs.host.overview.overviewConfiguration().dismissing(lifetime.guard([this] {
      // `closeReader` emits its change signal even when nothing is open, hence the test for a
      // reader that has already gone.
      if (inputs.session.presentation()) inputs.session.closeReader();
    }));
  });
}

std::function<std::int64_t()> BrowserReaderCover::windowCountProvider() {
  // The count alone: no dismissing copy of the overview's actions.
  return lifetime.guard(
      [this]() -> std::int64_t { return inputs.host.overview.overviewConfiguration().windowCount(); });
}

std::function<void()> BrowserReaderCover::bookshelfAction() {
  return lifetime.guard([this] { inputs.bookshelf.showReaderBookshelf(); });
}

void BrowserReaderCover::registerPanel() {
  inputs.host.panels.registry().add<ReaderPresentationView>(
      BrowserPanel::readerPresentation,
      {
          .make = [this]() -> std::unique_ptr<ReaderPresentationView> {
            const auto& request = inputs.session.presentation();
            // With no book open there is nothing to build, and the panel gets a null view.
            if (!request) return nullptr;
            // The collector takes this request's id before `reporterFor` is asked for the same id
            // below, so the order does not rest on the change signal having come first.
            readerPresentationChanged();
            return std::make_unique<ReaderPresentationView>(ReaderPresentationInputs{
                .presentation = request->presentation,
                .library = &inputs.library,
                .resumesArchiveEntry = request->resumesArchiveEntry,
                .dismiss = lifetime.guard([this] { inputs.session.closeReader(); }),
                .openBookshelf = bookshelfAction(),
                .onDesktopOverlayChange = {},
                .desktopCommandReporter = commands.reporterFor(request->id()),
                .windowOverview = overviewProvider(),
                .windowCount = windowCountProvider(),
                .desktopDownloadsContent = [this] { return inputs.downloads.section().makeContent(); },
            });
          },
          .isCurrent =
              [this](const ReaderPresentationView& view) {
                const auto& request = inputs.session.presentation();
                // Both parts must match: the same book opened first with `resumesArchiveEntry`
                // false and then true needs a new view.
                return request && view.presentation() == request->presentation &&
                       view.resumesArchiveEntry() == request->resumesArchiveEntry;
              },
      });
}
