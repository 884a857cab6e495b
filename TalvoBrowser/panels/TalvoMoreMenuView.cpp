/*
 * Builds the widget tree of the more menu once, then repaints it from a set of values and from the
 * state of the window's actions. The build steps fill maps keyed by MoreMenuEntry, and connect,
 * applyTexts and refresh look controls up in them, so the rows have to exist before those run.
 * Apart from the close button, a click goes through connect to actions.run, either directly or by
 * way of closeThen, and moreMenuEntryCommand supplies the command. A click leaves the stored
 * values alone; a new state appears once update brings it and refresh runs. Layout and the
 * backdrop hit test share the same size functions, so they agree on where the panel lies.
 */
#include "panels/TalvoMoreMenuView.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"
#include "panels/PanelCard.h"
#include "panels/PanelsStyle.h"
#include "sitesettings/H5SpeedSetting.h"
#include "sitesettings/WebFontSettings.h"

namespace {

// The card's shadow reaches this far; the layer keeps it inside its clip.
constexpr int shadowRoom = 24;

Gtk::Image& symbolImage(SystemSymbol symbol, int pixelSize) { return makeSymbolImage(symbol, pixelSize); }

// The icon is a managed widget: the container it is added to takes ownership, so each result has
// to be put into a parent.
TalvoIcon& assetIcon(TalvoIconAsset asset, int size) { return *Gtk::make_managed<TalvoIcon>(asset, size); }

// An empty box that expands sideways, so it soaks up spare width and pushes whatever follows it
// towards the end of the row. The minimum keeps a gap when the row is tight; -1 leaves the height
// to GTK.
Gtk::Widget& flexibleSpace(int minimum) {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  space->set_size_request(minimum, -1);
  return *space;
}

std::string onOffText(bool on) { return AppLanguage::localized(on ? l10nKey("common.on") : l10nKey("menu.off")); }

// Returns a reference to the palette's own colour object, not a copy. refresh relies on this when
// it stores the address in a row.
const PaletteColor& onOffColor(bool on) { return on ? TalvoPalette::accent : TalvoPalette::mutedText; }

} // namespace

int moreMenuPanelHeight(int areaHeight, int topInset, bool isFlashNativeAvailable) {
  // Example without inset and with the Flash row: an area 600 high gives 570, one 1000 high gives
  // 970 and is cut to 738, and one 280 high gives 250 and is raised to 260. The lower bound wins
  // over the area, so in a very low window the panel can be taller than the space it has.
  const int available = areaHeight - topInset - 16 - 14;
  if (available < 260) return 260;
  return std::min(available, isFlashNativeAvailable ? 738 : 690);
}

// The cap takes effect from an area width of 668 on (668 − 28 = 640). Below 28 the difference is
// negative and clamps to 0, so the width is never negative.
int moreMenuPanelWidth(int areaWidth) { return std::clamp(areaWidth - 28, 0, 640); }

// Recomputes the centred panel rectangle instead of asking the widgets. Example with the Flash
// row: an area of 1000 × 800 gives a panel of 640 × 738, so x from 180 up to but not including 820
// and y from 31 up to but not including 769 are inside. The room kept for the shadow is not part
// of this rectangle, so a click there counts as backdrop.
bool isOnMoreMenuBackdrop(int areaWidth, int areaHeight, bool isFlashNativeAvailable, double x, double y) {
  const int width = moreMenuPanelWidth(areaWidth);
  const int height = moreMenuPanelHeight(areaHeight, 0, isFlashNativeAvailable);
  // Both operands are int, so an odd remainder is dropped before the conversion to double: 1001 −
  // 640 = 361 gives 180, not 180.5.
  const double left = (areaWidth - width) / 2;
  const double top = (areaHeight - height) / 2;
  return x < left || x >= left + width || y < top || y >= top + height;
}

std::string_view userAgentModeTitleKey(UserAgentMode mode) {
  switch (mode) {
  case UserAgentMode::phone: return l10nKey("userAgent.phone");
  case UserAgentMode::desktop: return l10nKey("userAgent.desktop");
  case UserAgentMode::custom: return l10nKey("userAgent.custom");
  }
  // Reached only by a value outside the three enumerators; it then reads as desktop.
  return l10nKey("userAgent.desktop");
}

