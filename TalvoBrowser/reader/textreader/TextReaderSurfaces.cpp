/*
 * Feeds the page curl and the automatic scrolling strip from the reader model and passes their
 * taps, turns and progress back to it. The path runs from update() through apply(), which packs
 * the model's state into a values object for each surface in use; the surfaces call back later to
 * have the widgets for a page or row made by spreadView(). The page area gets plain pointers to
 * the surfaces, so they are taken from it before they are replaced or destroyed. Reports may
 * arrive while apply() is still running, and it is written to be entered again.
 */
#include "reader/textreader/TextReaderSurfaces.h"

#include <algorithm>

#include "reader/screen/ReaderBackgroundTexture.h"
#include "reader/surfaces/ReaderAutoScrollMotion.h"
#include "reader/textreader/TextReaderCurlPages.h"
#include "reader/textreader/pages/ReaderPageGestures.h"

namespace reader {

namespace {

// Rounds to whole pixels and never gives less than 1, so an unset or tiny size still makes a valid
// size request: 0.3 and 0 both become 1.
int pixels(double value) { return std::max(static_cast<int>(std::lround(value)), 1); }

} // namespace

// The pages of one spread, placed as the page area places them; on a curl
// page, under the status line that belongs to it.
class TextReaderSurfaces::PageContent : public Gtk::Widget {
public:
  // Each page with its cell, so that new highlights can be set without building the page again.
  // The cells belong to `owned`.
  std::vector<std::pair<ReaderPageSlice, ReaderPageCell*>> cells;
  // Runs first in the destructor, while the cells still exist; it takes this content out of the
  // surfaces' list of live pages.
  std::function<void(PageContent*)> gone;

  // `owned` and `places` grow together and share an index, which size_allocate_vfunc relies on.
  // The origin is in this widget's own coordinates.
  void put(std::unique_ptr<ReaderPageCell> cell, const ReaderPageSlice& page, ReaderPoint origin) {
    cell->set_parent(*this);
    cells.emplace_back(page, cell.get());
    places.push_back(origin);
    owned.push_back(std::move(cell));
  }
  // The line spans the whole page, as the chrome's does over the pages;
  // `redrawn` runs when it changes on its own (its clock).
  void setStatus(const ReaderPassiveStatusValues& values, std::function<void()> backToBookshelf,
                 ReaderStatusClock& clock, std::function<void()> redrawn) {
    // The status widget is built once, and a later call updates it. The clock is therefore the one
    // from the first call, and it has to outlive this content.
    if (!status) {
      status = std::make_unique<ReaderPassiveStatus>(ReaderBatteryProvider::system(), backToBookshelf, clock);
      status->set_parent(*this);
    }
    status->update(values, std::move(backToBookshelf));
    statusRedrawn = status->lineChanged.connect(std::move(redrawn));
  }
  // GTK wants a widget's children unparented before the widget itself is finalized, and a custom
  // widget like this one has to do that by hand.
  ~PageContent() override {
    if (gone) gone(this);
    // Each cell lets go of its text view before it goes.
    for (auto& cell : owned) cell->unparent();
    if (status) status->unparent();
  }

protected:
  // Asks for no size of its own: the surface decides the size and the cells sit at fixed places,
  // so the pages can't push the window wider.
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  // Cells get their natural size at their place, whatever size this widget was given. GTK also
  // expects a widget to be measured before it is allocated, so the measure calls must stay.
  void size_allocate_vfunc(int width, int height, int) override {
    for (std::size_t i = 0; i < owned.size(); ++i) {
      int minimum = 0, natural = 0, baseline = -1;
      owned[i]->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
      const int width = natural;
      owned[i]->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, baseline, baseline);
      owned[i]->size_allocate(Gtk::Allocation(static_cast<int>(std::lround(places[i].x)),
                                              static_cast<int>(std::lround(places[i].y)), width, natural),
                              -1);
    }
    if (status) {
      int minimum = 0, natural = 0, baseline = -1;
      status->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, baseline, baseline);
      // Never less than the line's minimum height, as GTK warns about a smaller allocation.
      status->size_allocate(Gtk::Allocation(0, 0, width, std::max(height, minimum)), -1);
    }
  }

