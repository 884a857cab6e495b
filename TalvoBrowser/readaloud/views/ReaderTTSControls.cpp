/*
 * Lays out the read-aloud panel's controls: a row of titled buttons, the chapter progress bar and
 * the transport buttons. Clicks go straight to the controller or to the callbacks in the inputs,
 * and the view keeps no playback state of its own. refresh() reads the controller again and brings
 * icons, sensitivity, progress and the changing titles up to date. applyTexts() sets the texts
 * that depend on the language and then calls refresh(), which in turn calls it once while the
 * titles are still empty.
 */
#include "readaloud/views/ReaderTTSControls.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

namespace {
constexpr int controlMinimumHeight = 48;
constexpr int transportMinimumHeight = 52;
constexpr int progressGapAbove = 12;
constexpr int progressGapBelow = 14;
constexpr double bottomInsetExtra = 4;
constexpr int minimumBottomPadding = 30;
} // namespace

// Speaking wins over active, so an active but silent session offers to resume. Only when neither
// holds does a press start a new reading instead of toggling the pause.
ReaderTTSPlayPauseLook ReaderTTSControls::playPauseLook(bool isSpeaking, bool isActive) {
  if (isSpeaking) return {TalvoIconAsset::pause, "reader.tts.pause", false};
  if (isActive) return {TalvoIconAsset::play, "reader.tts.resume", false};
  return {TalvoIconAsset::play, "reader.readAloud", true};
}

int ReaderTTSControls::bottomPadding(double bottomInset) {
  // An inset of 34 gives 38; an inset of 0 would give 4 and is raised to 30.
  return std::max(static_cast<int>(std::lround(bottomInset + bottomInsetExtra)), minimumBottomPadding);
}

ReaderTTSControls::ReaderTTSControls(ReaderTTSControlsInputs in)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inputs(std::move(in)),
      progressBar([this](double fraction) { inputs.controller.seekToChapterProgress(fraction); }) {
  set_name("reader.tts.controls");
  set_valign(Gtk::Align::END);
  set_margin_start(horizontalPadding);
  set_margin_end(horizontalPadding);
  setBottomInset(0);

  // The buttons share the width equally, so a long voice name cannot squeeze its neighbours.
  controlRow.set_homogeneous(true);
  // The inner function copies the panel value, because the parameter is gone by the time of the
  // click.
  auto show = [this](TalvoReaderPanel panel) { return [this, panel] { inputs.showPanel(panel); }; };
  setUpControl(playlist, TalvoIconAsset::menu, "reader.tts.playlistButton", show(TalvoReaderPanel::ttsPlaylist));
  setUpControl(timer, TalvoIconAsset::history, "reader.tts.timerButton", show(TalvoReaderPanel::ttsTimer));
  setUpControl(speed, TalvoIconAsset::ttsSpeedUp, "reader.tts.speedButton", show(TalvoReaderPanel::ttsSpeed));
  setUpControl(voices, TalvoIconAsset::readAloudAddress, "reader.tts.voicesButton", show(TalvoReaderPanel::ttsVoices));
  // This callback may be empty; setUpControl() then leaves the button insensitive.
  setUpControl(bookshelf, TalvoIconAsset::bookshelf, "reader.tts.bookshelfButton", inputs.openBookshelf);
  append(controlRow);

  progressBar.set_margin_top(progressGapAbove);
  progressBar.set_margin_bottom(progressGapBelow);
  append(progressBar);

  // The transport actions refer to the controller itself and not to this local name, so it must
  // live as long as the buttons can be clicked.
  auto& controller = inputs.controller;
  // The order of the calls from here on is the order on screen. The returned buttons are kept
  // because applyTexts() names and labels them later.
  back15 = &addTransport(TalvoIconAsset::skipBack15, [&controller] { controller.skip(-skipSeconds); });
  previousChapter = &addTransport(TalvoIconAsset::ttsPrevious, [&controller] { controller.moveChapter(-1); });
  playPause.set_name("reader.tts.playPause");
  playPause.add_css_class("tts-play-pause");
  playPause.set_size_request(playPauseSize, playPauseSize);
  playPause.set_valign(Gtk::Align::CENTER);
  playPause.set_child(playPauseIcon);
  playPause.signal_clicked().connect([this] {
    // The choice is made from the controller's state at the click, not from the icon shown, which
    // may be older.
    const auto& c = inputs.controller;
    if (playPauseLook(c.isSpeaking(), c.isActive()).startsReading) {
      if (inputs.startReading) inputs.startReading();
    } else {
      inputs.controller.togglePause();
    }
  });
  transportRow.append(playPause);
  nextChapter = &addTransport(TalvoIconAsset::ttsNext, [&controller] { controller.moveChapter(1); });
  forward15 = &addTransport(TalvoIconAsset::skipForward15, [&controller] { controller.skip(skipSeconds); });
  transportRow.add_css_class("tts-transport");
  append(transportRow);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // Has to come after the transport buttons are made, since it uses their pointers. The titles are
  // still empty here, so this call also fills in the texts.
  refresh();
}

ReaderTTSControls::~ReaderTTSControls() = default;