// The size callback reads current and the layer wraps cardFrame; both members are declared before
// panelLayer and so exist when it is constructed. In the body, build has to come before
// applyTexts, which looks up rows, links and buttons with at() and would throw on empty maps. The
// 0.4 backdrop is a starting value that applyBackdrop replaces according to the colour scheme.
TalvoMoreMenuView::TalvoMoreMenuView(TalvoMoreMenuValues values, TalvoMoreMenuCommands actions_)
    : current(std::move(values)), actions(std::move(actions_)),
      panelLayer(
          cardFrame,
          [this](int width, int height) {
            // Adds the shadow's room on both sides, so a 640 wide panel asks for 688. The top
            // inset is 0 here as in isOnMoreMenuBackdrop; changing one without the other would
            // shift the clickable edge away from the visible one. Flash availability is read from
            // current at each call, so a later update is taken into account.
            return PanelSize{moreMenuPanelWidth(width) + 2 * shadowRoom,
                             moreMenuPanelHeight(height, 0, current.isFlashNativeAvailable) + 2 * shadowRoom};
          },
          palvik::Rgba{0, 0, 0, 0.4}) {
  installPanelsStyle(Gdk::Display::get_default());
  build();
  applyBackdrop();
  applyTexts();
}

TalvoMoreMenuView::~TalvoMoreMenuView() = default;

// The order of the steps is the order on screen. Header and foot go into the card itself and the
// sections between them into the scrolled list, so the first two stay in view while the rest
// scrolls. refresh comes last because it needs the controls of all the steps.
void TalvoMoreMenuView::build() {
  framePanelCard(*this, panelLayer, cardFrame, card, shadowRoom, "moreMenu.panel", "talvo-menu-card");

  buildHeader();
  // With horizontal scrolling ruled out, the content's minimum width becomes the scroller's own.
  // The row titles are therefore ellipsized, so that long translations shrink instead of forcing
  // the panel wider.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // A scrollbar that is not an overlay gets its own strip, so it does not cover the icons at the
  // end of the rows.
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(list);
  card.append(scroller);
  list.set_margin_bottom(12);
  buildSettingRows();
  buildToolRows();
  buildTextSizeAndTranslate();
  buildTiles();
  buildFoot();

  // A single click on the dimmed area around the panel closes the menu. The
  // layer claims the press for itself, so this runs in the capture phase, and
  // the closing waits for the main loop (the window may drop the menu).
  auto backdropClick = Gtk::GestureClick::create();
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // GTK reports the second press of a double click with a count of 2, so a double click asks for
    // dismissal once, not twice.
    if (presses != 1 ||
        !isOnMoreMenuBackdrop(panelLayer.get_width(), panelLayer.get_height(), current.isFlashNativeAvailable, x, y)) {
      return;
    }
    // track_obj ties the callback to this widget: if the menu is destroyed before the main loop
    // gets to it, the callback is dropped and does not touch a dead object.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { actions.run(MoreMenuCommand::dismiss); }, *this));
  });
  panelLayer.add_controller(backdropClick);

  dismissOnEscape(*this, [this] { actions.run(MoreMenuCommand::dismiss); });
  refresh();
}

// The close button is entered in buttons so that entry() finds it, but its click is connected
// directly and not through connect. refresh does not change its sensitivity either, so it does not
// depend on offers.
void TalvoMoreMenuView::buildHeader() {
  header.add_css_class("talvo-menu-header");
  headerTitle.add_css_class("talvo-menu-header-title");
  headerTitle.add_css_class(TalvoPalette::text.foregroundClass());
  headerTitle.set_hexpand(true);
  headerTitle.set_xalign(0);
  close.set_child(symbolImage(SystemSymbol::close, 14));
  close.add_css_class("talvo-menu-plain");
  close.add_css_class("talvo-menu-header-close");
  close.add_css_class(TalvoPalette::mutedText.foregroundClass());
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("desktop.settings.close");
  header.append(headerTitle);
  header.append(close);
  card.append(header);
  buttons[MoreMenuEntry::close] = &close;
  close.signal_clicked().connect([this] { actions.run(MoreMenuCommand::dismiss); });
}

