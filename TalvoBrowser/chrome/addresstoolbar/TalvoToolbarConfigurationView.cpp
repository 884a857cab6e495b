/*
 * Builds the toolbar editor's widgets and keeps them in step with one working list of actions.
 * Clicks and drags change that list first, and the tile grid and preview row are then rebuilt or
 * reordered from it. A width probe reports size changes, which select the narrow or wide form and
 * set the room that the preview's spacers are measured against. Work that would disturb widgets
 * during an event or a layout pass waits for an idle callback. done() hands the list to save and
 * then dismisses, while cancel() just dismisses.
 */
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "chrome/addresstoolbar/AddressToolbarStyle.h"
#include "chrome/addresstoolbar/TalvoToolbarIcons.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

namespace {

using A = TalvoToolbarAction;

// applyForm() picks between the Narrow and Wide values. The bar's side margins are also subtracted
// in widthChanged(), and the grid's side margins and column spacing enter the column count, so a
// change here moves those results too.
constexpr struct {
  int sideNarrow = 10, sideWide = 22;
  int availableTop = 18, availableTopWide = 22;
  int previewBottom = 14;
  int barSideNarrow = 3, barSideWide = 2, barBottom = 34;
  int gridSideNarrow = 2, gridSideWide = 10, gridTop = 16, gridBottom = 18;
  int columnSpacing = 2, rowSpacing = 16;
  int headerSpacingNarrow = 4, headerSpacingWide = 18;
  int titleLeading = 10;
  int tileSpacing = 5;
  int tileTitleHeight = 28;
  int addressWidth = 146, addressHeight = 38;
  int timeWidth = 55;
  int spacerHeight = 40;
} editorLayout;

std::string rawName(TalvoToolbarAction action) { return std::string(toRaw(action)); }

// Returns the button it was given, so that the call can sit inside an append(). The managed image
// belongs to the button.
Gtk::Button& titleButton(Gtk::Button& button, TalvoIconAsset icon, const char* name) {
  auto* image = Gtk::make_managed<TalvoIcon>(icon, TalvoToolbarConfigurationView::titleIconSize);
  button.set_child(*image);
  button.set_has_frame(false);
  button.set_size_request(TalvoToolbarConfigurationView::titleButtonSize,
                          TalvoToolbarConfigurationView::titleButtonSize);
  button.set_name(name);
  return button;
}

} // namespace