private:
  std::vector<std::unique_ptr<ReaderPageCell>> owned;
  std::vector<ReaderPoint> places;
  std::unique_ptr<ReaderPassiveStatus> status;
  runtime::ScopedConnection statusRedrawn;
};

// Hooks into the session and the model, then builds the surfaces. They get no values yet, since
// the container's size is unknown until the first update().
TextReaderSurfaces::TextReaderSurfaces(TextReaderModel& owner, TextReaderPageArea& area, Gtk::Widget& view,
                                       std::function<ReaderPageHighlights(const ReaderPageSlice&)> pageHighlights)
    : model(owner), pages(area), screen(view), highlights(std::move(pageHighlights)) {
  auto& session = model.autoPageSession();
  // Lets the paging session ask whether a curl that was requested is still unfinished.
  session.setCurlCommandPending([this] { return model.pageTurning().nativeCurlCommand().has_value(); });
  // A cover turn waits until the turned spread is on screen.
  session.setRenderPass([this](std::function<void()> done) { frames->afterNextPaint(screen, std::move(done)); });
  modelConnections += model.highlightsChanged.connect([this] { refreshHighlights(); });
  // Curl pages carry the query: a keystroke draws them again.
  modelConnections += model.find().findChanged.connect([this] {
    if (model.pageTurning().curlActive()) apply();
  });
  build();
}

// The order matters: the model's signals go first, then the session hooks that capture this
// object, then the page area's pointers, and the surfaces last. Curl pages that go with their
// surface still erase themselves from liveContent, which is alive at that point.
TextReaderSurfaces::~TextReaderSurfaces() {
  // Taking the surfaces down below must not rebuild them.
  modelConnections.reset();
  auto& session = model.autoPageSession();
  session.setCurlCommandPending({});
  session.setRenderPass({});
  pages.setCurlSurface(nullptr);
  pages.setAutoScrollSurface(nullptr);
  model.pageTurning().setCurlSurfaceAttached(false);
  curl.reset();
  scroll.reset();
}

// The surfaces take the frame source when they are made, so a new one means new surfaces, which
// then need the model's state again. The render pass hook reads `frames` when it runs and follows
// the change by itself.
void TextReaderSurfaces::setFrameSource(std::shared_ptr<ReaderFrameSource> source) {
  frames = std::move(source);
  build();
  apply();
}

// The clock isn't part of a curl page's id, so pages already made would not be told apart from
// ones on the new clock; new surfaces start without any. The clock is kept by pointer and must
// outlive this object.
void TextReaderSurfaces::setStatusClock(ReaderStatusClock& clock) {
  statusClock = &clock;
  build();
  apply();
}

// The page area lets go of the old surfaces before the assignments below destroy them.
void TextReaderSurfaces::build() {
  pages.setCurlSurface(nullptr);
  pages.setAutoScrollSurface(nullptr);
  curl = std::make_unique<ReaderNativePageCurl>(frames);
  scroll = std::make_unique<ReaderContinuousAutoScrollSurface>(frames);
  pages.setCurlSurface(curl.get());
  pages.setAutoScrollSurface(scroll.get());
  model.pageTurning().setCurlSurfaceAttached(true);
}

// An empty item list counts as not shown, so the ordinary pages stay until the session has
// something to scroll.
bool TextReaderSurfaces::autoScrollShown() const {
  const auto& session = model.autoPageSession();
  return model.overlays().isAutoPaging() && session.effectiveMode() == ReaderAutoPageMode::scroll &&
         !session.scrollItems().empty();
}

void TextReaderSurfaces::update(ReaderSize container, bool rtl) {
  containerSize = container;
  rightToLeft = rtl;
  apply();
}

