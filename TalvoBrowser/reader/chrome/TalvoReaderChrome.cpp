/*
 * Stacks the reader's chrome over the page as overlay layers and decides from one set of inputs
 * which of them show. update() stores new inputs and apply() derives the layers, refreshes the
 * pieces and places the sheets, which factories in the inputs make. Clicks and Escape don't change
 * the panel here: they ask the inputs' actions for another one, and the chrome follows once
 * update() brings it back. Sheets that are replaced are taken out at once and deleted later.
 */
#include "reader/chrome/TalvoReaderChrome.h"

#include "language/AppLanguage.h"
#include "runtime/MainLoop.h"

namespace reader {

namespace {

constexpr int pageControlsBottomGap = 8;

// These panels share one widget, so placePanelContent and the language change treat them as a
// single panel.
bool isReadAloudPanel(const std::optional<TalvoReaderPanel>& panel) {
  if (!panel) return false;
  switch (*panel) {
  case TalvoReaderPanel::tts:
  case TalvoReaderPanel::ttsPlaylist:
  case TalvoReaderPanel::ttsTimer:
  case TalvoReaderPanel::ttsSpeed:
  case TalvoReaderPanel::ttsVoices: return true;
  default: return false;
  }
}

} // namespace

// With auto paging on and no panel, the cover progress and the chip show. Opening autoPageSettings
// keeps the progress, drops the chip and adds the outside catcher. The catalog gets no catcher
// from here.
ReaderChromeLayers ReaderChromeLayers::forInputs(const TalvoReaderChromeInputs& inputs) {
  const bool none = !inputs.panel.has_value();
  ReaderChromeLayers layers;
  layers.passiveStatus = none && inputs.showsPassiveStatus;
  layers.coverProgress = inputs.isAutoPaging && (none || inputs.panel == TalvoReaderPanel::autoPageSettings);
  layers.tapOutside = !none && inputs.panel != TalvoReaderPanel::catalog;
  layers.autoPagingChip = none && inputs.isAutoPaging;
  layers.readAloudChip = none && inputs.isSpeechActive;
  layers.desktopPageControls =
      inputs.allowsDesktopPageControls && none && !inputs.isAutoPaging && !inputs.isSpeechActive;
  return layers;
}

TalvoReaderChrome::TalvoReaderChrome(TalvoReaderChromeInputs inputs, ReaderBatteryProvider& battery)
    : current(std::move(inputs)), status(battery, {}),
      tapOutside("reader.chrome.tapOutside", [this] { setPanel(std::nullopt); }),
      pickerCatcher("reader.chrome.pickerOutside", [this] { setPanel(TalvoReaderPanel::settings); }) {
  set_name("reader.chrome");
  set_hexpand(true);
  set_vexpand(true);
  base.set_hexpand(true);
  base.set_vexpand(true);
  set_child(base);

  // Overlays stack in the order they are added, later ones on top. The order below therefore
  // matters: the picker catcher must lie above the settings sheet and below the panel frame, so
  // that a click beside a picker returns to the settings while the picker itself still gets its
  // clicks.
  statusLayer.set_child(status);
  add_overlay(statusLayer);
  add_overlay(coverProgressLayer);
  tapOutsideLayer_.set_child(tapOutside);
  add_overlay(tapOutsideLayer_);
  controlsLayer_.set_child(controlsView);
  add_overlay(controlsLayer_);
  catalogLayer_.set_child(drawer);
  add_overlay(catalogLayer_);
  settingsFrame.set_name("reader.settingsFrame");
  settingsFrame.set_hexpand(true);
  settingsFrame.set_vexpand(true);
  settingsLayer.set_child(settingsFrame);
  add_overlay(settingsLayer);
  pickerCatcherLayer.set_child(pickerCatcher);
  add_overlay(pickerCatcherLayer);
  panelFrame.set_name("reader.panelFrame");
  panelFrame.set_hexpand(true);
  panelFrame.set_vexpand(true);
  panelLayer.set_child(panelFrame);
  add_overlay(panelLayer);
  add_overlay(autoPagingChipLayer);
  add_overlay(readAloudChipLayer);
  pageControlsLayer.set_child(pageControls);
  add_overlay(pageControlsLayer);

  // Escape closes the topmost thing that has no dismiss button of its own.
  auto keys = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, which is why
  // escapePressed() first checks that the chrome is mapped.
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  keys->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) { return escapePressed(); })));
  add_controller(keys);
  languageChanged = AppLanguage::signalChanged().connect([this] { remakeSheetsForLanguage(); });
  // The first pass fills the built-in pieces even while hidden, and gives the status line its back
  // action, empty until now.
  apply(std::nullopt, true);
}