// The parameters save and dismiss hide the members of the same names and have been moved from, so
// the body must not call them directly. The handlers go through done() and cancel(), which use the
// members.
TalvoToolbarConfigurationView::TalvoToolbarConfigurationView(TalvoToolbarActionList actions,
                                                             std::function<void(const TalvoToolbarActionList&)> save,
                                                             std::function<void()> dismiss)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), list(std::move(actions)), save(std::move(save)),
      dismiss(std::move(dismiss)) {
  set_name("toolbar-configuration");
  installAddressToolbarStyle(get_display());
  add_css_class("talvo-toolbar-editor");
  set_hexpand(true);
  set_vexpand(true);
  // In a vertical box an expanding child receives the full width, so the probe's width is the
  // editor's. It asks for no height and takes no pointer events.
  probe.set_hexpand(true);
  probe.set_can_target(false);
  probe.changed = [this](int width) { widthChanged(width); };
  append(probe);
  buildTitleBar();
  // Escape leaves without saving, as the back and close controls do.
  dismissOnEscape(*this, [this] { cancel(); });

  availableTitle.add_css_class("talvo-editor-section");
  availableHint.add_css_class("talvo-editor-hint");
  previewTitle.add_css_class("talvo-editor-section");
  previewHint.add_css_class("talvo-editor-hint");
  for (auto* label : {&availableTitle, &availableHint, &previewTitle, &previewHint}) {
    label->set_xalign(0);
    label->set_wrap(true);
  }
  availableHeader.append(availableTitle);
  availableHeader.append(availableHint);
  append(availableHeader);

  grid.set_name("toolbar.availableGrid");
  // The buttons inside the tiles handle the clicks, so the flow box needs no selection of its own.
  grid.set_selection_mode(Gtk::SelectionMode::NONE);
  grid.set_homogeneous(true);
  grid.set_column_spacing(editorLayout.columnSpacing);
  grid.set_row_spacing(editorLayout.rowSpacing);
  grid.set_valign(Gtk::Align::START);
  grid.set_margin_top(editorLayout.gridTop);
  grid.set_margin_bottom(editorLayout.gridBottom);
  // The tiles stay where they are while the pointer is over them: quick clicks land on what was aimed at.
  auto overGrid = Gtk::EventControllerMotion::create();
  overGrid->signal_enter().connect([this](double, double) { pointerOverGrid(true); });
  overGrid->signal_leave().connect([this] { pointerOverGrid(false); });
  grid.add_controller(overGrid);
  gridScroller.set_child(grid);
  gridScroller.set_vexpand(true);
  // With no horizontal scrolling the tiles have to fit the width, which is why applyForm() fixes
  // the number of columns.
  gridScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(gridScroller);

  previewHeader.append(previewTitle);
  previewHeader.append(previewHint);
  previewHeader.set_margin_bottom(editorLayout.previewBottom);
  append(previewHeader);

  previewBar.add_css_class("talvo-editor-preview");
  previewBar.set_name("toolbar.preview");
  previewBar.set_size_request(-1, previewHeight);
  previewBar.set_margin_bottom(editorLayout.barBottom);
  // A preview shorter than the bar sits at its trailing end.
  previewRow.set_halign(Gtk::Align::END);
  previewRow.set_hexpand(true);
  previewScroller.set_child(previewRow);
  // EXTERNAL lets the row be wider than the bar without showing a scrollbar or forcing the editor
  // to grow to the row's width.
  previewScroller.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  previewScroller.set_hexpand(true);
  // A preview wider than the bar first shows its trailing end.
  previewScroller.get_hadjustment()->signal_changed().connect([this] {
    // The changed signal reports new bounds or a new page size, not a new value, so the user's own
    // scrolling is not undone. With an upper bound of 600 and a page of 400 the value becomes 200;
    // when the row fits, the two are equal and it becomes 0.
    auto adjustment = previewScroller.get_hadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  });
  previewBar.append(previewScroller);
  append(previewBar);

  // Sets the texts of the fixed widgets. Tiles and preview cells fetch their texts while being
  // built, so the language handler has to rebuild them as well.
  auto applyTexts = [this] {
    title.set_text(AppLanguage::localized("toolbar.configuration"));
    availableTitle.set_text(AppLanguage::localized("toolbar.available"));
    availableHint.set_text(AppLanguage::localized("toolbar.addHint"));
    previewTitle.set_text(AppLanguage::localized("toolbar.preview"));
    previewHint.set_text(AppLanguage::localized("toolbar.removeReorderHint"));
    setAccessibleLabel(backControl, AppLanguage::localized("common.cancel"));
    setAccessibleLabel(closeControl, AppLanguage::localized("common.cancel"));
    setAccessibleLabel(doneControl, AppLanguage::localized("common.done"));
    setAccessibleLabel(previewBar, AppLanguage::localized("toolbar.preview"));
  };
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this, applyTexts] {
    applyTexts();
    rebuildGrid();
    rebuildPreview();
  });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyLook(); });
  applyLook();
  // No width has been reported yet, so the form starts narrow with four columns, and spacers are
  // first measured against a width of 0. The probe's first report corrects both.
  applyForm();
  rebuildGrid();
  rebuildPreview();
}

TalvoToolbarConfigurationView::~TalvoToolbarConfigurationView() = default;

