#pragma once
// The full-window player of one game: a header (close, the file and console
// names, the playback controls, the menu), the game area (black, the picture
// or the loading or failed state, the keyboard and gamepad layer, the
// on-screen controller's layer and the status badge) and the keyboard hint.
// It owns the game's session for as long as it exists: showing starts it,
// Close or going away stops it, and the program stays up until the session's
// last battery save has been written. Failures show in one alert.
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/probes/WindowSceneProbe.h"
#include "emulator/EmulatorSessionModel.h"
#include "gameplayer/EmulatorGamepad.h"
#include "gameplayer/EmulatorPlayerControls.h"
#include "gameplayer/EmulatorWidthProbe.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

class VirtualControllerOverlay;

namespace gameplayer {

class DesktopEmulatorInputView;
class EmulatorLicenseView;
class EmulatorPictureView;
class ManetteGamepadSource;

struct EmulatorPlayerViewInputs {
  emulator::EmulatorGame game;
  // The presenter closes the screen (after the session has been stopped).
  std::function<void()> onClose;
  // Makes a session for the game; the real one when empty.
  std::function<std::unique_ptr<emulator::EmulatorSessionModel>(const emulator::EmulatorGame&)> makeSession = {};
  // The connected gamepads; libmanette's when empty.
  std::function<const GamepadList&()> gamepads = {};
  // Where the cores' notices are; emulatorLicensesFolder() when none.
  std::optional<std::filesystem::path> licensesFolder = std::nullopt;
  // Offers a source archive; the share sheet when empty.
  std::function<void(const std::filesystem::path&)> shareFile = {};
};

class EmulatorPlayerView : public Gtk::Overlay, private EmulatorPlayerControlsOwner {
public:
  explicit EmulatorPlayerView(EmulatorPlayerViewInputs inputs);
  ~EmulatorPlayerView() override;
  EmulatorPlayerView(const EmulatorPlayerView&) = delete;
  EmulatorPlayerView& operator=(const EmulatorPlayerView&) = delete;

  const emulator::EmulatorGame& game() const { return inputs.game; }
  emulator::EmulatorSessionModel& session() { return *session_; }
  EmulatorPlayerControls& controls() { return controls_; }

  // The close action: stops the session, then the presenter closes.
  void closePlayer() override;
  // A failed load: a new session for the same game.
  void retry();

  bool showsLicenses() const { return licenseSheet != nullptr; }
  void setShowsLicenses(bool shown);
  // The on-screen controller's two sheets are up: desktop input pauses. The
  // opacity sheet is the overlay's own window; the settings sheet lies over the screen.
  void setControllerSheet(bool opacitySheet, bool settingsSheet);
  bool acceptsDesktopInput() const;
  bool usesWideHeader() const { return wideHeader; }
  // A load failed before any picture: the failed state stays until Retry or Close.
  bool showsFailedState() const { return loadFailed; }

  // Parts for tests.
  DesktopEmulatorInputView& inputView() { return *inputView_; }
  EmulatorPictureView& pictureView() { return *picture; }
  Gtk::MessageDialog* errorAlertForTesting() const { return alert.get(); }
  EmulatorLicenseView* licenseView() const { return licenseSheet.get(); }
  VirtualControllerOverlay& controllerOverlay() { return *controllerOverlay_; }

protected:
  void on_map() override;
  void on_realize() override;
  void on_unrealize() override;

private:
  // The controls' presses.
  void togglePause() override;
  void toggleMute() override;
  void selectSlot(std::int64_t slot) override;
  void saveSlot() override;
  void loadSlot() override;
  void showLicenses() override;
  void screenWidthChanged(int width);
  void buildHeader();
  void buildGameArea();
  void buildHint();
  void applyTexts();
  void attachSession();
  void attachControllerOverlay();
  void detachControllerOverlay();
  void stopSession();
  void sessionChanged();
  void pictureChanged();
  void refreshInput();
  void placePlaybackControls(bool wide);
  void showAlert(const std::string& text);
  void closeAlert();
  void followScenePhase();
  EmulatorPlayerSessionValues sessionValues() const;

  EmulatorPlayerViewInputs inputs;
  std::unique_ptr<emulator::EmulatorSessionModel> session_;
  std::unique_ptr<ManetteGamepadSource> gamepadSource;
  bool started = false;
  bool wideHeader = false;
  bool loadFailed = false;
  std::string failureText;
  bool opacitySheet = false;
  bool settingsSheet = false;
  std::optional<std::string> alertText;
  std::optional<bool> minimized;

  EmulatorPlayerControls controls_;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  EmulatorWidthProbe widthProbe;
  // Keeps the window the player fills at least at its minimum size.
  app::WindowSceneProbe sceneProbe{[](const std::string&) {}};
  Gtk::Box header{Gtk::Orientation::VERTICAL};
  Gtk::Box firstRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Box titleBlock{Gtk::Orientation::VERTICAL};
  Gtk::Label fileName;
  Gtk::Label consoleName;
  Gtk::Box spacer;
  Gtk::Box wideSlot;
  Gtk::Box secondRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Overlay gameArea;
  std::unique_ptr<EmulatorPictureView> picture;
  Gtk::Box loading{Gtk::Orientation::VERTICAL};
  Gtk::Spinner spinner;
  Gtk::Label loadingLabel;
  Gtk::Box failed{Gtk::Orientation::VERTICAL};
  Gtk::Label failedTitle;
  Gtk::Label failedMessage;
  Gtk::Box failedButtons{Gtk::Orientation::HORIZONTAL};
  Gtk::Button closeButton_;
  Gtk::Button retryButton_;
  std::unique_ptr<DesktopEmulatorInputView> inputView_;
  std::unique_ptr<VirtualControllerOverlay> controllerOverlay_;
  Gtk::Label status;
  Gtk::Box hint{Gtk::Orientation::VERTICAL};
  Gtk::Label hintKeys;
  Gtk::Label hintFocus;
  // Says quietly that the game plays without sound while no sound output opens.
  Gtk::Label soundMissingLine;
  std::unique_ptr<EmulatorLicenseView> licenseSheet;
  std::unique_ptr<Gtk::Widget> controllerSheet;
  std::unique_ptr<Gtk::MessageDialog> alert;
  runtime::ScopedConnection sessionConnection;
  runtime::ScopedConnection imageConnection;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection phaseConnection;
  runtime::ScopedConnection layoutConnection;
  runtime::LifetimeToken lifetime;
};

} // namespace gameplayer