// Builds icon, title, gap, state text and trailing icon into one button and files it under which
// in both buttons and settingRows. Title and state stay empty here; applyTexts and refresh fill
// them. The row keeps titleKey as a view, so the characters behind it must outlive the menu. An
// entry may be added once: a second call would replace the map records while the first button
// stayed in the section.
TalvoMoreMenuView::SettingRow& TalvoMoreMenuView::addSettingRow(MoreMenuEntry which, std::string_view titleKey,
                                                                Gtk::Widget& leadingIcon, TalvoIconAsset trailingIcon) {
  SettingRow row{titleKey};
  row.button = Gtk::make_managed<Gtk::Button>();
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  label->add_css_class("talvo-menu-row");
  leadingIcon.set_size_request(23, 23);
  leadingIcon.set_valign(Gtk::Align::CENTER);
  label->append(leadingIcon);
  row.title = Gtk::make_managed<Gtk::Label>();
  row.title->add_css_class("talvo-menu-row-title");
  row.title->set_margin_start(18);
  row.title->set_ellipsize(Pango::EllipsizeMode::END);
  label->append(*row.title);
  label->append(flexibleSpace(8));
  row.state = Gtk::make_managed<Gtk::Label>();
  row.state->add_css_class("talvo-menu-row-state");
  row.state->set_ellipsize(Pango::EllipsizeMode::END);
  label->append(*row.state);
  row.trailing = &assetIcon(trailingIcon, 15);
  row.trailing->set_valign(Gtk::Align::CENTER);
  row.trailing->set_margin_start(4);
  label->append(*row.trailing);
  row.button->set_child(*label);
  row.button->add_css_class("talvo-menu-plain");
  row.button->add_css_class(TalvoPalette::text.foregroundClass());
  settingsSection.append(*row.button);
  buttons[which] = row.button;
  // Returns the copy held by the map, not the local row. std::map does not move its elements on
  // later insertions, so the caller may keep the reference while adding more rows.
  return settingRows[which] = row;
}

// The rows come in two arrays because the Flash row, which needs a different icon type and click
// handler, has to sit between acceleration and language.
void TalvoMoreMenuView::buildSettingRows() {
  list.append(settingsSection);
  struct Setting {
    MoreMenuEntry entry;
    std::string_view titleKey;
    TalvoIconAsset leading;
    TalvoIconAsset trailing;
  };
  const Setting closing[] = {
      {MoreMenuEntry::identity, l10nKey("menu.identity"), TalvoIconAsset::userAgent, TalvoIconAsset::nextDown},
      {MoreMenuEntry::scripts, l10nKey("menu.scripts"), TalvoIconAsset::scripts, TalvoIconAsset::forward},
      {MoreMenuEntry::adBlock, l10nKey("menu.adBlock"), TalvoIconAsset::adBlock, TalvoIconAsset::forward},
      {MoreMenuEntry::acceleration, l10nKey("menu.acceleration"), TalvoIconAsset::accelerate, TalvoIconAsset::forward},
  };
  for (const auto& setting : closing) {
    addSettingRow(setting.entry, setting.titleKey, assetIcon(setting.leading, 23), setting.trailing);
    // The entry is captured by value, since the array it comes from is gone when the click
    // arrives.
    connect(setting.entry, [this, entry = setting.entry] { closeThen(entry); });
  }
  // The native Flash row leaves the menu open.
  SettingRow& flash = addSettingRow(MoreMenuEntry::flashNative, l10nKey("menu.flashNative"),
                                    symbolImage(SystemSymbol::speed, 19), TalvoIconAsset::forward);
  flash.button->set_name("moreMenu.flashNative");
  // Sends the wanted state, the opposite of the one shown: while the row reads off, a click passes
  // true. current is not flipped here, so the row keeps its old text until update brings the new
  // value.
  connect(MoreMenuEntry::flashNative, [this] {
    actions.run(moreMenuEntryCommand(MoreMenuEntry::flashNative), g_variant_new_boolean(!current.isFlashNativeEnabled));
  });
  const Setting after[] = {
      {MoreMenuEntry::language, l10nKey("menu.language"), TalvoIconAsset::language, TalvoIconAsset::forward},
      {MoreMenuEntry::defaultBrowser, l10nKey("menu.defaultBrowser"), TalvoIconAsset::httpsPage,
       TalvoIconAsset::forward},
  };
  for (const auto& setting : after) {
    addSettingRow(setting.entry, setting.titleKey, assetIcon(setting.leading, 23), setting.trailing);
    connect(setting.entry, [this, entry = setting.entry] { closeThen(entry); });
  }
  const std::pair<MoreMenuEntry, const char*> names[] = {
      {MoreMenuEntry::identity, "moreMenu.identity"}, {MoreMenuEntry::scripts, "moreMenu.scripts"},
      {MoreMenuEntry::adBlock, "moreMenu.adBlock"},   {MoreMenuEntry::acceleration, "moreMenu.acceleration"},
      {MoreMenuEntry::language, "moreMenu.language"}, {MoreMenuEntry::defaultBrowser, "moreMenu.defaultBrowser"}};
  // Runs after all the rows are added; operator[] would otherwise insert a null pointer for a
  // missing entry and the call through it would crash.
  for (const auto& [which, name] : names) buttons[which]->set_name(name);
}