// Hands the current model state to whichever surface is in use. A call made from within a pass
// just sets applyAgain; the outer call then loops, so the surfaces end on the newest state without
// nested updates.
void TextReaderSurfaces::apply() {
  // A surface's report may change the model while it takes new values: the
  // newest state is applied once the current pass is done.
  if (applying) {
    applyAgain = true;
    return;
  }
  applying = true;
  do {
    applyAgain = false;
    // Without a document or finished pagination there is no spread to show, and the surfaces keep
    // the values they had.
    if (!model.loading().document() || !model.pagination().paginationReady() ||
        model.pagination().currentSpreadPages().empty())
      break;

    if (model.pageTurning().curlActive()) {
      curl->set_size_request(pixels(containerSize.width), pixels(containerSize.height));
      ReaderNativePageCurlValues values;
      const ReaderPageTarget here{model.pagination().currentChunkIndex(), model.pagination().currentPageIndex(),
                                  model.pagination().currentPages()};
      values.currentPage = curlPage(here, model.pagination().currentSpreadPages());
      // Left unset when there is no page on that side, as at the start of the book; the next page
      // works the same way.
      if (auto before = model.pagination().adjacentPageTarget(false))
        values.previousPage = curlPage(*before, model.pageTurning().previousSpreadPages());
      if (auto after = model.pagination().adjacentPageTarget(true))
        values.nextPage = curlPage(*after, model.pageTurning().nextSpreadPages());
      values.command = model.pageTurning().nativeCurlCommand();
      values.gesturesEnabled = !model.overlays().panel() && !model.overlays().isReaderFindVisible();
      // Panel, find bar and turn limits are read when the tap comes, not when the values are made,
      // so a tap is judged by the state of that moment.
      values.tapAction = [this](ReaderPoint location, ReaderSize size) {
        return curlTapAction(location, size,
                             {model.overlays().panel().has_value(), model.overlays().isReaderFindVisible(),
                              model.pageTurning().canTurnBackward(), model.pageTurning().canTurnForward()});
      };
      values.controlsRequested = [this] { model.overlays().setPanel(TalvoReaderPanel::controls); };
      values.turnCompleted = [this](bool forward) { model.pageTurning().nativeCurlTurnCompleted(forward); };
      // The curl reports just the distance dragged, so it also serves as the predicted one.
      values.dragEnded = [this](double dx, double dy) { swipe({dx, dy}, {dx, dy}); };
      curl->update(std::move(values));
    } else if (const auto& pending = model.pageTurning().nativeCurlCommand()) {
      // The curl went from the screen (paging started, another mode) before it
      // finished: the turn asked for is made, or no turn could be made again.
      model.pageTurning().nativeCurlTurnCompleted(pending->forward);
    }

    if (autoScrollShown()) {
      const auto& geometry = model.pagination().screenGeometry();
      const auto& session = model.autoPageSession();
      const auto sessionID = session.scrollSessionID();
      const auto& settings = model.settings();
      // As many pages as the spread has, with the gaps between them: two pages of 400 and a gap of
      // 30 give 830. It has to agree with spreadWidth in spreadView, which places the rows' pages.
      const double width =
          geometry.viewport.width * static_cast<double>(std::max<std::int64_t>(geometry.spreadCount, 1)) +
          std::max(geometry.gap, 0.0) * static_cast<double>(std::max<std::int64_t>(geometry.spreadCount - 1, 0));
      scroll->set_size_request(pixels(width), pixels(geometry.viewport.height));
      ReaderContinuousAutoScrollValues values;
      values.items = session.scrollItems();
      values.viewportHeight = geometry.viewport.height;
      values.pointsPerSecond = autoScrollPointsPerSecond(settings.autoPageSpeed);
      values.sessionID = sessionID;
      // Changes with the layout, theme, night mode or reading direction, all of which alter how a
      // row looks. Theme 2 by day, right to left, ends in ":2:0:1". The speed is left out, as it
      // doesn't affect the drawing.
      values.renderRevision = model.pagination().paginationLayoutID(geometry.viewport, geometry.spreadCount) + ":" +
                              std::to_string(settings.themeRawValue) + ":" +
                              std::to_string(settings.isNightModeEnabled) + ":" + std::to_string(rightToLeft);
      values.render = [this](const ReaderAutoScrollSpread& spread) -> std::unique_ptr<Gtk::Widget> {
        return spreadView(spread.pages, false);
      };
      auto& paging = model.autoPageSession();
      // The callbacks carry the session id of this pass, not the one current when they run, so the
      // session can tell a late report of an earlier strip from its own.
      values.didShowItem = [&paging, sessionID](std::int64_t row) { paging.autoScrollDidShowItem(row, sessionID); };
      values.requestMore = [&paging, sessionID] { paging.autoScrollRequestMore(sessionID); };
      values.reachedEnd = [&paging, sessionID] { paging.autoScrollReachedEnd(sessionID); };
      scroll->update(std::move(values));
    }
  } while (applyAgain);
  applying = false;
}

