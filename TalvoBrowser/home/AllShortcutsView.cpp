/*
 * Builds a vertically scrolling page with a back button and title above a grid of shortcut tiles,
 * inside a column that takes its margins from the width it is given. The grid gets its column
 * count from a callback that reads this same width and the current accessibility flag. A changed
 * list or flag rebuilds the tiles, while a language change rewrites only the title and the back
 * button's texts. Presses leave through the callbacks in inputs.
 */
#include "home/AllShortcutsView.h"

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "home/HomeLayout.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

AllShortcutsView::AllShortcutsView(Inputs in) : inputs(std::move(in)) {
  set_name("home.allShortcuts");
  add_css_class("talvo-home-all");
  // With no sideways scrolling the content has to fit the width, which is why the column count
  // depends on it.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(false);
  set_hexpand(true);
  set_vexpand(true);

  const auto headerHeight = static_cast<int>(AllShortcutsLayout::headerHeight);
  const auto buttonSize = static_cast<int>(AllShortcutsLayout::backButtonSize);
  header.set_size_request(-1, headerHeight);
  back.set_name("home.allShortcuts.back");
  back.add_css_class("talvo-home-back");
  back.set_size_request(buttonSize, buttonSize);
  back.set_valign(Gtk::Align::CENTER);
  back.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::back, static_cast<int>(AllShortcutsLayout::backIconSize)));
  back.signal_clicked().connect([this] {
    if (inputs.back) inputs.back();
  });
  header.append(back);
  title.add_css_class("talvo-home-all-title");
  title.set_hexpand(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_single_line_mode(true);
  header.append(title);
  // Balances the back button so the title stays centred.
  balance.set_size_request(buttonSize, buttonSize);
  balance.set_can_target(false);
  header.append(balance);
  column.append(header);

  // The grid is made before widthColumn, so the callback checks for null and counts columns for
  // width 0 until the column exists.
  grid = std::make_unique<HomeTileGrid>([this] {
    const double width = widthColumn ? widthColumn->givenWidth() : 0;
    return HomeTileGrid::Metrics{AllShortcutsLayout::columnCount(width, inputs.accessibility),
                                 AllShortcutsLayout::columnSpacing, AllShortcutsLayout::rowSpacing};
  });
  grid->set_margin_top(static_cast<int>(AllShortcutsLayout::gridTopPadding));
  column.append(*grid);
  widthColumn = std::make_unique<HomeWidthColumn>(column, [](double width) {
    return HomeWidthColumn::Frame{AllShortcutsLayout::contentMaxWidth(width), AllShortcutsLayout::horizontalPadding(width),
                                  AllShortcutsLayout::topPadding, AllShortcutsLayout::bottomPadding};
  });
  set_child(*widthColumn);
  rebuildTiles();

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

AllShortcutsView::~AllShortcutsView() {
  // The language callback uses this object, so it is cut off first. The child is then taken out of
  // the scrolled window, because widthColumn is owned by a unique_ptr and destroyed with the
  // members.
  languageConnection.reset();
  unset_child();
}

void AllShortcutsView::applyTexts() {
  title.set_text(AppLanguage::localized("home.shortcuts"));
  // The button shows only an icon, so the label gives it a name for assistive tools.
  setAccessibleLabel(back, AppLanguage::localized("common.back"));
  palvik::setTooltip(back, AppLanguage::localized("common.back"));
}

void AllShortcutsView::update(std::vector<HomeShortcut> shortcuts, bool accessibility) {
  // Equal values keep the present tiles, and with them the pointers handed out by tiles(). Any
  // difference, even in one shortcut, makes a new button for each entry.
  if (shortcuts == inputs.shortcuts && accessibility == inputs.accessibility) return;
  inputs.shortcuts = std::move(shortcuts);
  inputs.accessibility = accessibility;
  rebuildTiles();
}

void AllShortcutsView::rebuildTiles() {
  std::vector<std::unique_ptr<Gtk::Widget>> cells;
  for (const auto& shortcut : inputs.shortcuts) {
    cells.push_back(std::make_unique<HomeShortcutButton>(HomeShortcutButton::Inputs{
        .item = {shortcut, false},
        .sizes = {AllShortcutsLayout::tileOuterSize, AllShortcutsLayout::tileImageSize,
                  AllShortcutsLayout::tileLabelWidth},
        .accessibility = inputs.accessibility,
        .coordinateSpace = inputs.coordinateSpace,
        .open = inputs.open,
        .showActions = inputs.showActions,
        .iconServices = inputs.iconServices,
    }));
  }
  grid->setCells(std::move(cells));
}

std::vector<HomeShortcutButton*> AllShortcutsView::tiles() const {
  std::vector<HomeShortcutButton*> tiles;
  // The cast holds because rebuildTiles fills the grid with HomeShortcutButton objects and nothing
  // else.
  for (const auto& cell : grid->cells()) tiles.push_back(static_cast<HomeShortcutButton*>(cell.get()));
  return tiles;
}