// Shared by the tools section and the tiles. The record goes into toolRows, which is how
// applyTexts reaches the titles of both. The row keeps titleKey as a view, as a setting row does.
TalvoMoreMenuView::ToolRow& TalvoMoreMenuView::addToolRow(Gtk::Box& parent, MoreMenuEntry which,
                                                          std::string_view titleKey, Gtk::Widget& icon) {
  ToolRow row{titleKey};
  row.button = Gtk::make_managed<Gtk::Button>();
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  label->add_css_class("talvo-menu-tool");
  icon.set_size_request(22, 22);
  icon.set_valign(Gtk::Align::CENTER);
  icon.add_css_class("talvo-menu-tool-symbol");
  label->append(icon);
  // Stays null when the icon is not a Gtk::Image; code that wants to swap the symbol has to test
  // for that, as refresh does for the night tile.
  row.symbol = dynamic_cast<Gtk::Image*>(&icon);
  row.title = Gtk::make_managed<Gtk::Label>();
  row.title->add_css_class("talvo-menu-tool-title");
  row.title->set_ellipsize(Pango::EllipsizeMode::END);
  label->append(*row.title);
  label->append(flexibleSpace(4));
  row.check = &symbolImage(SystemSymbol::checkmark, 14);
  // Hidden from the start; refresh shows it for the night tile alone, while that mode is on.
  row.check->set_visible(false);
  label->append(*row.check);
  auto& chevron = symbolImage(SystemSymbol::chevronRight, 11);
  chevron.add_css_class("talvo-menu-chevron");
  label->append(chevron);
  row.button->set_child(*label);
  row.button->add_css_class("talvo-menu-plain");
  row.button->add_css_class(TalvoPalette::text.foregroundClass());
  row.button->set_hexpand(true);
  parent.append(*row.button);
  buttons[which] = row.button;
  return toolRows[which] = row;
}

void TalvoMoreMenuView::buildToolRows() {
  toolsSection.add_css_class("talvo-menu-tools");
  list.append(toolsSection);
  addToolRow(toolsSection, MoreMenuEntry::searchSettings, l10nKey("searchSettings.defaultTitle"),
             symbolImage(SystemSymbol::search, 18));
  connect(MoreMenuEntry::searchSettings, [this] { closeThen(MoreMenuEntry::searchSettings); });
  addToolRow(toolsSection, MoreMenuEntry::webFont, l10nKey("webFont.title"), symbolImage(SystemSymbol::textFormat, 18));
  connect(MoreMenuEntry::webFont, [this] { closeThen(MoreMenuEntry::webFont); });
  buttons[MoreMenuEntry::searchSettings]->set_name("moreMenu.searchSettings");
  buttons[MoreMenuEntry::webFont]->set_name("moreMenu.webFont");
}

// Lays out the text size control and the translate button in one row. The two size buttons run
// their command without closing the menu, so that the user can press them repeatedly, while
// translate goes through closeThen.
void TalvoMoreMenuView::buildTextSizeAndTranslate() {
  textSizeRow.set_margin_top(14);
  textSizeRow.set_margin_bottom(18);
  list.append(textSizeRow);

  textSize.add_css_class("talvo-menu-textsize");
  textSize.set_size_request(188, 48);
  // GTK passes a child's wish to expand up to its parents unless the parent has set the flag
  // itself. The labels and buttons inside do expand, so without this explicit false the whole
  // control would grow beyond its 188 pixels.
  textSize.set_hexpand(false);
  auto& icon = assetIcon(TalvoIconAsset::fontSize, 17);
  icon.add_css_class(TalvoPalette::text.foregroundClass());
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  auto* iconFrame = Gtk::make_managed<Gtk::Box>();
  iconFrame->set_size_request(34, 48);
  iconFrame->append(icon);
  // Lets the icon receive the full width of its frame; only then does the centred alignment have
  // spare room to work with.
  icon.set_hexpand(true);
  textSize.append(*iconFrame);
  // Appends a line at the current end of the control, so the place of each call decides where the
  // line appears: icon, line, minus, line, scale, line, plus.
  auto separator = [this] {
    auto* line = Gtk::make_managed<Gtk::Box>();
    line->add_css_class("talvo-menu-separator");
    textSize.append(*line);
  };
  auto setUp = [](Gtk::Button& button, Gtk::Label& label, const char* name) {
    label.add_css_class("talvo-menu-textsize-label");
    button.set_child(label);
    button.add_css_class("talvo-menu-plain");
    button.set_hexpand(true);
    button.set_name(name);
  };
  separator();
  setUp(minus, minusLabel, "moreMenu.decreaseFont");
  textSize.append(minus);
  separator();
  scaleLabel.set_name("moreMenu.fontScale");
  scaleLabel.add_css_class("talvo-menu-textsize-label");
  scaleLabel.add_css_class(TalvoPalette::text.foregroundClass());
  scaleLabel.set_hexpand(true);
  scaleLabel.set_size_request(40, -1);
  textSize.append(scaleLabel);
  separator();
  setUp(plus, plusLabel, "moreMenu.increaseFont");
  textSize.append(plus);
  textSizeRow.append(textSize);
  buttons[MoreMenuEntry::decreaseFont] = &minus;
  buttons[MoreMenuEntry::increaseFont] = &plus;
  connect(MoreMenuEntry::decreaseFont, [this] { actions.run(moreMenuEntryCommand(MoreMenuEntry::decreaseFont)); });
  connect(MoreMenuEntry::increaseFont, [this] { actions.run(moreMenuEntryCommand(MoreMenuEntry::increaseFont)); });

  auto* translateLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  translateTitle.add_css_class("talvo-menu-translate-title");
  translateTitle.set_ellipsize(Pango::EllipsizeMode::END);
  translateLabel->append(translateTitle);
  auto& translateIcon = assetIcon(TalvoIconAsset::translate, 20);
  translateIcon.set_valign(Gtk::Align::CENTER);
  translateLabel->append(translateIcon);
  translate.set_child(*translateLabel);
  translate.add_css_class("talvo-menu-translate");
  translate.set_valign(Gtk::Align::CENTER);
  translate.set_name("moreMenu.translate");
  textSizeRow.append(translate);
  textSizeRow.append(flexibleSpace(0));
  buttons[MoreMenuEntry::translate] = &translate;
  connect(MoreMenuEntry::translate, [this] { closeThen(MoreMenuEntry::translate); });
}