// Back and close both cancel. The title expands, which pushes close and done to the trailing end
// of the bar.
void TalvoToolbarConfigurationView::buildTitleBar() {
  titleBar.add_css_class("talvo-editor-titlebar");
  titleBar.set_size_request(-1, titleBarHeight);
  titleBar.append(titleButton(backControl, TalvoIconAsset::back, "toolbar.editor.back"));
  title.add_css_class("talvo-editor-title");
  title.set_name("toolbar.editor.title");
  title.set_margin_start(editorLayout.titleLeading);
  title.set_hexpand(true);
  title.set_xalign(0);
  titleBar.append(title);
  titleBar.append(titleButton(closeControl, TalvoIconAsset::close, "toolbar.editor.close"));
  titleBar.append(titleButton(doneControl, TalvoIconAsset::done, "toolbar.editor.done"));
  backControl.signal_clicked().connect([this] { cancel(); });
  closeControl.signal_clicked().connect([this] { cancel(); });
  doneControl.signal_clicked().connect([this] { done(); });
  append(titleBar);
}

// Reads the current scheme from the monitor instead of taking it as an argument, so the
// constructor and the signal handler can share it.
void TalvoToolbarConfigurationView::applyLook() {
  if (palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark)
    add_css_class("talvo-editor-dark");
  else
    remove_css_class("talvo-editor-dark");
}

// Lays out both headers, the grid and the bar for the form held in wide, so widthChanged() must
// set that flag before calling this.
void TalvoToolbarConfigurationView::applyForm() {
  const int side = wide ? editorLayout.sideWide : editorLayout.sideNarrow;
  for (auto* header : {&availableHeader, &previewHeader}) {
    header->set_orientation(wide ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    header->set_spacing(wide ? editorLayout.headerSpacingWide : editorLayout.headerSpacingNarrow);
    header->set_margin_start(side);
    header->set_margin_end(side);
  }
  availableHeader.set_margin_top(wide ? editorLayout.availableTopWide : editorLayout.availableTop);
  if (wide)
    availableHeader.set_margin_bottom(editorLayout.availableTopWide);
  else
    availableHeader.set_margin_bottom(0);
  const int gridSide = wide ? editorLayout.gridSideWide : editorLayout.gridSideNarrow;
  grid.set_margin_start(gridSide);
  grid.set_margin_end(gridSide);
  const int barSide = wide ? editorLayout.barSideWide : editorLayout.barSideNarrow;
  previewBar.set_margin_start(barSide);
  previewBar.set_margin_end(barSide);
  const int width = std::max(get_width(), 1);
  // In the wide form each column needs its minimum plus one gap: at a width of 800 the grid has
  // 800 - 20 = 780, and 780 / 86 gives 9 columns. The lower bound of 1 guards against a width too
  // small for a single column, such as the 1 used before the first allocation.
  const int columns =
      wide ? std::max(1, (width - 2 * gridSide) / (wideColumnMinimum + editorLayout.columnSpacing)) : narrowColumns;
  // Equal minimum and maximum pin the count, so the flow box can't choose another one from the
  // tiles' natural sizes.
  grid.set_min_children_per_line(columns);
  grid.set_max_children_per_line(columns);
}

// The probe asks for no space, so it leaves the layout as it is. A baseline of -1 means it has
// none.
void TalvoToolbarConfigurationView::WidthProbe::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                              int& minimum_baseline, int& natural_baseline) const {
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void TalvoToolbarConfigurationView::WidthProbe::size_allocate_vfunc(int width, int, int) {
  // Layout passes at an unchanged width are ignored, so the layout caused by a report doesn't lead
  // to another report. last starts at -1, which lets the first real width through.
  if (width == last) return;
  last = width;
  // Not from inside the layout pass.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, width] {
        if (changed) changed(width);
      },
      *this));
}

// At 700 the form is wide and the preview gets 700 - 4 = 696; at 699 it is narrow and gets 699 - 6
// = 693. The preview is rebuilt because its spacer widths are worked out when the cells are made.
void TalvoToolbarConfigurationView::widthChanged(int width) {
  wide = width >= wideFormWidth;
  applyForm();
  previewWidth = std::max(0, width - 2 * (wide ? editorLayout.barSideWide : editorLayout.barSideNarrow));
  rebuildPreview();
}