// Describes one curl page without building it. Whatever changes the look of the page, apart from
// highlights set in place and the clock, has to go into the identity, or the page keeps its id and
// the change goes unnoticed.
ReaderNativeCurlPage TextReaderSurfaces::curlPage(const ReaderPageTarget& target,
                                                  const std::vector<ReaderPageSlice>& spread) {
  const auto& settings = model.settings();
  const auto& geometry = model.pagination().screenGeometry();
  // Night mode sets the chosen texture aside and follows the theme.
  const auto texture =
      settings.isNightModeEnabled ? ReaderBackgroundTexture::followTheme : settings.displayedBackgroundTexture();
  TextReaderCurlPageIdentity identity;
  identity.chunkIndex = target.chunkIndex;
  identity.pageIndex = target.pageIndex;
  identity.spreadCount = geometry.spreadCount;
  // The pages' own ids too: pages of the old layout may still be shown in a new
  // geometry for a moment, and must not be kept once the new pages come.
  identity.layoutID = model.pagination().paginationLayoutID(geometry.viewport, geometry.spreadCount);
  for (const auto& page : spread) identity.layoutID += "|" + page.id();
  identity.contentRect = {geometry.contentOrigin.x, geometry.contentOrigin.y, containerSize.width,
                          containerSize.height};
  identity.statusFrame = statusFrame();
  const auto status = statusLine(target);
  identity.chapterCurrentPage = status.chapterPageInfo.currentPage;
  identity.chapterTotalPages = status.chapterPageInfo.totalPages;
  identity.themeRawValue = static_cast<std::int64_t>(settings.displayedTheme());
  identity.backgroundTextureRawValue = toRaw(texture);
  // The query and the match count just while the find bar is visible, so closing the bar changes
  // the id and the page is drawn without them.
  identity.findQuery = model.overlays().isReaderFindVisible() ? model.find().readerFind().query : std::string();
  if (const auto& match = model.find().readerFind().activeMatch; match && model.overlays().isReaderFindVisible()) {
    identity.findMatchChunk = match->chunkIndex;
    identity.findMatchLocation = match->range.location;
  }
  ReaderNativeCurlPage page;
  page.id = curlPageID(identity);
  page.background.id = curlBackgroundID(identity.themeRawValue, identity.backgroundTextureRawValue);
  page.background.color = settings.pageBackgroundColor();
  if (auto name = assetName(texture)) page.background.imageName = std::string(*name);
  // Runs when the surface wants the widget. The pages and status values are copies from now, while
  // the geometry and text style are read when it runs.
  page.makeContent = [this, spread, status, id = page.id]() -> std::unique_ptr<Gtk::Widget> {
    auto content = spreadView(spread, true);
    // The surface and its pages go together.
    content->setStatus(status, backToBookshelf(), *statusClock, [this, id] { curl->pageRedrawn(id); });
    return content;
  };
  return page;
}

ReaderRect TextReaderSurfaces::statusFrame() const {
  // The chrome's frame: the whole screen, which the curl page fills.
  return {0, 0, containerSize.width, containerSize.height};
}

