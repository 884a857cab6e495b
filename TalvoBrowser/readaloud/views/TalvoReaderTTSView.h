#pragma once
// The full read-aloud panel over a book or a web page: the text stage, the
// controls block with its close button, or, while a sheet value is chosen,
// a dimming backdrop with the sheet over it. Closing it (× or Escape) leaves
// speech running. It keeps no state of its own: the panel value and the
// caller's chunk index are bindings, and everything else comes from the
// controller.
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/ReaderTTSControls.h"
#include "readaloud/views/ReaderTTSStyle.h"
#include "readaloud/views/ReaderTTSTextStage.h"
#include "readaloud/views/TalvoReaderPanel.h"
#include "readaloud/views/TalvoReaderTTSSheets.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {

struct TalvoReaderTTSValues {
  std::optional<TalvoReaderPanel> panel = TalvoReaderPanel::tts;
  std::string title = {};
  // Shared: a caller that hands the same list again copies no text.
  reader::ReaderChunkList chunks = {};
  std::vector<reader::ReaderNavigationChapter> chapters = {};
  int coverIndex = 0;
  // The book's own cover picture over the generated cover; none for most books and for pages.
  std::optional<std::filesystem::path> coverImage = {};
  TalvoReaderTTSTextLayout textLayout = TalvoReaderTTSTextLayout::continuous;
  ReaderTTSInsets insets = {};
  ReaderTTSGradient background = readerTTSPanelGradient();
  // The chunk on the caller's pages, shown until speech runs.
  int shownChunkIndex = 0;
  // What lies over the panel's top edge (a notice): the sheets keep below it.
  int sheetTop = 0;
  // The reader's night mode: the sheets that follow the dark scheme take their dark face too.
  bool nightMode = false;
};

struct TalvoReaderTTSActions {
  // Writes the panel binding; none closes the panel.
  std::function<void(std::optional<TalvoReaderPanel>)> setPanel;
  // Writes the caller's chunk index (the playlist's choice).
  std::function<void(int)> setCurrentChunkIndex = {};
  // Empty: the bookshelf button is disabled.
  std::function<void()> openBookshelf = {};
  std::function<void()> startReading = {};
  TalvoReaderTTSSheetFactories sheets = {};
};

class TalvoReaderTTSView : public Gtk::Overlay {
public:
  static constexpr double voiceSheetShare = 0.84;
  static constexpr double voiceSheetMaximum = 620;
  static constexpr int closeIconSize = 20;
  static constexpr int closeButtonSize = 44;
  static constexpr int closeTopPadding = 14;
  static constexpr int closeTrailingPadding = 24;

  static double voiceSheetHeight(double panelHeight, double bottomInset);

  TalvoReaderTTSView(ReaderSpeechController& controller, TalvoReaderTTSValues values, TalvoReaderTTSActions actions);
  ~TalvoReaderTTSView() override;

  void update(TalvoReaderTTSValues values);
  // The voice list for the current language, then its choice.
  void refreshVoices();

  ReaderTTSTextStage& stage() { return textStage; }
  ReaderTTSControls& controls() { return controlsBlock; }
  // The values shown; the chunks are the stage's (`stage()`).
  const TalvoReaderTTSValues& values() const { return current; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void refresh();
  // Everything but the stage's texts.
  void applyOwnValues();
  void refreshLayers();
  void refreshSheet();
  TalvoReaderTTSSheetContext sheetContext();
  const TalvoReaderTTSSheetFactory* factoryFor(std::optional<TalvoReaderPanel> panel) const;
  void setPanel(std::optional<TalvoReaderPanel> panel);
  void followWindowActivity();
  void applyTexts();
  ReaderTTSStageValues stageValues();

  ReaderSpeechController& controller;
  TalvoReaderTTSValues current;
  TalvoReaderTTSActions actions;
  ReaderTTSTextStage textStage;
  Gtk::Box statusBand;
  ReaderTTSControls controlsBlock;
  Gtk::Button backdrop;
  Gtk::Box sheetLayer;
  std::unique_ptr<Gtk::Widget> sheet;
  std::optional<TalvoReaderPanel> sheetPanel;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, closeIconSize};
  runtime::ScopedConnection controllerConnection, languageConnection, activeConnection;
};

} // namespace readaloud