// The clock, tab count and spacers are handled before the asset lookup because the catalogue has
// no icon for them. The empty box keeps the returned reference valid for an action that has
// neither an asset nor a branch here.
Gtk::Widget& TalvoToolbarConfigurationView::tileIcon(TalvoToolbarAction action) {
  if (action == A::time) {
    auto& image = makeSymbolImage(SystemSymbol::clock, tileIconSize);
    return image;
  }
  if (action == A::tabs) return *Gtk::make_managed<TalvoToolbarTabIcon>(std::int64_t{sampleTabCount});
  if (isToolbarSpacer(action)) return *Gtk::make_managed<TalvoToolbarSpaceIcon>(tileIconSize);
  if (const auto icon = toolbarActionIcon(action)) return *Gtk::make_managed<TalvoIcon>(*icon, tileIconSize);
  return *Gtk::make_managed<Gtk::Box>();
}

// Throws away the tiles and makes new ones for the actions the list reports as available. Clearing
// the flag first also settles a rebuild that was waiting for the pointer to leave.
void TalvoToolbarConfigurationView::rebuildGrid() {
  gridIsStale = false;
  while (auto* child = grid.get_child_at_index(0)) grid.remove(*child);
  // The stored pointers don't own their buttons, so they must go together with the tiles just
  // removed.
  tiles.clear();
  for (const auto action : list.availableActions()) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("toolbar.available." + rawName(action));
    button->add_css_class("talvo-editor-tile");
    button->set_has_frame(false);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, editorLayout.tileSpacing);
    auto& icon = tileIcon(action);
    // The frame is larger than the icon, so pictures of different kinds take up the same room and
    // the titles line up.
    icon.set_size_request(tileIconFrame, tileIconFrame);
    icon.set_halign(Gtk::Align::CENTER);
    box->append(icon);
    auto* name = Gtk::make_managed<Gtk::Label>(AppLanguage::localized(toolbarActionTitleKey(action)));
    name->add_css_class("talvo-editor-tile-title");
    name->set_justify(Gtk::Justification::CENTER);
    name->set_wrap(true);
    // The line limit takes effect only together with wrapping and ellipsizing: a long title fills
    // two lines and is then cut with an ellipsis.
    name->set_lines(2);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_valign(Gtk::Align::START);
    name->set_size_request(-1, editorLayout.tileTitleHeight);
    box->append(*name);
    button->set_child(*box);
    setAccessibleLabel(*button, AppLanguage::localized(toolbarActionTitleKey(action)));
    setAccessibleDescription(*button, AppLanguage::localized("toolbar.addActionHint"));
    button->signal_clicked().connect([this, action] { add(action); });
    // The flow box wraps the button in a child widget of its own, so tiles records the button
    // itself for later lookups.
    grid.append(*button);
    tiles.emplace_back(action, button);
  }
  // New buttons carry neither the dimmed opacity nor the blink class, so the current highlight has
  // to be applied again.
  refreshHighlight();
}