void TalvoMoreMenuView::buildTiles() {
  // Gives both columns the same width, however long the translated titles in either of them are.
  tiles.set_column_homogeneous(true);
  tiles.set_row_spacing(6);
  tiles.set_column_spacing(8);
  tiles.set_margin_top(8);
  tiles.set_margin_bottom(8);
  list.append(tiles);
  struct Tile {
    MoreMenuEntry entry;
    std::string_view titleKey;
    Gtk::Widget& icon;
    const char* name;
  };
  // Building the array also creates the icons, and Tile merely refers to them; they get their
  // parent in addToolRow.
  const Tile all[] = {
      {MoreMenuEntry::bookmarks, l10nKey("menu.bookmarks"), symbolImage(SystemSymbol::bookmarks, 18),
       "moreMenu.bookmarks"},
      {MoreMenuEntry::bookshelf, l10nKey("menu.bookshelf"), assetIcon(TalvoIconAsset::bookshelf, 22),
       "moreMenu.bookshelf"},
      {MoreMenuEntry::screenshot, l10nKey("menu.screenshot"), symbolImage(SystemSymbol::camera, 18),
       "moreMenu.screenshot"},
      {MoreMenuEntry::night, l10nKey("menu.night"), symbolImage(SystemSymbol::nightOn, 18), "moreMenu.night"},
      {MoreMenuEntry::urlScheme, l10nKey("menu.urlScheme"), symbolImage(SystemSymbol::link, 18), "moreMenu.urlScheme"},
      {MoreMenuEntry::clearData, l10nKey("menu.clearData"), symbolImage(SystemSymbol::trash, 18), "moreMenu.clearData"},
  };
  int index = 0;
  for (const auto& tile : all) {
    // addToolRow appends to a Gtk::Box, so each tile gets a box as its grid cell. The button
    // inside expands and fills the cell.
    auto* cell = Gtk::make_managed<Gtk::Box>();
    addToolRow(*cell, tile.entry, tile.titleKey, tile.icon);
    // Fills the grid row by row with two tiles each: index 3 lands in column 1 of row 1, index 5
    // in column 1 of row 2. Reordering the array is enough to move a tile.
    tiles.attach(*cell, index % 2, index / 2);
    buttons[tile.entry]->set_name(tile.name);
    connect(tile.entry, [this, entry = tile.entry] { closeThen(entry); });
    ++index;
  }
}

// Links have no row record: the button goes into buttons and the label into linkTitles, where
// applyTexts sets its text. The label is empty until then.
Gtk::Button& TalvoMoreMenuView::addLink(MoreMenuEntry which) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->add_css_class("talvo-menu-link-title");
  title->add_css_class(TalvoPalette::mutedText.foregroundClass());
  button->set_child(*title);
  button->add_css_class("talvo-menu-plain");
  button->set_size_request(-1, 40);
  foot.append(*button);
  buttons[which] = button;
  linkTitles[which] = title;
  return *button;
}

