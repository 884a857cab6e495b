/*
 * Builds the site controls panel and keeps it in step with a set of values and an owner that
 * carries out the actions. Clicks go through run, which asks the owner whether it offers the
 * action and then has it run; sharing alone has its own control and bypasses the owner. New values
 * come in through update and a new owner through setActions, and both end in refresh, which
 * rewrites the values and the enabled states. Widgets are created once in build, except the share
 * tile, which is replaced when the address changes. A language change sets the titles again and
 * then refreshes too.
 */
#include "sitesettings/panels/TalvoSiteControlsView.h"

#include <algorithm>

#include "app/compat/CompatibleShareLink.h"
#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "sitesettings/H5SpeedSetting.h"
#include "sitesettings/WebFontSettings.h"
#include "sitesettings/panels/SiteSettingsPanelsStyle.h"

namespace {

constexpr struct {
  int sideInset = 16;
  int maximumSide = 640;
  // Must be at least the blur of the card's shadow in the style sheet, now 10px, or the shadow is
  // cut off at the edge of the frame.
  int shadowRoom = 12;
  int tileHeight = 54;
  int iconSize = 18;
  int translateIconSize = 21;
  int fontIconFrame = 34;
  int rowSpacing = 8;
  int gridRowSpacing = 10;
  int valueInset = 24;
} layout;

constexpr palvik::Rgba backdrop{0, 0, 0, 0.16};

using Action = SiteControlsAction;

Gtk::Widget& separator() {
  auto* line = Gtk::make_managed<Gtk::Box>();
  line->add_css_class("talvo-site-separator");
  line->set_valign(Gtk::Align::CENTER);
  return *line;
}

// Adds or removes the class to match the flag, so refresh can call it again and again without
// tracking the earlier state.
void highlight(Gtk::Widget& widget, const char* cssClass, bool on) {
  if (on)
    widget.add_css_class(cssClass);
  else
    widget.remove_css_class(cssClass);
}

} // namespace

PanelSize siteControlsPanelSize(int areaWidth, int areaHeight) {
  // An area of 400 by 800 gives 368 by 640. In a tiny area the width may fall to 0, while the
  // height stays at 1 or more.
  return PanelSize{std::clamp(areaWidth - 2 * layout.sideInset, 0, layout.maximumSide),
                   std::min(layout.maximumSide, std::max(areaHeight - 2 * layout.sideInset, 1))};
}

std::string siteControlsTitle(const foundation::URL& url) {
  const auto host = url.host();
  // An address without a host, or with an empty one, is shown whole so that the header is not
  // blank.
  return host && !host->empty() ? *host : url.string();
}

TalvoSiteControlsView::TalvoSiteControlsView(TalvoSiteControlsValues values,
                                             std::shared_ptr<TalvoSiteControlsOwner> actions_)
    : shown(std::move(values)), actions(std::move(actions_)),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            const PanelSize size = siteControlsPanelSize(width, height);
            // The frame is larger than the card by the margin that build sets on the card: a 368
            // by 640 card gets a 392 by 664 frame. Both use shadowRoom and must change together.
            return PanelSize{size.width + 2 * layout.shadowRoom, size.height + 2 * layout.shadowRoom};
          },
          backdrop) {
  installSiteSettingsPanelsStyle();
  // Comes first because applyTexts and refresh follow the tile pointers and the registered buttons
  // that build fills in.
  build();
  applyTexts();
  refresh();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoSiteControlsView::~TalvoSiteControlsView() = default;

void TalvoSiteControlsView::run(Action action) {
  // The owner may replace this view's actions meanwhile: the ones asked are held for the run.
  const auto held = actions;
  // The offer is asked for again at the click, since a button's enabled state dates from the last
  // refresh. Closing by button, backdrop or Escape comes through here too, so it does nothing
  // without an owner or when the owner does not offer dismiss.
  if (held && held->offers(action)) held->run(action);
}

Gtk::Button& TalvoSiteControlsView::actionButton(const char* name, Action action) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->signal_clicked().connect([this, action] { run(action); });
  // Registering the button lets refresh enable or disable it by what the owner offers. A button
  // left out of actionControls keeps its state whatever the owner says.
  actionControls[button] = action;
  return *button;
}