TalvoReaderChrome::~TalvoReaderChrome() = default;

// Retiring a sheet leaves its pointer null, and that makes placePanelContent build it again
// although the panel hasn't changed. Clearing panelWidgetFor does the same for the panel frame.
void TalvoReaderChrome::remakeSheetsForLanguage() {
  // The settings sheets set their texts when made; the read-aloud panel follows the language itself.
  retire(settingsFrame, settingsWidget);
  if (!isReadAloudPanel(panelWidgetFor)) {
    retire(panelFrame, panelWidget);
    panelWidgetFor.reset();
  }
  placePanelContent(current.panel);
}

ReaderChromeOwner& ReaderChromeOwner::none() {
  static ReaderChromeOwner nobody;
  return nobody;
}

// Leaves current.panel as it is; the request goes to the actions, and the panel changes with the
// next update().
void TalvoReaderChrome::setPanel(std::optional<TalvoReaderPanel> panel) { current.actions->setPanel(panel); }

// Returns true when the key was used up here, and false to let it go on to other handlers.
bool TalvoReaderChrome::escapePressed() {
  if (!get_mapped() || !current.panel) return false;
  if (current.panel == TalvoReaderPanel::catalog) {
    if (!drawer.actionBookmark()) return false; // the catalog's own close button
    drawer.clearActionBookmark();
    return true;
  }
  // The sheets answer through their dismiss buttons when they have them.
  if (current.panel == TalvoReaderPanel::controls || current.panel == TalvoReaderPanel::guide || !panelWidget) {
    // A picker gets here just when its factory gave no widget, and goes back to the settings. A
    // settings sheet that exists is left to handle Escape itself; anything else closes.
    if (current.panel == TalvoReaderPanel::fontPicker || current.panel == TalvoReaderPanel::backgroundPicker)
      setPanel(TalvoReaderPanel::settings);
    else if (current.panel == TalvoReaderPanel::settings && settingsWidget)
      return false;
    else
      setPanel(std::nullopt);
    return true;
  }
  return false;
}

void TalvoReaderChrome::update(TalvoReaderChromeInputs inputs) {
  // Kept before the move, because placePanelContent compares the old panel with the new one to
  // tell opening from staying open.
  const auto previousPanel = current.panel;
  current = std::move(inputs);
  apply(previousPanel, false);
}

void TalvoReaderChrome::size_allocate_vfunc(int width, int height, int baseline) {
  ReaderPassThroughOverlay::size_allocate_vfunc(width, height, baseline);
  // The refresh below can lead to another allocation; stopping at an unchanged size keeps the two
  // from setting each other off without end.
  if (width == allocatedWidth && height == allocatedHeight) return;
  allocatedWidth = width;
  allocatedHeight = height;
  // Sizes asked for during an allocation take effect in the next one.
  geometryRefresh = runtime::runAfter(std::chrono::milliseconds(0),
                                      sigc::track_obj([this] { drawer.update(current, allocatedWidth); }, *this));
}

// After the first pass, the built-in pieces are refreshed while they show. Each gets its new
// values before its layer is shown, so a piece coming back doesn't appear with old ones.
void TalvoReaderChrome::apply(const std::optional<TalvoReaderPanel>& previousPanel, bool first) {
  const auto& in = current;
  shownLayers = ReaderChromeLayers::forInputs(in);

  // A bookmark's dialog never outlives its drawer.
  if (in.panel != TalvoReaderPanel::catalog) drawer.clearActionBookmark();

  // The back handler reads current when clicked, not when made, so it follows later inputs even if
  // the status isn't updated again.
  if (shownLayers.passiveStatus || first) {
    status.update(passiveStatusValues(in.chapters, in.title, in.chapterPageInfo, in.theme, in.safeAreaInsets), [this] {
      // Back goes to the bookshelf where there is one.
      if (current.offersBookshelf)
        current.actions->openBookshelf();
      else
        current.actions->dismiss();
    });
  }
  statusLayer.setShown(shownLayers.passiveStatus);
  setFactoryLayer(coverProgressLayer, coverProgress, in.contents.coverProgress, shownLayers.coverProgress);
  tapOutsideLayer_.setShown(shownLayers.tapOutside);

  const bool controlsShown = in.panel == TalvoReaderPanel::controls;
  if (controlsShown || first) controlsView.update(in);
  controlsLayer_.setShown(controlsShown);

  const bool catalogShown = in.panel == TalvoReaderPanel::catalog;
  // Before the first allocation there is no width to fit, so the drawer gets its maximum panel
  // width.
  if (catalogShown || first)
    drawer.update(in, allocatedWidth > 0 ? allocatedWidth : ReaderCatalogDrawer::maximumPanelWidth);
  catalogLayer_.setShown(catalogShown);
  drawer.setOpen(catalogShown);

  placePanelContent(previousPanel);

  setFactoryLayer(autoPagingChipLayer, autoPagingChip, in.contents.autoPagingChip, shownLayers.autoPagingChip);
  setFactoryLayer(readAloudChipLayer, readAloudChip, in.contents.readAloudChip, shownLayers.readAloudChip);

  if (shownLayers.desktopPageControls || first) {
    pageControls.update(in.pageTurns, ReaderSurfaceStyle{.theme = in.theme}, *in.actions);
    // The fraction of the inset is dropped: an inset of 20.6 gives 20 + 8 = 28.
    pageControls.set_margin_bottom(static_cast<int>(in.safeAreaInsets.bottom) + pageControlsBottomGap);
  }
  pageControlsLayer.setShown(shownLayers.desktopPageControls);
}