// The total comes from the target's own pages. A neighbouring page may lie in another chapter,
// whose count differs from the current one.
ReaderPassiveStatusValues TextReaderSurfaces::statusLine(const ReaderPageTarget& target) const {
  const auto info = model.pagination().chapterPageInfo(target.chunkIndex, target.pageIndex,
                                                       static_cast<std::int64_t>(target.pages.size()));
  // No safe areas on the desktop, as for the chrome.
  return passiveStatusValues(model.loading().shownChapters(), model.loading().shownBookTitle(), info,
                             model.settings().displayedTheme(), ReaderEdgeInsets{});
}

// Captures the model rather than this object, so the returned function depends on the model's
// lifetime alone.
std::function<void()> TextReaderSurfaces::backToBookshelf() const {
  if (auto open = model.readerInputs().openBookshelf) return open;
  return [&reader = model] { reader.commands().dismiss(); };
}

// Places the pages of a spread side by side, for a curl page or a strip row. Pages beyond the
// spread count are dropped, and a short spread leaves its last place empty.
std::unique_ptr<TextReaderSurfaces::PageContent>
TextReaderSurfaces::spreadView(const std::vector<ReaderPageSlice>& spread, bool fullPage) {
  const auto& geometry = model.pagination().screenGeometry();
  const auto style = model.pagination().spreadLayout().textStyle();
  const double step = geometry.viewport.width + std::max(geometry.gap, 0.0);
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(geometry.spreadCount, 1));
  const double spreadWidth = step * static_cast<double>(count) - std::max(geometry.gap, 0.0);
  // A curl page is the whole screen; a strip row is the spread alone.
  const double originX = fullPage ? geometry.contentOrigin.x : 0;
  const double originY = fullPage ? geometry.contentOrigin.y : 0;
  auto content = std::make_unique<PageContent>();
  // A strip row draws only; a curl page's status line takes clicks.
  content->set_can_target(fullPage);
  for (std::size_t i = 0; i < spread.size() && i < count; ++i) {
    auto cell = std::make_unique<ReaderPageCell>(silentCells);
    cell->set_can_target(false);
    cell->show(spread[i], style, geometry.viewport);
    if (highlights) cell->setHighlights(highlights(spread[i]));
    // From right to left the first page goes to the right edge: with width 400, gap 30 and two
    // pages it lands at 830 - 400 - 0 = 430, the second at 830 - 400 - 430 = 0.
    const double x = rightToLeft ? spreadWidth - geometry.viewport.width - step * static_cast<double>(i)
                                 : step * static_cast<double>(i);
    content->put(std::move(cell), spread[i], {originX + x, originY});
  }
  // Registers the content for refreshHighlights until it is destroyed. Just the key matters; the
  // map's value isn't read. Strip rows stay out and take their highlights when they are built.
  if (fullPage) {
    liveContent[content.get()] = true;
    content->gone = [this](PageContent* gone) { liveContent.erase(gone); };
  }
  return content;
}

// Sets the highlights on existing cells, so moving speech or a new match doesn't need new page
// widgets.
void TextReaderSurfaces::refreshHighlights() {
  if (!highlights) return;
  for (auto& [content, live] : liveContent)
    for (auto& [page, cell] : content->cells) cell->setHighlights(highlights(page));
}

// The two sizes hold signed distances, across and down. Reading direction decides which way counts
// as forward, and nothing turns while a panel or the find bar is open.
void TextReaderSurfaces::swipe(ReaderSize translation, ReaderSize predicted) {
  if (model.overlays().panel() || model.overlays().isReaderFindVisible()) return;
  switch (readerSwipeDirection(translation, predicted, model.loading().readsRightToLeft())) {
  case ReaderSwipeDirection::forward: model.pageTurning().turnPage(true, true); break;
  case ReaderSwipeDirection::backward: model.pageTurning().turnPage(false, true); break;
  case ReaderSwipeDirection::none: break;
  }
}

} // namespace reader