TalvoSiteControlsView::StatusTile TalvoSiteControlsView::makeStatusTile(const char* name, TalvoIconAsset icon,
                                                                        Action action) {
  StatusTile tile;
  tile.button = &actionButton(name, action);
  tile.button->add_css_class("talvo-site-tile");
  tile.button->set_hexpand(true);
  tile.button->set_size_request(-1, layout.tileHeight);
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
  stack->set_valign(Gtk::Align::CENTER);
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  titleRow->append(*Gtk::make_managed<TalvoIcon>(icon, layout.iconSize));
  tile.title = Gtk::make_managed<Gtk::Label>();
  tile.title->add_css_class("talvo-site-tile-title");
  tile.title->set_ellipsize(Pango::EllipsizeMode::END);
  tile.title->set_xalign(0);
  titleRow->append(*tile.title);
  stack->append(*titleRow);
  tile.value = Gtk::make_managed<Gtk::Label>();
  tile.value->add_css_class("talvo-site-tile-value");
  tile.value->set_ellipsize(Pango::EllipsizeMode::END);
  tile.value->set_xalign(0);
  // Lines the value up with the title above it: 18 for the icon plus 6 for the row's spacing make
  // 24. A change to either needs a new valueInset.
  tile.value->set_margin_start(layout.valueInset);
  stack->append(*tile.value);
  tile.button->set_child(*stack);
  return tile;
}

Gtk::Widget& TalvoSiteControlsView::makeActionTile(const char* name, TalvoIconAsset icon, const char* titleKey,
                                                   std::optional<Action> action) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->append(*Gtk::make_managed<TalvoIcon>(icon, layout.iconSize));
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->add_css_class("talvo-site-tile-title");
  title->set_ellipsize(Pango::EllipsizeMode::END);
  title->set_xalign(0);
  row->append(*title);
  // The key is kept with the label, so applyTexts can set the title at the start and again after a
  // language change.
  actionTitles[title] = titleKey;
  Gtk::Button* button = nullptr;
  if (action) {
    button = &actionButton(name, *action);
  } else {
    // Sharing opens the share sheet for the address, without a handler.
    auto* share = Gtk::make_managed<CompatibleShareLink>(shown.url.string(), std::nullopt, std::nullopt, *row);
    share->set_name(name);
    // Remembered because update has to find this tile again. It is not put into actionControls, so
    // refresh does not disable it when there is no owner.
    shareTile = share;
    button = share;
  }
  // The share control was already given the row in its constructor; only a plain button still
  // needs it as its child.
  if (action) button->set_child(*row);
  button->remove_css_class("flat");
  button->add_css_class("talvo-site-tile");
  button->set_hexpand(true);
  button->set_size_request(10, layout.tileHeight);
  return *button;
}