// Makes the widget the first time its layer is to show and then keeps it, hidden or not; later
// factories are not asked while it exists. If the factory returns null the layer stays hidden, and
// the next call tries again.
void TalvoReaderChrome::setFactoryLayer(ReaderChromeLayer& layer, std::unique_ptr<Gtk::Widget>& widget,
                                        const ReaderChromeContentFactory& factory, bool shown) {
  if (shown && !widget && factory) {
    widget = factory();
    if (widget) layer.set_child(*widget);
  }
  layer.setShown(shown && widget);
}

// Empties the frame at once, so a replacement can be appended right away, and leaves the pointer
// null.
void TalvoReaderChrome::retire(Gtk::Box& frame, std::unique_ptr<Gtk::Widget>& widget) {
  if (!widget) return;
  frame.remove(*widget);
  // A panel closes itself from its own buttons: it goes once their handler is over.
  runtime::deleteWhenIdle(widget.release());
}

void TalvoReaderChrome::fillArea(Gtk::Widget& content) {
  // The sheets place themselves within the whole area.
  content.set_halign(Gtk::Align::FILL);
  content.set_valign(Gtk::Align::FILL);
  content.set_hexpand(true);
  content.set_vexpand(true);
}

void TalvoReaderChrome::placePanelContent(const std::optional<TalvoReaderPanel>& previousPanel) {
  const auto& panel = current.panel;
  const auto& contents = current.contents;
  // The page settings sheet shows for settings and stays under the font picker.
  const bool settingsShown = panel == TalvoReaderPanel::settings || panel == TalvoReaderPanel::fontPicker;
  const bool settingsWasShown =
      previousPanel == TalvoReaderPanel::settings || previousPanel == TalvoReaderPanel::fontPicker;
  // Going from settings to the font picker and back keeps the sheet. Coming from the background
  // picker or any other panel makes a new one; until then the old sheet stays hidden in its frame.
  if (settingsShown && (!settingsWasShown || !settingsWidget)) {
    retire(settingsFrame, settingsWidget);
    settingsWidget = contents.settings ? contents.settings() : nullptr;
    if (settingsWidget) {
      fillArea(*settingsWidget);
      settingsFrame.append(*settingsWidget);
    }
  }
  settingsLayer.setShown(settingsShown && settingsWidget);
  pickerCatcherLayer.setShown(panel == TalvoReaderPanel::fontPicker || panel == TalvoReaderPanel::backgroundPicker);

  // Every other panel's own content: made when its panel opens.
  std::optional<TalvoReaderPanel> wanted;
  const ReaderChromeContentFactory* factory = nullptr;
  if (panel == TalvoReaderPanel::fontPicker) factory = &contents.fontPicker;
  if (panel == TalvoReaderPanel::backgroundPicker) factory = &contents.backgroundPicker;
  if (panel == TalvoReaderPanel::autoPageSettings) factory = &contents.autoPageSettings;
  if (isReadAloudPanel(panel)) factory = &contents.readAloud;
  // Read-aloud panels all map to tts, so moving from ttsTimer to ttsSpeed leaves the same widget
  // in place.
  if (factory) wanted = isReadAloudPanel(panel) ? TalvoReaderPanel::tts : *panel;
  // panelWidgetFor is set even when the factory gives nothing, so later updates with the same
  // panel don't ask again. Panels without a factory here leave wanted empty, which retires the
  // previous content.
  if (wanted != panelWidgetFor) {
    retire(panelFrame, panelWidget);
    panelWidgetFor = wanted;
    if (factory && *factory) {
      panelWidget = (*factory)();
      if (panelWidget) {
        fillArea(*panelWidget);
        panelFrame.append(*panelWidget);
      }
    }
  }
  panelLayer.setShown(static_cast<bool>(panelWidget));
}

} // namespace reader