// The two flexible spaces share the spare width, which puts the first link at the start, the
// second between them and the last at the end.
void TalvoMoreMenuView::buildFoot() {
  foot.add_css_class("talvo-menu-foot");
  foot.set_size_request(-1, 40);
  card.append(foot);
  addLink(MoreMenuEntry::feedback).set_name("moreMenu.feedback");
  foot.append(flexibleSpace(0));
  addLink(MoreMenuEntry::privacy).set_name("moreMenu.privacy");
  foot.append(flexibleSpace(0));
  addLink(MoreMenuEntry::terms).set_name("moreMenu.terms");
  // The window's own handlers close the menu for these three.
  connect(MoreMenuEntry::feedback, [this] { actions.run(moreMenuEntryCommand(MoreMenuEntry::feedback)); });
  connect(MoreMenuEntry::privacy, [this] { actions.run(moreMenuEntryCommand(MoreMenuEntry::privacy)); });
  connect(MoreMenuEntry::terms, [this] { actions.run(moreMenuEntryCommand(MoreMenuEntry::terms)); });
}

// The entry must already be in buttons, otherwise at() throws; each build step therefore adds its
// control before connecting it.
void TalvoMoreMenuView::connect(MoreMenuEntry which, std::function<void()> onClick) {
  Gtk::Button* button = buttons.at(which);
  // A disabled entry does nothing, also when its click is emitted directly.
  button->signal_clicked().connect([button, onClick = std::move(onClick)] {
    // Sensitivity is read before the call and nothing is read after it, because onClick may lead
    // to the menu's destruction.
    if (button->get_sensitive()) onClick();
  });
}

// The one mapping from entry to command. Running an entry and asking whether it is offered both
// use it, so a control cannot be enabled by one action and run another. The switch has no default,
// which lets the compiler warn when a new enumerator is left out.
MoreMenuEntryCommand moreMenuEntryCommand(MoreMenuEntry entry) {
  using E = MoreMenuEntry;
  using C = MoreMenuCommand;
  using S = BrowserScreenCommand;
  switch (entry) {
  case E::identity: return S::showUserAgent;
  case E::scripts: return S::showUserScripts;
  case E::adBlock: return S::showAdBlock;
  case E::acceleration: return S::showAllTabsAcceleration;
  case E::flashNative: return C::setFlashNativeEnabled;
  case E::language: return C::showLanguage;
  case E::defaultBrowser: return S::showDefaultBrowser;
  case E::searchSettings: return C::showSearchSettings;
  case E::webFont: return S::showWebFonts;
  case E::decreaseFont: return SelectedTabCommand::textSmaller;
  case E::increaseFont: return SelectedTabCommand::textLarger;
  case E::translate: return S::showTranslation;
  case E::bookmarks: return BrowserWindowCommand::showBookmarks;
  case E::bookshelf: return BrowserWindowCommand::showBookshelf;
  case E::screenshot: return DesktopPageTool::screenshot;
  case E::night: return BrowserWindowCommand::toggleNightMode;
  case E::urlScheme: return C::showSchemeHelp;
  case E::clearData: return S::showClearData;
  case E::feedback: return C::showFeedback;
  case E::privacy: return C::showPrivacy;
  case E::terms: return C::showTerms;
  case E::close: return C::dismiss;
  }
  // For a value outside the enumeration, the fallback merely closes the menu.
  return C::dismiss;
}

// After the copy, neither step reads a member: entry is passed by value and moreMenuEntryCommand
// is a free function. The result of dismiss is ignored, so the entry's command runs even when
// dismiss reports false.
void TalvoMoreMenuView::closeThen(MoreMenuEntry entry) {
  const auto held = actions;
  held.run(MoreMenuCommand::dismiss);
  held.run(moreMenuEntryCommand(entry));
}

bool TalvoMoreMenuView::offers(MoreMenuEntry entry) const { return actions.offers(moreMenuEntryCommand(entry)); }

void TalvoMoreMenuView::update(TalvoMoreMenuValues values) {
  // Compared before current is overwritten, since afterwards the old availability is lost. It is
  // the one value the panel's size depends on: in an area 900 high the limit moves between 738 and
  // 690.
  const bool heightChanges = values.isFlashNativeAvailable != current.isFlashNativeAvailable;
  current = std::move(values);
  refresh();
  // Comes after the assignment, so that the new layout is computed from the new values. refresh
  // alone would show or hide the row but not ask for another panel height.
  if (heightChanges) panelLayer.queue_resize();
}

// The Flash button exists even while its row is hidden, hence the explicit null. For the other
// entries at() finds the button that build created.
Gtk::Button* TalvoMoreMenuView::entry(MoreMenuEntry which) {
  if (which == MoreMenuEntry::flashNative && !current.isFlashNativeAvailable) return nullptr;
  return buttons.at(which);
}