void TalvoSiteControlsView::build() {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-site-fade");
  set_name("siteControls.layer");
  append(panelLayer);

  cardFrame.append(card);
  card.set_margin(layout.shadowRoom);
  card.set_hexpand(true);
  card.set_vexpand(true);
  // Clips the contents to the card's rounded corners. The shadow is drawn outside the card and is
  // not affected.
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_name("siteControls.panel");
  card.add_css_class("talvo-site-card");
  card.add_css_class("talvo-site-controls-card");

  host.add_css_class("talvo-site-host");
  host.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  host.set_single_line_mode(true);
  host.set_name("siteControls.host");
  close.set_name("siteControls.close");
  // The close button is not registered in actionControls, so it stays enabled even when the owner
  // does not offer dismiss.
  close.signal_clicked().connect([this] { run(Action::dismiss); });

  auto row = [this] {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, layout.rowSpacing);
    // Equal widths for both children, so the tiles of these rows line up with the two equal
    // columns of the action grid below.
    box->set_homogeneous(true);
    content.append(*box);
    return box;
  };

  // Text size: icon | - | value | +.
  auto* fontBar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  fontBar->add_css_class("talvo-site-tile");
  fontBar->set_size_request(-1, layout.tileHeight);
  auto* fontIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::fontSize, layout.iconSize);
  fontIcon->set_size_request(layout.fontIconFrame, -1);
  fontBar->append(*fontIcon);
  fontBar->append(separator());
  // The two step buttons are members rather than products of actionButton, because refresh needs
  // them by name for the scale limits. They are therefore connected and registered here by hand.
  auto step = [this](Gtk::Button& button, const char* name, const char* text, Action action) {
    button.set_name(name);
    button.set_label(text);
    button.add_css_class("talvo-site-plain");
    button.add_css_class("talvo-site-font-step");
    button.set_hexpand(true);
    button.signal_clicked().connect([this, action] { run(action); });
    actionControls[&button] = action;
  };
  step(decrease, "siteControls.decreaseFont", "-", Action::decreaseFont);
  step(increase, "siteControls.increaseFont", "+", Action::increaseFont);
  fontValue.add_css_class("talvo-site-font-value");
  fontValue.set_hexpand(true);
  fontValue.set_name("siteControls.fontScale");
  fontBar->append(decrease);
  fontBar->append(separator());
  fontBar->append(fontValue);
  fontBar->append(separator());
  fontBar->append(increase);

  auto* translateRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  translateRow->set_halign(Gtk::Align::CENTER);
  translateTitle.add_css_class("talvo-site-font-step");
  translateRow->append(translateTitle);
  translateRow->append(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::translate, layout.translateIconSize));
  translate.set_child(*translateRow);
  translate.set_name("siteControls.translate");
  translate.add_css_class("talvo-site-tile");
  translate.set_hexpand(true);
  translate.signal_clicked().connect([this] { run(Action::showTranslation); });
  // Without this entry the button would stay enabled when the owner does not offer translation.
  actionControls[&translate] = Action::showTranslation;

  auto* first = row();
  first->append(*fontBar);
  first->append(translate);

  userAgentTile = makeStatusTile("siteControls.userAgent", TalvoIconAsset::userAgent, Action::showUserAgent);
  scriptsTile = makeStatusTile("siteControls.scripts", TalvoIconAsset::scripts, Action::showUserScripts);
  adBlockTile = makeStatusTile("siteControls.adBlock", TalvoIconAsset::adBlock, Action::showAdBlock);
  accelerationTile = makeStatusTile("siteControls.acceleration", TalvoIconAsset::accelerate, Action::showAcceleration);
  auto* second = row();
  second->append(*userAgentTile.button);
  second->append(*scriptsTile.button);
  auto* third = row();
  third->append(*adBlockTile.button);
  third->append(*accelerationTile.button);

  actionGrid.set_column_homogeneous(true);
  actionGrid.set_column_spacing(layout.rowSpacing);
  actionGrid.set_row_spacing(layout.gridRowSpacing);
  struct Tile {
    const char* name;
    TalvoIconAsset icon;
    const char* title;
    std::optional<Action> action;
  };
  const Tile tiles[] = {
      {"siteControls.clearData", TalvoIconAsset::clearData, "menu.clearData", Action::clearData},
      {"siteControls.ai", TalvoIconAsset::robot, "site.ai", Action::showAI},
      {"siteControls.addBookmark", TalvoIconAsset::addBookmark, "site.addBookmark", Action::addBookmark},
      {"siteControls.readAloud", TalvoIconAsset::readAloudAddress, "site.readAloud", Action::readAloud},
      {"siteControls.share", TalvoIconAsset::share, "site.share", std::nullopt},
      {"siteControls.findPage", TalvoIconAsset::findPage, "site.findPage", Action::findPage},
      {"siteControls.addHome", TalvoIconAsset::addDesktop, "desktop.shortcut.title", Action::addHome},
      {"siteControls.reload", TalvoIconAsset::refresh, "site.refresh", Action::reload},
  };
  for (int i = 0; i < static_cast<int>(std::size(tiles)); ++i)
    actionGrid.attach(makeActionTile(tiles[i].name, tiles[i].icon, tiles[i].title, tiles[i].action), i % 2, i / 2);
  content.append(actionGrid);

  closeOnBackdropClick(panelLayer, *this, [this] { run(Action::dismiss); });
  addWindowKey(*this, GDK_KEY_Escape, [this] {
    run(Action::dismiss);
    return true;
  });
}

