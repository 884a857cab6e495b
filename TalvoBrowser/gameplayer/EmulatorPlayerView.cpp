#include "gameplayer/EmulatorPlayerView.h"

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "export/ShareSheet.h"
#include "gameplayer/DesktopEmulatorInputView.h"
#include "gameplayer/EmulatorLicenseNotices.h"
#include "gameplayer/EmulatorLicenseView.h"
#include "gameplayer/EmulatorPictureView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "gameplayer/ManetteGamepadSource.h"
#include "language/AppLanguage.h"
#include "palvik/TalvoPalette.h"
#include "runtime/MainLoop.h"
#include "virtualcontroller/settings/VirtualControllerSettingsView.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

namespace gameplayer {

namespace {

struct PlayerLayout {
  int rowSpacing = 8;
  int titleSpacing = 2;
  int spacerMinimum = 4;
  int headerSide = 8;
  int headerBottom = 4;
  int loadingSpacing = 18;
  int statusTop = 48;
  int statusMaximumChars = 40;
  int controllerSheetWidth = 440;
  int statusPadding = 8;
  int statusVerticalPadding = 10;
  int statusHorizontalPadding = 20;
  int statusFontPixels = 18;
  int hintSpacing = 3;
  int hintSide = 16;
  int hintVertical = 8;
  int failedButtonSpacing = 12;
  double headerBrandOpacity = 0.32;
  double hintBrandOpacity = 0.2;
  double statusBackgroundOpacity = 0.8;
  double sheetDimOpacity = 0.45;
  double buttonFaceOpacity = 0.14;
  double checkedButtonFaceOpacity = 0.34;
};
constexpr PlayerLayout layout;

constexpr const char* playerClass = "talvo-emulator-player";
constexpr const char* playerStyleKey = "talvo-emulator-player-style";

palvik::Rgba withOpacity(palvik::Rgba color, double opacity) {
  color.alpha = opacity;
  return color;
}

std::string playerCss() {
  // Night colours in any desktop theme: the game sits on black.
  const auto brand = TalvoPalette::brand.resolved(PaletteLook::night);
  const auto panel = TalvoPalette::panel.resolved(PaletteLook::night);
  const auto muted = TalvoPalette::mutedText.resolved(PaletteLook::night);
  return TalvoPalette::scopedCss(PaletteLook::night, playerClass) +
         ".talvo-emulator-player { background-color: black; color: white; }\n"
         ".talvo-emulator-player label { color: white; }\n"
         ".talvo-emulator-player .talvo-emulator-muted { color: " +
         muted.css() +
         "; }\n"
         ".talvo-emulator-player .talvo-emulator-header { background-color: " +
         withOpacity(brand, layout.headerBrandOpacity).css() +
         "; }\n"
         ".talvo-emulator-player .talvo-emulator-hint { background-color: " +
         withOpacity(brand, layout.hintBrandOpacity).css() +
         "; }\n"
         ".talvo-emulator-player .talvo-emulator-control, .talvo-emulator-player .talvo-emulator-control image,"
         " .talvo-emulator-player menubutton.talvo-emulator-control > button { color: white; }\n"
         ".talvo-emulator-player .talvo-emulator-status { background-color: " +
         palvik::Rgba{0, 0, 0, layout.statusBackgroundOpacity}.css() +
         "; padding: " + std::to_string(layout.statusVerticalPadding) + "px " +
         std::to_string(layout.statusHorizontalPadding) +
         "px; border-radius: 12px; font-weight: bold; font-size: " + std::to_string(layout.statusFontPixels) +
         "px; }\n"
         ".talvo-emulator-player .talvo-emulator-dim { background-color: " +
         palvik::Rgba{0, 0, 0, layout.sheetDimOpacity}.css() +
         "; }\n"
         ".talvo-emulator-player .talvo-emulator-sheet { background-color: " +
         panel.css() +
         "; border-radius: 12px; }\n"
         // The controller's sheets are forms of lists and frames, which a light desktop theme fills white
         // under the player's white text: they take the sheet's night face.
         ".talvo-emulator-player .talvo-emulator-sheet .background, .talvo-emulator-player .talvo-emulator-sheet list,"
         " .talvo-emulator-player .talvo-emulator-sheet row, .talvo-emulator-player .talvo-emulator-sheet viewport,"
         " .talvo-emulator-player .talvo-emulator-sheet scrolledwindow { background-color: transparent; color: white; "
         "}\n"
         ".talvo-emulator-player .talvo-emulator-sheet frame, .talvo-emulator-player .talvo-emulator-sheet entry,"
         " .talvo-emulator-player .talvo-emulator-sheet spinbutton { color: white; background-color: " +
         palvik::Rgba{255, 255, 255, layout.buttonFaceOpacity}.css() +
         "; }\n"
         ".talvo-emulator-player spinner { color: white; }\n"
         // Buttons with a face (the slot picker, the menu) and the menu's popover get night faces too.
         ".talvo-emulator-player button:not(.flat):not(.suggested-action), .talvo-emulator-player menubutton > button"
         " { background-image: none; box-shadow: none; color: white; background-color: " +
         palvik::Rgba{255, 255, 255, layout.buttonFaceOpacity}.css() +
         "; }\n"
         // As specific as the face above, or the chosen slot would look like the others.
         ".talvo-emulator-player button:not(.flat):not(.suggested-action):checked { background-image: none; "
         "background-color: " +
         palvik::Rgba{255, 255, 255, layout.checkedButtonFaceOpacity}.css() +
         "; }\n"
         ".talvo-emulator-player popover > contents, .talvo-emulator-player popover > arrow { background-color: " +
         panel.css() + "; color: white; }\n";
}

// One style sheet per display: a provider given to the player alone styles
// the player and none of its controls, which then take the desktop theme's
// colours (dark icons on the black of a light theme).
void installPlayerStyle() {
  auto display = Gdk::Display::get_default();
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), playerStyleKey)) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(playerCss());
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  g_object_set_data_full(G_OBJECT(display->gobj()), playerStyleKey, g_object_ref(provider->gobj()), g_object_unref);
}

} // namespace