void ReaderTTSControls::setUpControl(ControlButton& control, TalvoIconAsset icon, const char* name,
                                     std::function<void()> action) {
  control.icon = std::make_unique<TalvoIcon>(icon, controlIconSize);
  control.box.append(*control.icon);
  control.title.add_css_class("tts-control-title");
  control.title.set_name(std::string(name) + ".title");
  control.title.set_ellipsize(Pango::EllipsizeMode::END);
  control.title.set_single_line_mode(true);
  control.box.append(control.title);
  control.box.set_valign(Gtk::Align::CENTER);
  control.button.set_child(control.box);
  control.button.set_name(name);
  control.button.add_css_class("tts-control");
  control.button.set_size_request(-1, controlMinimumHeight);
  control.button.set_hexpand(true);
  // Must be tested before the next line moves the action away, which would leave it unspecified.
  control.button.set_sensitive(static_cast<bool>(action));
  if (action) control.button.signal_clicked().connect(std::move(action));
  controlRow.append(control.button);
}

Gtk::Button& ReaderTTSControls::addTransport(TalvoIconAsset icon, std::function<void()> action) {
  auto button = std::make_unique<Gtk::Button>();
  auto image = std::make_unique<TalvoIcon>(icon, transportIconSize);
  button->set_child(*image);
  button->set_hexpand(true);
  button->set_size_request(-1, transportMinimumHeight);
  button->signal_clicked().connect(std::move(action));
  transportRow.append(*button);
  // Icon and button are kept as members because the row does not own these C++ objects. Each
  // button lives on the heap, so the returned reference stays valid when the vector grows.
  transportIcons.push_back(std::move(image));
  transportButtons.push_back(std::move(button));
  return *transportButtons.back();
}

void ReaderTTSControls::setBottomInset(double inset) { set_margin_bottom(bottomPadding(inset)); }

void ReaderTTSControls::refresh() {
  auto& c = inputs.controller;
  // The same function decides what a click does, so icon, label and action follow one rule.
  const auto look = playPauseLook(c.isSpeaking(), c.isActive());
  playPauseIcon.setAsset(look.icon);
  setAccessibleLabel(playPause, AppLanguage::localized(look.labelKey));
  palvik::setTooltip(playPause, AppLanguage::localized(look.labelKey));
  previousChapter->set_sensitive(c.progress().canMoveToPreviousChapter());
  nextChapter->set_sensitive(c.progress().canMoveToNextChapter());
  progressBar.update(c.progress().chapterProgress(),
                     languageDigits(c.progress().chapterProgressText(), AppLanguage::currentTag()));
  // A voice name that is a key of the tables shows its text.
  const auto voiceName = c.voices().selectedVoiceName();
  const auto shownName = AppLanguage::hasEnglishText(voiceName) ? AppLanguage::localized(voiceName) : voiceName;
  // Title and label are touched only on a change, so frequent refreshes cause no needless layout
  // work.
  if (std::string(voices.title.get_text()) != shownName) {
    voices.title.set_text(shownName);
    setAccessibleLabel(voices.button, voices.title.get_text());
  }
  // True until the texts are first applied. The nested refresh() then finds a title and does not
  // come back here, which relies on the playlist key having a non-empty text.
  if (playlist.title.get_text().empty()) applyTexts();
  refreshTimerTitle();
}

void ReaderTTSControls::refreshTimerTitle() {
  // A running timer shows what is left of it.
  const int left = inputs.controller.sleepTimer().secondsLeft();
  const auto text = left > 0 ? languageDigits(ReaderSpeechProgress::timeText(left), AppLanguage::currentTag())
                             : AppLanguage::localized("reader.tts.timer");
  // Called on its own, this updates the countdown without a full refresh; an unchanged text is not
  // set again.
  if (std::string(timer.title.get_text()) != text) timer.title.set_text(text);
}

void ReaderTTSControls::applyTexts() {
  // The voices button is left out because its title is a voice name. The timer gets its plain name
  // here, and the refresh() below replaces the visible title while time is left; its accessible
  // label stays the plain name.
  const std::pair<ControlButton*, const char*> titled[] = {{&playlist, "reader.tts.playlist"},
                                                           {&timer, "reader.tts.timer"},
                                                           {&speed, "reader.tts.speed"},
                                                           {&bookshelf, "reader.tts.bookshelf"}};
  for (auto [control, key] : titled) {
    control->title.set_text(AppLanguage::localized(key));
    setAccessibleLabel(control->button, AppLanguage::localized(key));
  }
  // The keys serve as widget names too, so changing one also changes the name by which styles or
  // tests may find the button.
  const std::pair<Gtk::Button*, const char*> transports[] = {{back15, "reader.tts.back15"},
                                                             {previousChapter, "reader.tts.previousChapter"},
                                                             {nextChapter, "reader.tts.nextChapter"},
                                                             {forward15, "reader.tts.forward15"}};
  for (auto [button, key] : transports) {
    button->set_name(key);
    setAccessibleLabel(*button, AppLanguage::localized(key));
    palvik::setTooltip(*button, AppLanguage::localized(key));
  }
  // Emptied so that the comparison in refresh() sees a difference and sets title and accessible
  // label again in the new language.
  voices.title.set_text("");
  // Also renews the play button's label and tooltip and the digits of the progress text, which
  // depend on the language but are set only there.
  refresh();
}

} // namespace readaloud