void TalvoSiteControlsView::update(const TalvoSiteControlsValues& values) {
  // Compared before shown is overwritten; afterwards the two addresses would always be equal.
  const bool newAddress = values.url != shown.url;
  shown = values;
  if (newAddress && shareTile) {
    // The share control keeps its address: a new one takes its place.
    auto* share = dynamic_cast<CompatibleShareLink*>(shareTile);
    if (share && share->item() != shown.url.string()) {
      int column = 0, row = 0, width = 0, height = 0;
      // The cell is asked for while the old control is still in the grid, so the new one can take
      // exactly its place.
      actionGrid.query_child(*share, column, row, width, height);
      auto* label = share->get_child();
      // Holds the tile's contents while they have no parent; without the extra reference,
      // unset_child could destroy them. Reusing them also keeps the title label that actionTitles
      // points to alive, so later language changes still reach it.
      label->reference();
      share->unset_child();
      actionGrid.remove(*share);
      auto* fresh = Gtk::make_managed<CompatibleShareLink>(shown.url.string(), std::nullopt, std::nullopt, *label);
      // By now the new control has the contents as its child and holds its own reference, so the
      // temporary one can go.
      label->unreference();
      // The new control starts without the name, class and sizes that makeActionTile gave the
      // first one, so they are repeated here. A change to the tile's look must be made in both
      // places.
      fresh->set_name("siteControls.share");
      fresh->remove_css_class("flat");
      fresh->add_css_class("talvo-site-tile");
      fresh->set_hexpand(true);
      fresh->set_size_request(10, layout.tileHeight);
      actionGrid.attach(*fresh, column, row);
      // Points to the control now in the grid, since the next address change starts from this
      // pointer and the old control has been removed.
      shareTile = fresh;
    }
  }
  refresh();
}

void TalvoSiteControlsView::setActions(std::shared_ptr<TalvoSiteControlsOwner> next) {
  actions = std::move(next);
  // Another owner may offer other actions. With a null owner, every registered control is
  // disabled.
  refresh();
}

void TalvoSiteControlsView::applyTexts() {
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  setAccessibleLabel(decrease, AppLanguage::localized("site.decreaseFont"));
  setAccessibleLabel(increase, AppLanguage::localized("site.increaseFont"));
  userAgentTile.title->set_text(AppLanguage::localized("site.userAgent"));
  scriptsTile.title->set_text(AppLanguage::localized("menu.scripts"));
  adBlockTile.title->set_text(AppLanguage::localized("menu.adBlock"));
  accelerationTile.title->set_text(AppLanguage::localized("menu.acceleration"));
  for (const auto& [label, key] : actionTitles) label->set_text(AppLanguage::localized(key));
  // Has to follow the titles: refresh builds each status tile's accessible label from the title
  // text set above, and the values need translating as well.
  refresh();
}

void TalvoSiteControlsView::refresh() {
  host.set_text(siteControlsTitle(shown.url));
  fontValue.set_text(AppLanguage::localized("%lld%", shown.fontScale));
  for (const auto& [control, action] : actionControls) control->set_sensitive(actions && actions->offers(action));
  // The limits come after the loop, which would otherwise enable the buttons again. At 50 only "-"
  // is switched off by them and at 300 only "+"; a button the owner does not offer stays disabled
  // in between.
  if (shown.fontScale <= WebFontSettings::minimumScale) decrease.set_sensitive(false);
  if (shown.fontScale >= WebFontSettings::maximumScale) increase.set_sensitive(false);

  translateTitle.set_text(AppLanguage::localized(shown.isTranslationEnabled ? "translation.active" : "menu.translate"));
  highlight(translate, "talvo-site-on", shown.isTranslationEnabled);
  setAccessibleDescription(translate, AppLanguage::localized(shown.isTranslationEnabled ? "common.on" : "menu.off"));

  auto status = [](StatusTile& tile, const std::string& value, bool highlighted, bool selectedTrait) {
    tile.value->set_text(value);
    highlight(*tile.value, "talvo-site-highlight", highlighted);
    // The title and value are two separate labels, so the button gets both as one accessible text,
    // in the form "title, value".
    setAccessibleLabel(*tile.button, tile.title->get_text() + ", " + value);
    // Skipped for the user-agent tile, which names one of several modes rather than an on or off
    // state; its highlight marks a difference from the global mode.
    if (selectedTrait) setAccessibleSelected(*tile.button, highlighted);
  };
  const auto onOff = [](bool on) { return AppLanguage::localized(on ? "common.on" : "site.off"); };
  status(userAgentTile, AppLanguage::localized(titleKey(shown.userAgentMode)), shown.userAgentDiffersFromGlobal, false);
  // Highlighted when scripts are on, and also when they are off but this differs from the global
  // setting.
  status(scriptsTile, onOff(shown.isUserScriptsEnabled),
         shown.isUserScriptsEnabled || shown.userScriptsDifferFromGlobal, true);
  status(adBlockTile, onOff(shown.isAdBlockEnabled), shown.isAdBlockEnabled, true);
  // 100 percent counts as normal speed: the tile is highlighted at any other value, slower or
  // faster.
  status(accelerationTile, languageDigits(H5SpeedSetting::label(shown.accelerationPercent), AppLanguage::currentTag()),
         shown.accelerationPercent != 100, true);
}