EmulatorPlayerView::EmulatorPlayerView(EmulatorPlayerViewInputs given)
    : inputs(std::move(given)), controls_(static_cast<EmulatorPlayerControlsOwner&>(*this)) {
  if (!inputs.makeSession)
    inputs.makeSession = [](const emulator::EmulatorGame& game) {
      return std::make_unique<emulator::EmulatorSessionModel>(game);
    };
  if (!inputs.gamepads) {
    gamepadSource = std::make_unique<ManetteGamepadSource>();
    inputs.gamepads = [this]() -> const GamepadList& { return gamepadSource->pads(); };
  }
  if (!inputs.licensesFolder) inputs.licensesFolder = emulatorLicensesFolder();

  set_name("emulator.player");
  add_css_class(playerClass);
  installPlayerStyle();
  set_hexpand(true);
  set_vexpand(true);
  set_child(column);
  // The overlay's layout manager allocates it: a zero-height probe across the screen learns its width.
  widthProbe.set_hexpand(true);
  widthProbe.allocated.connect([this](int width) { screenWidthChanged(width); });
  column.append(widthProbe);
  sceneProbe.set_halign(Gtk::Align::CENTER);
  column.append(sceneProbe);
  buildHeader();
  buildGameArea();
  buildHint();
  placePlaybackControls(false);
  session_ = inputs.makeSession(inputs.game);
  attachSession();
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

EmulatorPlayerView::~EmulatorPlayerView() {
  lifetime.end();
  languageConnection.reset();
  phaseConnection.reset();
  closeAlert();
  // Keys and the on-screen controller go before the session they report to.
  inputView_.reset();
  detachControllerOverlay();
  stopSession();
}

void EmulatorPlayerView::buildHeader() {
  header.add_css_class("talvo-emulator-header");
  header.set_margin_start(0);
  firstRow.set_spacing(layout.rowSpacing);
  firstRow.set_valign(Gtk::Align::CENTER);
  header.set_name("emulator.header");
  titleBlock.set_spacing(layout.titleSpacing);
  titleBlock.set_valign(Gtk::Align::CENTER);
  fileName.add_css_class("heading");
  fileName.set_xalign(0);
  fileName.set_single_line_mode(true);
  fileName.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  fileName.set_name("emulator.fileName");
  fileName.set_text(inputs.game.fileName);
  consoleName.add_css_class("caption");
  consoleName.add_css_class("talvo-emulator-muted");
  consoleName.set_xalign(0);
  consoleName.set_name("emulator.console");
  consoleName.set_text(std::string(consoleDisplayName(inputs.game.system)));
  titleBlock.append(fileName);
  titleBlock.append(consoleName);
  spacer.set_hexpand(true);
  spacer.set_size_request(layout.spacerMinimum, -1);
  wideSlot.set_valign(Gtk::Align::CENTER);
  firstRow.append(controls_.closeButton());
  firstRow.append(titleBlock);
  firstRow.append(spacer);
  firstRow.append(wideSlot);
  firstRow.append(controls_.menuButton());
  secondRow.set_halign(Gtk::Align::CENTER);
  header.append(firstRow);
  header.append(secondRow);
  for (Gtk::Box* row : {&firstRow, &secondRow}) {
    row->set_margin_start(layout.headerSide);
    row->set_margin_end(layout.headerSide);
  }
  header.set_margin_bottom(0);
  header.set_spacing(0);
  secondRow.set_margin_bottom(layout.headerBottom);
  firstRow.set_margin_bottom(layout.headerBottom);
  column.append(header);
}

void EmulatorPlayerView::buildGameArea() {
  gameArea.set_name("emulator.gameArea");
  gameArea.set_hexpand(true);
  gameArea.set_vexpand(true);
  picture = std::make_unique<EmulatorPictureView>();
  gameArea.set_child(*picture);
  // A resize releases every held button, once per size change, after the layout.
  picture->sizeChanged.connect([this] {
    Glib::signal_idle().connect_once(sigc::track_obj([this] { session_->input().reset(); }, *this),
                                     Glib::PRIORITY_DEFAULT);
  });

  loading.set_spacing(layout.loadingSpacing);
  loading.set_halign(Gtk::Align::CENTER);
  loading.set_valign(Gtk::Align::CENTER);
  loading.set_name("emulator.loading");
  loading.set_can_target(false);
  spinner.set_size_request(32, 32);
  loading.append(spinner);
  loading.append(loadingLabel);
  gameArea.add_overlay(loading);

  failed.set_spacing(layout.loadingSpacing);
  failed.set_halign(Gtk::Align::CENTER);
  failed.set_valign(Gtk::Align::CENTER);
  failed.set_name("emulator.failed");
  failedTitle.add_css_class("title-3");
  failedMessage.set_wrap(true);
  failedMessage.set_justify(Gtk::Justification::CENTER);
  failedMessage.add_css_class("talvo-emulator-muted");
  failedButtons.set_spacing(layout.failedButtonSpacing);
  failedButtons.set_halign(Gtk::Align::CENTER);
  closeButton_.set_name("emulator.failedClose");
  closeButton_.signal_clicked().connect([this] { closePlayer(); });
  retryButton_.set_name("emulator.retry");
  retryButton_.add_css_class("suggested-action");
  retryButton_.signal_clicked().connect([this] { retry(); });
  failedButtons.append(closeButton_);
  failedButtons.append(retryButton_);
  failed.append(failedTitle);
  failed.append(failedMessage);
  failed.append(failedButtons);
  failed.set_visible(false);
  gameArea.add_overlay(failed);

  inputView_ = std::make_unique<DesktopEmulatorInputView>(
      DesktopEmulatorInputCallbacks{
          .onInput = [this](std::uint32_t mask) { session_->input().setDesktopInputMask(mask); },
          .onWindowFocus = [this](bool focused) { session_->setDesktopWindowFocused(focused); },
          .onTogglePause = [this] { session_->togglePause(); },
      },
      inputs.gamepads);
  gameArea.add_overlay(*inputView_);

  status.set_name("emulator.status");
  status.add_css_class("talvo-emulator-status");
  // A notice over the top of the game, large and bold on a dark plate: "Saved" or "Loaded" is seen
  // wherever the eye is on the game.
  status.set_halign(Gtk::Align::CENTER);
  status.set_valign(Gtk::Align::START);
  status.set_margin_top(layout.statusTop);
  status.set_justify(Gtk::Justification::CENTER);
  // A long line wraps instead of stretching across the game.
  status.set_wrap(true);
  status.set_max_width_chars(layout.statusMaximumChars);
  status.set_can_target(false);
  status.set_visible(false);
  gameArea.add_overlay(status);
  column.append(gameArea);
  // The on-screen controller lies between the keyboard layer and the status badge; it comes with each session.
}

void EmulatorPlayerView::buildHint() {
  hint.set_name("emulator.keyboardHint");
  hint.add_css_class("talvo-emulator-hint");
  hint.set_spacing(layout.hintSpacing);
  hint.set_hexpand(true);
  soundMissingLine.set_name("emulator.soundMissing");
  soundMissingLine.set_visible(false);
  for (Gtk::Label* line : {&hintKeys, &soundMissingLine, &hintFocus}) {
    line->add_css_class("caption");
    line->set_xalign(0);
    line->set_wrap(true);
    line->set_margin_start(layout.hintSide);
    line->set_margin_end(layout.hintSide);
    hint.append(*line);
  }
  hintFocus.add_css_class("talvo-emulator-muted");
  soundMissingLine.add_css_class("talvo-emulator-muted");
  hintKeys.set_margin_top(layout.hintVertical);
  hintFocus.set_margin_bottom(layout.hintVertical);
  column.append(hint);
}

void EmulatorPlayerView::applyTexts() {
  controls_.applyTexts();
  loadingLabel.set_text(AppLanguage::localized("emulator.loading"));
  failedTitle.set_text(AppLanguage::localized("emulator.invalidROM"));
  closeButton_.set_label(AppLanguage::localized("common.close"));
  retryButton_.set_label(AppLanguage::localized("emulator.retry"));
  hintKeys.set_text(AppLanguage::localized("emulator.keyboardHint.console"));
  hintFocus.set_text(AppLanguage::localized("emulator.keyboardFocus"));
  soundMissingLine.set_text(AppLanguage::localized("emulator.soundMissing"));
  setAccessibleLabel(*picture, std::string(consoleDisplayName(inputs.game.system)));
  sessionChanged();
}

void EmulatorPlayerView::attachSession() {
  attachControllerOverlay();
  sessionConnection = session_->events().changed.connect([this] { sessionChanged(); });
  imageConnection = session_->events().imageChanged.connect([this] { pictureChanged(); });
  loadFailed = false;
  failureText.clear();
  picture->setPicture(std::nullopt, std::nullopt);
}

void EmulatorPlayerView::detachControllerOverlay() {
  // The overlay reports to the session's controller: it goes first.
  if (controllerSheet) {
    remove_overlay(*controllerSheet);
    controllerSheet.reset();
  }
  if (!controllerOverlay_) return;
  gameArea.remove_overlay(*controllerOverlay_);
  controllerOverlay_.reset();
}

void EmulatorPlayerView::attachControllerOverlay() {
  detachControllerOverlay();
  controllerOverlay_ = makeVirtualControllerOverlay(
      session_->controller(), {.adjustConfiguration = [this](VirtualControllerOverlayConfiguration configuration) {
        // The paused game says so on the controller's status line.
        if (session_ && session_->isPaused()) configuration.status = AppLanguage::localized("emulator.paused");
        return configuration;
      }});
  controllerOverlay_->set_name("emulator.controllerOverlay");
  gameArea.add_overlay(*controllerOverlay_);
  controllerOverlay_->insert_before(gameArea, status);
}

void EmulatorPlayerView::stopSession() {
  sessionConnection.reset();
  imageConnection.reset();
  if (!session_) return;
  const bool wasStarted = started;
  session_->stop();
  if (wasStarted) {
    // The program stays up until the last battery save has written and the engine closed.
    EmulatorSaveGuard::hold();
    session_->battery().whenDone([] { EmulatorSaveGuard::release(); });
  }
}

void EmulatorPlayerView::on_map() {
  Gtk::Overlay::on_map();
  if (!started) {
    started = true;
    session_->start();
  }
  followScenePhase();
}

void EmulatorPlayerView::followScenePhase() {
  phaseConnection.reset();
  auto* native = get_native();
  if (!native) return;
  auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(native->get_surface());
  if (!toplevel) return;
  minimized = (toplevel->get_state() & Gdk::Toplevel::State::MINIMIZED) != Gdk::Toplevel::State{};
  // The phase at appearance causes no call; each change does.
  phaseConnection = toplevel->property_state().signal_changed().connect([this, weak = std::weak_ptr(toplevel)] {
    auto surface = weak.lock();
    if (!surface) return;
    const bool now = (surface->get_state() & Gdk::Toplevel::State::MINIMIZED) != Gdk::Toplevel::State{};
    if (minimized == now) return;
    minimized = now;
    session_->setActive(!now);
  });
}

void EmulatorPlayerView::on_realize() {
  Gtk::Overlay::on_realize();
  // The rows change once the layout pass that learnt the width is over (moving widgets in the middle of
  // it would upset it) and before the frame is painted: the frame clock lays out again within the same
  // frame. A later idle would paint a frame in the other arrangement first, and the whole screen would
  // move under the pointer a moment after it shows.
  if (auto clock = get_frame_clock())
    layoutConnection = clock->signal_layout().connect([this] { placePlaybackControls(wideHeader); }, true);
}

void EmulatorPlayerView::on_unrealize() {
  layoutConnection.reset();
  Gtk::Overlay::on_unrealize();
}

void EmulatorPlayerView::screenWidthChanged(int width) {
  wideHeader = gameplayer::usesWideHeader(width, currentDynamicTypeSize());
}

void EmulatorPlayerView::placePlaybackControls(bool wide) {
  auto& group = controls_.playbackControls();
  Gtk::Box& target = wide ? wideSlot : secondRow;
  if (group.get_parent() == &target) return;
  if (auto* parent = dynamic_cast<Gtk::Box*>(group.get_parent())) parent->remove(group);
  target.append(group);
  secondRow.set_visible(!wide);
  wideSlot.set_visible(wide);
}

EmulatorPlayerSessionValues EmulatorPlayerView::sessionValues() const {
  auto& s = *session_;
  return {s.isReady(), s.isPaused(), s.slots().isBusy(), s.isMuted(), s.slots().selected(), s.slots().available()};
}

bool EmulatorPlayerView::acceptsDesktopInput() const {
  return gameplayer::acceptsDesktopInput({
      .isReady = session_->isReady(),
      .isBusy = session_->slots().isBusy(),
      .hasError = session_->error().has_value(),
      .showsLicenses = licenseSheet != nullptr,
      .showsControllerSheet = opacitySheet || settingsSheet,
  });
}

void EmulatorPlayerView::refreshInput() {
  if (inputView_)
    inputView_->configure(acceptsDesktopInput(), !session_->isPaused(), session_->input().desktopInputReset());
}

void EmulatorPlayerView::sessionChanged() {
  if (!session_) return;
  auto& s = *session_;
  // A failure before the game was ready is final for this session.
  if (s.error() && !s.isReady() && !s.image()) {
    loadFailed = true;
    failureText = *s.error();
  }
  if (s.isReady()) loadFailed = false;
  controls_.update(sessionValues());
  const bool hasPicture = picture->hasPicture();
  loading.set_visible(!hasPicture && !loadFailed);
  if (loading.get_visible())
    spinner.start();
  else
    spinner.stop();
  failed.set_visible(!hasPicture && loadFailed);
  failedMessage.set_text(failureText);
  // Said once: a reason that is the title again is not repeated under it.
  failedMessage.set_visible(!failureText.empty() && failureText != failedTitle.get_text().raw());
  // The layers over the game lie above the failed screen: its buttons get the pointer while it shows.
  if (inputView_) inputView_->set_can_target(!failed.get_visible());
  if (controllerOverlay_) controllerOverlay_->set_can_target(!failed.get_visible());
  gtk_accessible_update_property(GTK_ACCESSIBLE(picture->gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                 AppLanguage::localized(s.isPaused() ? "emulator.paused" : "emulator.playing").c_str(),
                                 -1);
  soundMissingLine.set_visible(s.isSoundMissing());
  status.set_visible(s.slots().status().has_value());
  if (s.slots().status()) status.set_text(*s.slots().status());
  if (controllerOverlay_) controllerOverlay_->refresh();
  auto& controller = session_->controller();
  setControllerSheet(controller.opacityEditing().showsSheet(), controller.settingsPage().has_value());
  refreshInput();
  // A game that never started says why on its failed screen alone; later errors come as an alert.
  if (s.error() && !loadFailed) {
    if (alertText != s.error()) showAlert(*s.error());
  } else {
    closeAlert();
  }
}

void EmulatorPlayerView::pictureChanged() {
  const bool hadPicture = picture->hasPicture();
  picture->setPicture(session_->image(), session_->displayAspectRatio());
  if (hadPicture != picture->hasPicture()) sessionChanged();
}

void EmulatorPlayerView::showAlert(const std::string& text) {
  closeAlert();
  alertText = text;
  alert = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized("emulator.errorTitle"), false,
                                               Gtk::MessageType::ERROR, Gtk::ButtonsType::NONE, true);
  alert->set_name("emulator.errorAlert");
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) alert->set_transient_for(*window);
  alert->set_secondary_text(text);
  alert->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  // Any answer, or the window manager closing it, clears the error.
  alert->signal_response().connect(lifetime.guard([this](int) {
    closeAlert();
    if (session_) session_->setError(std::nullopt);
  }));
  alert->present();
}

