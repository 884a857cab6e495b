#pragma once
// The bottom of the read-aloud panel: the five control buttons (playlist,
// timer, speed, voices, bookshelf), the chapter progress and the transport
// row. It keeps no state: refresh() redraws it from the controller.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/ReaderTTSChapterProgress.h"
#include "readaloud/views/TalvoReaderPanel.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {

struct ReaderTTSPlayPauseLook {
  TalvoIconAsset icon = TalvoIconAsset::play;
  std::string labelKey;
  bool startsReading = false; // else the tap toggles the pause
  bool operator==(const ReaderTTSPlayPauseLook&) const = default;
};

struct ReaderTTSControlsInputs {
  ReaderSpeechController& controller;
  std::function<void(TalvoReaderPanel)> showPanel;
  // Empty: the bookshelf button is disabled.
  std::function<void()> openBookshelf;
  std::function<void()> startReading;
};

class ReaderTTSControls : public Gtk::Box {
public:
  static constexpr int horizontalPadding = 24;
  static constexpr int controlIconSize = 21;
  static constexpr int transportIconSize = 30;
  static constexpr int playPauseIconSize = 36;
  static constexpr int playPauseSize = 56;
  static constexpr int skipSeconds = 15;

  // The centre button's icon, label and action for the controller's state.
  static ReaderTTSPlayPauseLook playPauseLook(bool isSpeaking, bool isActive);
  // The block's bottom padding for the area's bottom inset.
  static int bottomPadding(double bottomInset);

  explicit ReaderTTSControls(ReaderTTSControlsInputs inputs);
  ~ReaderTTSControls() override;

  void refresh();
  void setBottomInset(double inset);

  ReaderTTSChapterProgress& progress() { return progressBar; }

private:
  struct ControlButton {
    Gtk::Button button;
    Gtk::Box box{Gtk::Orientation::VERTICAL, 4};
    std::unique_ptr<TalvoIcon> icon;
    Gtk::Label title;
  };
  void setUpControl(ControlButton& control, TalvoIconAsset icon, const char* name, std::function<void()> action);
  Gtk::Button& addTransport(TalvoIconAsset icon, std::function<void()> action);
  void applyTexts();
  void refreshTimerTitle();

  ReaderTTSControlsInputs inputs;
  Gtk::Box controlRow{Gtk::Orientation::HORIZONTAL, 8};
  ControlButton playlist, timer, speed, voices, bookshelf;
  ReaderTTSChapterProgress progressBar;
  Gtk::Box transportRow{Gtk::Orientation::HORIZONTAL, 8};
  std::vector<std::unique_ptr<Gtk::Button>> transportButtons;
  std::vector<std::unique_ptr<TalvoIcon>> transportIcons;
  Gtk::Button* back15 = nullptr;
  Gtk::Button* previousChapter = nullptr;
  Gtk::Button* nextChapter = nullptr;
  Gtk::Button* forward15 = nullptr;
  Gtk::Button playPause;
  TalvoIcon playPauseIcon{TalvoIconAsset::play, playPauseIconSize};
  runtime::ScopedConnection languageConnection;
};

} // namespace readaloud
