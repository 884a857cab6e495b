/*
 * Builds the panel as an overlay on the text stage and keeps it in step with the caller's values
 * (update), the controller's change signal (refresh) and the user's presses (setPanel). New values
 * and panel changes go through refreshLayers, which shows either the controls and close button or
 * the backdrop, and then lets refreshSheet make, update or drop the sheet. The chunk list is
 * handed over to the stage, while current holds the other values. Sheets answer through callbacks
 * made in sheetContext, which act on the controller and mostly lead back to setPanel.
 */
#include "readaloud/views/TalvoReaderTTSView.h"

#include <utility>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "runtime/MainLoop.h"

#include <algorithm>

namespace readaloud {

static_assert(TalvoReaderTTSView::closeTopPadding + TalvoReaderTTSView::closeButtonSize <=
                  ReaderTTSTextStage::closeBand,
              "the text's viewport starts below the close button");

double TalvoReaderTTSView::voiceSheetHeight(double panelHeight, double bottomInset) {
  // The inset is added after the cap, so it never eats into the sheet's own room. With an inset of
  // 20, a panel 700 high gives 588 + 20 = 608, and one 800 high gives 620 + 20 = 640, because 672
  // is over the maximum.
  return std::min(panelHeight * voiceSheetShare, voiceSheetMaximum) + bottomInset;
}

// Members are initialised in the order the class declares them: current and actions must stay
// ahead of textStage and controlsBlock, whose initialisers read them.
TalvoReaderTTSView::TalvoReaderTTSView(ReaderSpeechController& speech, TalvoReaderTTSValues values,
                                       TalvoReaderTTSActions given)
    : controller(speech), current(std::move(values)), actions(std::move(given)),
      // The chunks (a whole book's text) live in the stage alone.
      textStage(speech, stageValues()), controlsBlock(ReaderTTSControlsInputs{
                                            .controller = speech,
                                            .showPanel = [this](TalvoReaderPanel panel) { setPanel(panel); },
                                            .openBookshelf = actions.openBookshelf,
                                            .startReading = actions.startReading,
                                        }) {
  installReaderTTSStyle();
  set_name("reader.tts.panel");
  add_css_class("tts-panel");
  set_hexpand(true);
  set_vexpand(true);
  set_child(textStage);

  statusBand.add_css_class("tts-status-band");
  statusBand.set_valign(Gtk::Align::START);
  // The band lies over the top of the text stage, so it must let presses through to it.
  statusBand.set_can_target(false);
  setAccessibleHidden(statusBand, true);
  add_overlay(statusBand);

  add_overlay(controlsBlock);

  // Overlays stack in the order they are added: the backdrop has to come after the controls to
  // cover them, and before the sheet layer to stay beneath the sheet.
  backdrop.set_name("reader.tts.dismissPanelBackdrop");
  backdrop.add_css_class("tts-backdrop");
  backdrop.set_hexpand(true);
  backdrop.set_vexpand(true);
  backdrop.signal_clicked().connect([this] {
    // A search field in the sheet lets go of the keys first.
    if (auto* root = get_root()) gtk_root_set_focus(root->gobj(), nullptr);
    setPanel(TalvoReaderPanel::tts);
  });
  add_overlay(backdrop);

  sheetLayer.set_name("reader.tts.sheetLayer");
  add_overlay(sheetLayer);

  close.set_name("reader.tts.closeStage");
  close.set_child(closeIcon);
  close.set_size_request(closeButtonSize, closeButtonSize);
  close.set_halign(Gtk::Align::END);
  close.set_valign(Gtk::Align::START);
  close.signal_clicked().connect([this] { setPanel(std::nullopt); });
  add_overlay(close);
  // Escape closes the panel only while the main view shows; with a sheet open the condition is
  // false and this handler leaves the key alone.
  dismissOnEscapeWhile(
      *this, [this] { return get_mapped() && current.panel == TalvoReaderPanel::tts; },
      [this] { setPanel(std::nullopt); });

  controllerConnection = controller.events().changed.connect([this] { refresh(); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // The window can be found only once the view is in one, so its activity is followed from map to
  // unmap and looked up afresh each time.
  signal_map().connect([this] { followWindowActivity(); });
  signal_unmap().connect([this] { activeConnection.reset(); });
  applyTexts();
  applyOwnValues();
}

TalvoReaderTTSView::~TalvoReaderTTSView() = default;

void TalvoReaderTTSView::update(TalvoReaderTTSValues values) {
  // Compared before current is replaced. The background is the one value this widget paints
  // itself; the others reach child widgets.
  if (values.background != current.background) queue_draw();
  current = std::move(values);
  textStage.update(stageValues());
  applyOwnValues();
}

// Moves the chunks out of current, so call it once for each new set of values: a second call would
// hand the stage a default list in place of the text. Code that needs the number of chunks asks
// the stage.
ReaderTTSStageValues TalvoReaderTTSView::stageValues() {
  return {.title = current.title,
          .chunks = std::exchange(current.chunks, {}),
          .chapters = current.chapters,
          .coverIndex = current.coverIndex,
          .coverImage = current.coverImage,
          .layout = current.textLayout,
          .insets = current.insets,
          .shownChunkIndex = current.shownChunkIndex};
}

void TalvoReaderTTSView::applyOwnValues() {
  if (current.nightMode)
    add_css_class(readerTTSNightClass);
  else
    remove_css_class(readerTTSNightClass);
  // A width of -1 sets no request; the height covers the top inset, with a negative one taken as
  // 0.
  statusBand.set_size_request(-1, static_cast<int>(std::max(current.insets.top, 0.0)));
  controlsBlock.setBottomInset(current.insets.bottom);
  close.set_margin_top(static_cast<int>(current.insets.top) + closeTopPadding);
  close.set_margin_end(static_cast<int>(current.insets.trailing) + closeTrailingPadding);
  sheetLayer.set_margin_top(current.sheetTop);
  refreshLayers();
}

void TalvoReaderTTSView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const auto width = static_cast<float>(get_width());
  // The bands are painted before the base class draws the children, so they end up behind them.
  // Colour channels go from 0-255 to the 0-1 that GdkRGBA takes.
  for (const auto& band : readerTTSGradientBands(current.background, get_height())) {
    const GdkRGBA colour{static_cast<float>(band.colour.red / 255.0), static_cast<float>(band.colour.green / 255.0),
                         static_cast<float>(band.colour.blue / 255.0), 1};
    const graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, static_cast<float>(band.top), width, static_cast<float>(band.height));
    gtk_snapshot_append_color(snapshot->gobj(), &colour, &area);
  }
  Gtk::Overlay::snapshot_vfunc(snapshot);
}

void TalvoReaderTTSView::refresh() {
  textStage.follow();
  // Skipped while a sheet is open, as the controls are hidden then; refreshLayers brings them up
  // to date when the main view returns.
  if (current.panel == TalvoReaderPanel::tts) controlsBlock.refresh();
  if (sheet && sheetPanel) {
    if (const auto* factory = factoryFor(sheetPanel); factory && factory->update)
      factory->update(*sheet, sheetContext());
  }
}

void TalvoReaderTTSView::refreshLayers() {
  const bool main = current.panel == TalvoReaderPanel::tts;
  controlsBlock.set_visible(main);
  close.set_visible(main);
  backdrop.set_visible(!main);
  if (main) controlsBlock.refresh();
  refreshSheet();
}

// Null for no panel and for the main view, which have no sheet. The pointer leads into actions, so
// it is good only while this view lives.
const TalvoReaderTTSSheetFactory* TalvoReaderTTSView::factoryFor(std::optional<TalvoReaderPanel> panel) const {
  if (!panel) return nullptr;
  switch (*panel) {
  case TalvoReaderPanel::ttsPlaylist: return &actions.sheets.playlist;
  case TalvoReaderPanel::ttsTimer: return &actions.sheets.timer;
  case TalvoReaderPanel::ttsSpeed: return &actions.sheets.speed;
  case TalvoReaderPanel::ttsVoices: return &actions.sheets.voices;
  default: return nullptr;
  }
}

void TalvoReaderTTSView::refreshSheet() {
  const auto* factory = factoryFor(current.panel);
  const bool wanted = factory && factory->make;
  // A sheet is kept only while its own panel value stays chosen. Going from the playlist to the
  // timer drops the one and makes the other in the same call; a repeated call for the same panel
  // just updates it.
  if (sheet && (!wanted || sheetPanel != current.panel)) {
    sheetLayer.remove(*sheet);
    // A choice in the sheet closes it from the sheet's own handler: it goes once that is over.
    runtime::deleteWhenIdle(sheet.release());
    sheetPanel.reset();
  }
  if (wanted && !sheet) {
    // The factory may return null; sheetPanel then stays empty and the next call tries again.
    sheet = factory->make(sheetContext());
    if (sheet) {
      sheetPanel = current.panel;
      sheet->set_hexpand(true);
      sheet->set_vexpand(true);
      sheetLayer.append(*sheet);
    }
  } else if (sheet && factory->update) {
    // A sheet still held at this point means wanted was true, so factory is not null here.
    factory->update(*sheet, sheetContext());
  }
  // The layer takes no pointer without a sheet, so the backdrop under it gets the press.
  sheetLayer.set_can_target(static_cast<bool>(sheet));
  sheetLayer.set_visible(static_cast<bool>(sheet));
}

// The callbacks capture this view and not the context, so a sheet may copy them and call them
// after the context is gone, as long as the view exists. The index shown follows the controller
// while it is active, and otherwise the caller's page.
TalvoReaderTTSSheetContext TalvoReaderTTSView::sheetContext() {
  const int count = static_cast<int>(textStage.chunkCount());
  return {
      .controller = controller,
      .title = current.title,
      .chapters = current.chapters,
      .displayedChunkIndex = ReaderTTSStageLayout::displayChunkIndex(
          controller.isActive() ? controller.currentChunkIndex() : current.shownChunkIndex, count),
      .insets = current.insets,
      .voiceSheetHeight = voiceSheetHeight(get_height() - current.sheetTop, current.insets.bottom),
      .choosePlaylistChunk =
          [this](int index) {
            // The jump and the caller's index come before setPanel, whose answer may end this
            // view.
            controller.jumpToChunk(index);
            if (actions.setCurrentChunkIndex) actions.setCurrentChunkIndex(index);
            setPanel(TalvoReaderPanel::tts);
          },
      .chooseSleepTimer =
          [this](int minutes) {
            controller.sleepTimer().set(minutes);
            setPanel(TalvoReaderPanel::tts);
          },
      .chooseSpeed = [this](int speed) { controller.voices().setSpeed(speed); },
      .chooseVoice = [this](const std::string& id) { controller.voices().selectVoice(id); },
      .refreshVoices = [this] { refreshVoices(); },
      .close = [this] { setPanel(TalvoReaderPanel::tts); },
  };
}

void TalvoReaderTTSView::setPanel(std::optional<TalvoReaderPanel> panel) {
  // Only the redraw depends on a change; the owner is told even when the value is the same.
  if (current.panel != panel) {
    current.panel = panel;
    refreshLayers();
  }
  // Last: the binding's owner may retire this view in answer.
  if (actions.setPanel) actions.setPanel(panel);
}

void TalvoReaderTTSView::refreshVoices() { controller.voices().refreshVoices(); }

void TalvoReaderTTSView::followWindowActivity() {
  // Dropped first, so that a root that is not a window leaves no connection to an earlier one.
  activeConnection.reset();
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  // The window coming to the front stands for the app becoming active: voices may have changed meanwhile.
  activeConnection = window->property_is_active().signal_changed().connect([this, window] {
    if (window->is_active()) refreshVoices();
  });
}

void TalvoReaderTTSView::applyTexts() {
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  setAccessibleLabel(backdrop, AppLanguage::localized("common.close"));
}

} // namespace readaloud