void EmulatorPlayerView::closeAlert() {
  alertText.reset();
  if (!alert) return;
  auto closing = std::shared_ptr<Gtk::MessageDialog>(std::move(alert));
  closing->hide();
  // It may be answering right now: let go of it after this turn.
  Glib::signal_idle().connect_once([closing] {});
}

void EmulatorPlayerView::closePlayer() {
  inputView_->configure(false, false, session_->input().desktopInputReset());
  session_->stop();
  if (inputs.onClose) inputs.onClose();
}

void EmulatorPlayerView::retry() {
  closeAlert();
  stopSession();
  detachControllerOverlay();
  session_ = inputs.makeSession(inputs.game);
  attachSession();
  sessionChanged();
  if (started) session_->start();
}

void EmulatorPlayerView::setShowsLicenses(bool shown) {
  if (shown == (licenseSheet != nullptr)) return;
  if (shown) {
    licenseSheet = std::make_unique<EmulatorLicenseView>(
        inputs.licensesFolder,
        [this] {
          // The sheet's own button is answering: let it return first.
          Glib::signal_idle().connect_once(sigc::track_obj([this] { setShowsLicenses(false); }, *this));
        },
        [this](const std::filesystem::path& archive) {
          if (inputs.shareFile) return inputs.shareFile(archive);
          if (auto* window = dynamic_cast<Gtk::Window*>(get_root()))
            ShareSheet::present(*window, Glib::filename_to_uri(archive.string()));
        });
    licenseSheet->add_css_class("talvo-emulator-dim");
    licenseSheet->set_halign(Gtk::Align::FILL);
    licenseSheet->set_valign(Gtk::Align::FILL);
    add_overlay(*licenseSheet);
    licenseSheet->doneButton().grab_focus();
  } else {
    remove_overlay(*licenseSheet);
    licenseSheet.reset();
    if (inputView_) inputView_->activateIfPossible();
  }
  refreshInput();
}