// Reads the text back from the label, so it is the localized text last set by refresh. Entries
// without a setting row, such as the tiles, give an empty string, as does the default browser row,
// whose state text is empty.
std::string TalvoMoreMenuView::stateText(MoreMenuEntry which) const {
  const auto found = settingRows.find(which);
  return found == settingRows.end() ? std::string() : std::string(found->second.state->get_text());
}

const PaletteColor* TalvoMoreMenuView::stateColor(MoreMenuEntry which) const {
  const auto found = settingRows.find(which);
  return found == settingRows.end() ? nullptr : found->second.stateColor;
}

// Can differ from stateColor: with user scripts off, the state text is muted while the trailing
// icon keeps the accent colour.
const PaletteColor* TalvoMoreMenuView::trailingColor(MoreMenuEntry which) const {
  const auto found = settingRows.find(which);
  return found == settingRows.end() ? nullptr : found->second.trailingColor;
}

// Sets the texts again from the stored keys, so it can run any number of times after build. It
// ends in refresh because state texts, the scale and the accessible descriptions are localized as
// well.
void TalvoMoreMenuView::applyTexts() {
  headerTitle.set_text(AppLanguage::localized("desktop.settings"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  setAccessibleLabel(panelLayer, AppLanguage::localized("menu.close"));
  for (auto& [which, row] : settingRows) {
    row.title->set_text(AppLanguage::localized(row.titleKey));
    setAccessibleLabel(*row.button, AppLanguage::localized(row.titleKey));
  }
  for (auto& [which, row] : toolRows) {
    const std::string title = AppLanguage::localized(row.titleKey);
    row.title->set_text(title);
    // The tooltip carries the whole title, which helps where the label had to be ellipsized.
    palvik::setTooltip(*row.button, title);
    setAccessibleLabel(*row.button, title);
  }
  const std::pair<MoreMenuEntry, std::string_view> links[] = {{MoreMenuEntry::feedback, l10nKey("menu.feedback")},
                                                              {MoreMenuEntry::privacy, l10nKey("menu.privacy")},
                                                              {MoreMenuEntry::terms, l10nKey("menu.terms")}};
  for (const auto& [which, key] : links) linkTitles.at(which)->set_text(AppLanguage::localized(key));
  setAccessibleLabel(minus, AppLanguage::localized("site.decreaseFont"));
  setAccessibleLabel(plus, AppLanguage::localized("site.increaseFont"));
  translateTitle.set_text(AppLanguage::localized("menu.translate"));
  setAccessibleLabel(translate, AppLanguage::localized("menu.translate"));
  refresh();
}

// Brings the controls in line with current and with the actions. It assigns every state outright
// instead of toggling, so repeated calls do no harm. Sensitivity comes from offers, in some cases
// combined with a value; it is not updated between calls.
void TalvoMoreMenuView::refresh() {
  struct State {
    MoreMenuEntry entry;
    std::string text;
    const PaletteColor& textColor;
    const PaletteColor& trailingColor;
    bool enabled;
  };
  // Exactly 100 percent counts as normal and is shown muted; 99 or 125 would both get the accent
  // colour.
  const bool normalSpeed = current.accelerationPercent == 100;
  const State states[] = {
      {MoreMenuEntry::identity, AppLanguage::localized(userAgentModeTitleKey(current.userAgentMode)),
       TalvoPalette::accent, TalvoPalette::accent, offers(MoreMenuEntry::identity)},
      {MoreMenuEntry::scripts, onOffText(current.isUserScriptsEnabled), onOffColor(current.isUserScriptsEnabled),
       TalvoPalette::accent, offers(MoreMenuEntry::scripts)},
      {MoreMenuEntry::adBlock, onOffText(current.isAdBlockEnabled), onOffColor(current.isAdBlockEnabled),
       onOffColor(current.isAdBlockEnabled), offers(MoreMenuEntry::adBlock)},
      {MoreMenuEntry::acceleration,
       languageDigits(H5SpeedSetting::label(current.accelerationPercent), AppLanguage::currentTag()),
       normalSpeed ? TalvoPalette::mutedText : TalvoPalette::accent, TalvoPalette::accent,
       offers(MoreMenuEntry::acceleration)},
      {MoreMenuEntry::flashNative, onOffText(current.isFlashNativeEnabled), onOffColor(current.isFlashNativeEnabled),
       onOffColor(current.isFlashNativeEnabled), offers(MoreMenuEntry::flashNative)},
      {MoreMenuEntry::language, current.appLanguageName, TalvoPalette::accent, TalvoPalette::accent,
       offers(MoreMenuEntry::language)},
      {MoreMenuEntry::defaultBrowser, std::string(), TalvoPalette::accent, TalvoPalette::accent,
       offers(MoreMenuEntry::defaultBrowser)},
  };
  for (const auto& state : states) {
    SettingRow& row = settingRows.at(state.entry);
    row.state->set_text(state.text);
    setPaletteForeground(*row.state, state.textColor);
    setPaletteForeground(*row.trailing, state.trailingColor);
    // State holds references, so this is the address of the palette's colour and not of the local
    // array. It stays usable after refresh returns, and stateColor hands it out.
    row.stateColor = &state.textColor;
    row.trailingColor = &state.trailingColor;
    row.button->set_sensitive(state.enabled);
    setAccessibleDescription(*row.button, state.text);
  }
  SettingRow& flash = settingRows.at(MoreMenuEntry::flashNative);
  // Unavailable hides the row altogether, whereas a command that is not offered leaves it visible
  // but insensitive.
  flash.button->set_visible(current.isFlashNativeAvailable);
  setAccessibleSelected(*flash.button, current.isFlashNativeEnabled);

  buttons.at(MoreMenuEntry::searchSettings)->set_sensitive(offers(MoreMenuEntry::searchSettings));
  buttons.at(MoreMenuEntry::webFont)->set_sensitive(offers(MoreMenuEntry::webFont));

  // Text size: the buttons only ask; the window changes the scale by 10.
  scaleLabel.set_text(AppLanguage::localized("%lld%", current.fontScale));
  // Strict comparisons, so a button goes insensitive as soon as the scale reaches its limit: at
  // minimumScale there is no further step down, at maximumScale none up. A limit and a missing
  // command look the same to the user.
  const bool canDecrease = current.fontScale > WebFontSettings::minimumScale && offers(MoreMenuEntry::decreaseFont);
  const bool canIncrease = current.fontScale < WebFontSettings::maximumScale && offers(MoreMenuEntry::increaseFont);
  minus.set_sensitive(canDecrease);
  plus.set_sensitive(canIncrease);
  setPaletteForeground(minusLabel, canDecrease ? TalvoPalette::text : TalvoPalette::mutedText);
  setPaletteForeground(plusLabel, canIncrease ? TalvoPalette::text : TalvoPalette::mutedText);

  if (current.isTranslationEnabled) {
    translate.add_css_class("talvo-menu-on");
  } else {
    translate.remove_css_class("talvo-menu-on");
  }
  translate.set_sensitive(offers(MoreMenuEntry::translate));
  setAccessibleDescription(translate, onOffText(current.isTranslationEnabled));

  // The screenshot tile is the one that needs two conditions: the value passed in must allow it
  // and the command must be offered.
  const std::pair<MoreMenuEntry, bool> tileStates[] = {
      {MoreMenuEntry::bookmarks, offers(MoreMenuEntry::bookmarks)},
      {MoreMenuEntry::bookshelf, offers(MoreMenuEntry::bookshelf)},
      {MoreMenuEntry::screenshot, current.isScreenshotEnabled && offers(MoreMenuEntry::screenshot)},
      {MoreMenuEntry::night, offers(MoreMenuEntry::night)},
      {MoreMenuEntry::urlScheme, offers(MoreMenuEntry::urlScheme)},
      {MoreMenuEntry::clearData, offers(MoreMenuEntry::clearData)}};
  for (const auto& [which, enabled] : tileStates) {
    ToolRow& row = toolRows.at(which);
    row.button->set_sensitive(enabled);
    setPaletteForeground(*row.button, enabled ? TalvoPalette::text : TalvoPalette::mutedText);
  }
  ToolRow& night = toolRows.at(MoreMenuEntry::night);
  // Night mode is read from its action, because the values have no field for it. A change of that
  // action therefore shows at the next refresh, even if update is given values equal to the old
  // ones.
  const bool isNight = actions.isToggled(moreMenuEntryCommand(MoreMenuEntry::night));
  night.check->set_visible(isNight);
  if (night.symbol) showSymbol(*night.symbol, isNight ? SystemSymbol::nightOn : SystemSymbol::nightOff);
  setAccessibleSelected(*night.button, isNight);

  buttons.at(MoreMenuEntry::feedback)->set_sensitive(offers(MoreMenuEntry::feedback));
  buttons.at(MoreMenuEntry::privacy)->set_sensitive(offers(MoreMenuEntry::privacy));
  buttons.at(MoreMenuEntry::terms)->set_sensitive(offers(MoreMenuEntry::terms));
}

// Dims more strongly in the dark scheme, 0.6 against 0.4 black. It runs at construction and again
// through followers, and it touches nothing but the layer, so no refresh is needed.
void TalvoMoreMenuView::applyBackdrop() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, dark ? 0.6 : 0.4});
}
