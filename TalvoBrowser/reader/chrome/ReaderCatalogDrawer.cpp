/*
 * Stacks the dim layer, the sliding catalog with its outside area, and the bookmark actions, and
 * passes what the user does there on to the chrome's actions. update() stores the inputs, and
 * refresh() pushes them together with the chosen bookmark into the child widgets. Choosing or
 * clearing a bookmark therefore needs just a refresh, without new inputs. Closing is a request to
 * set no panel; the slide itself happens when setOpen() is called.
 */
#include "reader/chrome/ReaderCatalogDrawer.h"

#include <fmt/format.h>

#include "app/style/WidgetCss.h"

namespace reader {

ReaderCatalogDrawer::ReaderCatalogDrawer() : catalog(*this), outside("reader.catalog.outside", {}) {
  set_name("reader.catalog.drawer");
  set_hexpand(true);
  set_vexpand(true);
  dim.set_hexpand(true);
  dim.set_vexpand(true);
  // Purely visual: clicks beside the panel are meant for the outside area in the row above it.
  dim.set_can_target(false);
  // A colour the renderer fills, not a window-sized picture drawn and uploaded on each opening.
  applyWidgetCss(dim, fmt::format("box {{ background: rgba(0,0,0,{}); }}", dimOpacity));
  set_child(dim);
  catalog.set_hexpand(false);
  // Only as wide as the panel: the revealer then lays the panel out at its own width in every frame.
  slide.set_transition_type(Gtk::RevealerTransitionType::SLIDE_RIGHT);
  slide.set_transition_duration(chromeTransitionMilliseconds);
  slide.set_halign(Gtk::Align::START);
  slide.set_hexpand(false);
  // Starts closed, so the first setOpen(true) has a change to animate.
  slide.set_reveal_child(false);
  slide.set_child(catalog);
  row.append(slide);
  outside.set_hexpand(true);
  outside.setTapped([this] { closeCatalog(); });
  row.append(outside);
  add_overlay(row);
  actions.set_visible(false);
  add_overlay(actions);
}

void ReaderCatalogDrawer::setOpen(bool open) {
  if (slide.get_reveal_child() != open) slide.set_reveal_child(open);
}

void ReaderCatalogDrawer::clearActionBookmark() {
  if (!chosen) return;
  chosen.reset();
  refresh();
}

void ReaderCatalogDrawer::jumpToChosenBookmark() {
  if (!chosen) return;
  // Copied because clearing empties chosen. The dialog is hidden before the jump, so it isn't left
  // over the page.
  const auto bookmark = *chosen;
  clearActionBookmark();
  openBookmark(bookmark);
}

void ReaderCatalogDrawer::removeChosenBookmark() {
  if (!chosen) return;
  // The id is taken before clearing, which would leave nothing to read it from.
  const auto id = chosen->id;
  clearActionBookmark();
  current.actions->removeBookmark(id);
}

void ReaderCatalogDrawer::showActions(const ReaderBookmark& bookmark) {
  chosen = bookmark;
  refresh();
}

void ReaderCatalogDrawer::goToChunk(std::int64_t chunk) { current.actions->goToChunk(chunk); }

void ReaderCatalogDrawer::setTab(ReaderCatalogTab tab) { current.actions->setCatalogTab(tab); }

void ReaderCatalogDrawer::openBookmark(const ReaderBookmark& bookmark) {
  current.actions->openBookmark(bookmark);
  closeCatalog();
}

void ReaderCatalogDrawer::closeCatalog() { current.actions->setPanel(std::nullopt); }

void ReaderCatalogDrawer::update(const TalvoReaderChromeInputs& inputs, double containerWidth) {
  current = inputs;
  // A container of 800 gives a panel of 314 with an outside area beside it; one of 300 gives a
  // panel of 300 and none.
  width = panelWidth(containerWidth);
  refresh();
}

void ReaderCatalogDrawer::refresh() {
  catalog.set_size_request(static_cast<int>(width), -1);
  // No room left beside the panel: no outside area to click.
  outside.set_visible(width > 0 && width >= maximumPanelWidth);
  catalog.update(ReaderCatalogPanelValues{
      .title = current.title,
      .theme = current.theme,
      .chapters = current.chapters,
      .currentChunkIndex = current.currentChunkIndex,
      .bookmarks = current.bookmarks,
      .tab = current.catalogTab,
      .panelWidth = width,
      .hasActionBookmark = chosen.has_value(),
  });
  actions.set_visible(chosen.has_value());
  // Before the first layout the drawer's width is 0, which would squeeze the card, so the card's
  // full width is used until then.
  actions.setAvailableWidth(get_width() > 0 ? get_width() : ReaderBookmarkActionDialog::maximumCardWidth);
  actions.update(current.theme);
}

} // namespace reader