// Builds the widget shown inside a preview cell, which is not always a label. The new widget is
// managed, so the cell that receives it takes ownership.
Gtk::Widget& TalvoToolbarConfigurationView::previewLabel(TalvoToolbarAction action) {
  switch (action) {
  case A::address: {
    auto* label = Gtk::make_managed<Gtk::Label>(AppLanguage::localized("toolbar.previewAddress"));
    label->add_css_class("talvo-editor-address");
    label->set_size_request(editorLayout.addressWidth, editorLayout.addressHeight);
    label->set_single_line_mode(true);
    return *label;
  }
  case A::time: {
    auto* clock = Gtk::make_managed<TalvoToolbarCurrentTime>();
    clock->set_size_request(editorLayout.timeWidth, previewCellSize);
    return *clock;
  }
  case A::pageInfo: {
    // A sample page counter: the same in every language.
    auto* label = Gtk::make_managed<Gtk::Label>("4/21");
    label->add_css_class("talvo-editor-page-info");
    label->set_size_request(previewCellSize, previewCellSize);
    return *label;
  }
  case A::spacer1:
  case A::spacer2: {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->add_css_class("talvo-editor-spacer");
    // The spacer's width comes from the list and the bar's inner width, cut to whole pixels, and
    // is fixed once the cell is made. A change of width therefore calls for a rebuild of the
    // preview.
    const double width = list.spacerWidth(std::max(previewWidth, 0));
    box->set_size_request(static_cast<int>(width), editorLayout.spacerHeight);
    box->set_valign(Gtk::Align::CENTER);
    return *box;
  }
  case A::tabs: {
    auto* icon = Gtk::make_managed<TalvoToolbarTabIcon>(std::int64_t{sampleTabCount});
    icon->set_size_request(previewCellSize, previewCellSize);
    return *icon;
  }
  default: {
    auto* icon =
        Gtk::make_managed<TalvoIcon>(toolbarActionIcon(action).value_or(TalvoIconAsset::menu), previewIconSize);
    icon->set_size_request(previewCellSize, previewCellSize);
    return *icon;
  }
  }
}

// Replaces each cell, including its drag source and drop target. That makes it unfit for use
// during a drag, where dragEntered() reorders the existing cells instead.
void TalvoToolbarConfigurationView::rebuildPreview() {
  while (auto* child = previewRow.get_first_child()) previewRow.remove(*child);
  cells.clear();
  for (const auto action : list.actions()) {
    auto* cell = Gtk::make_managed<Gtk::Button>();
    cell->set_name("toolbar.preview." + rawName(action));
    cell->add_css_class("talvo-editor-cell");
    cell->set_has_frame(false);
    cell->set_child(previewLabel(action));
    // An insensitive cell takes no clicks, so the required action can't be removed here, and its
    // hint says so.
    cell->set_sensitive(action != A::more);
    setAccessibleLabel(*cell, AppLanguage::localized(toolbarActionTitleKey(action)));
    setAccessibleDescription(
        *cell, AppLanguage::localized(action == A::more ? "toolbar.requiredActionHint" : "toolbar.removeActionHint"));
    cell->signal_clicked().connect([this, action] { remove(action); });

    auto source = Gtk::DragSource::create();
    source->set_actions(Gdk::DragAction::MOVE);
    source->signal_prepare().connect(
        [this, action](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
          // The dragged action is remembered in the editor, and the moves are made from that. The
          // text is there to give the drag a string type that the cells' drop targets accept.
          dragBegan(action);
          Glib::Value<Glib::ustring> value;
          // A Glib value must be given its type before it can be set.
          value.init(Glib::Value<Glib::ustring>::value_type());
          value.set(rawName(action));
          return Gdk::ContentProvider::create(value);
        },
        false);
    cell->add_controller(source);
    auto target = Gtk::DropTarget::create(G_TYPE_STRING, Gdk::DragAction::MOVE);
    target->signal_enter().connect(
        [this, action](double, double) {
          // Moving the cells under the pointer mid-drag: after this handler returns.
          Glib::signal_idle().connect_once(sigc::track_obj([this, action] { dragEntered(action); }, *this));
          // Returning MOVE tells GTK that this cell would take the drop.
          return Gdk::DragAction::MOVE;
        },
        false);
    target->signal_drop().connect(
        [this, action](const Glib::ValueBase&, double, double) { return dropPerformed(action); }, false);
    cell->add_controller(target);
    previewRow.append(*cell);
    // Lookups in cells go by action, so its order needn't follow the row when a drag moves the
    // cells.
    cells.emplace_back(action, cell);
  }
}