void EmulatorPlayerView::setControllerSheet(bool opacity, bool settings) {
  const bool changed = opacity != opacitySheet || settings != settingsSheet;
  opacitySheet = opacity;
  settingsSheet = settings;
  // The opacity sheet is the on-screen controller's own window; the settings sheet lies over the screen.
  if (controllerSheet && !settings) {
    remove_overlay(*controllerSheet);
    // Done ends the sheet from one of its own handlers: free it once that has returned.
    runtime::deleteWhenIdle(controllerSheet.release());
  }
  if (settings && !controllerSheet) {
    auto sheet = controllerSettingsSheetContent(session_->controller());
    sheet->set_size_request(layout.controllerSheetWidth, -1);
    sheet->set_halign(Gtk::Align::CENTER);
    sheet->set_valign(Gtk::Align::FILL);
    sheet->set_name("emulator.controllerSheet");
    // The player's night text on the desktop theme's light face would be white on white: it takes the night panel.
    sheet->add_css_class("talvo-emulator-sheet");
    add_overlay(*sheet);
    controllerSheet = std::move(sheet);
  }
  if (changed) refreshInput();
}

void EmulatorPlayerView::togglePause() { session_->togglePause(); }

void EmulatorPlayerView::toggleMute() { session_->toggleMute(); }

void EmulatorPlayerView::selectSlot(std::int64_t slot) { session_->slots().select(slot); }

void EmulatorPlayerView::saveSlot() { session_->slots().saveSelected(); }

void EmulatorPlayerView::loadSlot() { session_->slots().loadSelected(); }

void EmulatorPlayerView::showLicenses() { setShowsLicenses(true); }

} // namespace gameplayer