// Visits all tiles, so one lit earlier is reset in the same pass. An empty highlighted equals no
// action and leaves none lit.
void TalvoToolbarConfigurationView::refreshHighlight() {
  for (auto& [action, button] : tiles) {
    const bool lit = highlighted == action;
    button->set_opacity(lit ? highlightOpacity : 1.0);
    if (lit)
      button->add_css_class("talvo-editor-blink");
    else
      button->remove_css_class("talvo-editor-blink");
  }
}

// An action the list refuses changes nothing on screen.
void TalvoToolbarConfigurationView::add(TalvoToolbarAction action) {
  if (!list.add(action)) return;
  highlighted = action;
  highlightTimer = runtime::runAfter(highlightDuration, [this, action] {
    // A callback meant for an earlier action must not end a later highlight: if back is added and
    // share soon after, a callback for back finds share here and returns.
    if (highlighted != action) return;
    highlighted.reset();
    refreshHighlight();
  });
  if (pointerInGrid) {
    // The added action's tile stays in place, spent, until the pointer leaves the grid.
    if (auto* added = tile(action)) added->set_sensitive(false);
    gridIsStale = true;
  } else {
    rebuildGrid();
  }
  rebuildPreview();
}

void TalvoToolbarConfigurationView::pointerOverGrid(bool inside) {
  pointerInGrid = inside;
  if (inside || !gridIsStale) return;
  // Not from inside the crossing event: its tiles are still taking part in it.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // Both conditions are tested again because the pointer may have come back, or another
        // rebuild may have run, before the idle callback.
        if (!pointerInGrid && gridIsStale) rebuildGrid();
      },
      *this));
}

// The grid is rebuilt at once, even if a rebuild was pending, so that the removed action can be
// offered again.
void TalvoToolbarConfigurationView::remove(TalvoToolbarAction action) {
  if (!list.remove(action)) return;
  rebuildGrid();
  rebuildPreview();
}

void TalvoToolbarConfigurationView::dragBegan(TalvoToolbarAction action) { dragged = action; }

void TalvoToolbarConfigurationView::dragEntered(TalvoToolbarAction target) {
  // The idle call can arrive after dropPerformed() has cleared dragged, in which case nothing
  // moves. A move the list refuses also leaves the row alone.
  if (!dragged || !list.dragEntered(*dragged, target)) return;
  // The cells move, none is remade: the dragged one carries the drag on.
  Gtk::Button* previous = nullptr;
  // Walks the list in its new order and puts each cell after the one before it. For share, back,
  // more, share goes to the start, back after share and more after back.
  for (const auto action : list.actions()) {
    auto* cell = previewCell(action);
    if (!cell) continue;
    if (previous)
      previewRow.reorder_child_after(*cell, *previous);
    else
      previewRow.reorder_child_at_start(*cell);
    previous = cell;
  }
}

// The list already took its new order while the drag passed over the cells, so the drop just ends
// the drag and reports it as accepted.
bool TalvoToolbarConfigurationView::dropPerformed(TalvoToolbarAction) {
  dragged.reset();
  return true;
}

void TalvoToolbarConfigurationView::done() {
  // Copies: dismissing may destroy this view.
  auto saveList = save;
  auto close = dismiss;
  const auto edited = list.actions();
  // Saving comes first, and from here on only the local copies are used. An empty callback is
  // skipped.
  if (saveList) saveList(edited);
  if (close) close();
}

void TalvoToolbarConfigurationView::cancel() {
  auto close = dismiss;
  if (close) close();
}

// Gives null for an action without a tile. One added while the pointer is over the grid is still
// found until the grid is remade.
Gtk::Button* TalvoToolbarConfigurationView::tile(TalvoToolbarAction action) {
  for (auto& [candidate, button] : tiles)
    if (candidate == action) return button;
  return nullptr;
}

// Gives null when the action has no cell in the preview.
Gtk::Button* TalvoToolbarConfigurationView::previewCell(TalvoToolbarAction action) {
  for (auto& [candidate, button] : cells)
    if (candidate == action) return button;
  return nullptr;
}
