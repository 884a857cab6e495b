#pragma once
// The layer over the reader's page. From the open panel and a few flags it
// decides what shows: the status line while reading, the closing layer under
// an open panel, the panel's content (the controls, the catalog drawer, the
// sheets and read-aloud panel others build), the chips, and the desktop page
// controls. Panel changes fade (the catalog slides from the leading edge) over
// 0.18 s. Only its controls take clicks; elsewhere they reach the page.
#include <gtkmm.h>

#include <memory>
#include <optional>

#include "reader/chrome/ReaderBatteryProvider.h"
#include "reader/chrome/ReaderCatalogDrawer.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderControlsOverlay.h"
#include "reader/chrome/ReaderDesktopPageControls.h"
#include "reader/chrome/ReaderPassiveStatus.h"
#include "reader/chrome/ReaderTapCatcher.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

namespace reader {

// Which layers show for a set of inputs.
struct ReaderChromeLayers {
  bool passiveStatus = false;
  bool coverProgress = false;
  bool tapOutside = false;
  bool autoPagingChip = false;
  bool readAloudChip = false;
  bool desktopPageControls = false;

  static ReaderChromeLayers forInputs(const TalvoReaderChromeInputs& inputs);
  bool operator==(const ReaderChromeLayers&) const = default;
};

class TalvoReaderChrome : public ReaderPassThroughOverlay {
public:
  explicit TalvoReaderChrome(TalvoReaderChromeInputs inputs,
                             ReaderBatteryProvider& battery = ReaderBatteryProvider::system());
  ~TalvoReaderChrome() override;

  void update(TalvoReaderChromeInputs inputs);
  const TalvoReaderChromeInputs& inputs() const { return current; }
  const ReaderChromeLayers& layers() const { return shownLayers; }

  ReaderPassiveStatus& passiveStatus() { return status; }
  ReaderChromeLayer& passiveStatusLayer() { return statusLayer; }
  ReaderTapCatcher& tapOutsideLayer() { return tapOutside; }
  ReaderChromeLayer& tapOutsideRevealer() { return tapOutsideLayer_; }
  ReaderControlsOverlay& controls() { return controlsView; }
  ReaderChromeLayer& controlsLayer() { return controlsLayer_; }
  ReaderCatalogDrawer& catalogDrawer() { return drawer; }
  ReaderChromeLayer& catalogLayer() { return catalogLayer_; }
  ReaderDesktopPageControls& desktopPageControls() { return pageControls; }
  ReaderChromeLayer& desktopPageControlsLayer() { return pageControlsLayer; }
  // The shown panel's own content from its factory (none while it has none).

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void apply(const std::optional<TalvoReaderPanel>& previousPanel, bool first);
  void placePanelContent(const std::optional<TalvoReaderPanel>& previousPanel);
  static void fillArea(Gtk::Widget& content);
  static void retire(Gtk::Box& frame, std::unique_ptr<Gtk::Widget>& widget);
  void setFactoryLayer(ReaderChromeLayer& layer, std::unique_ptr<Gtk::Widget>& widget,
                       const ReaderChromeContentFactory& factory, bool shown);
  bool escapePressed();
  void setPanel(std::optional<TalvoReaderPanel> panel);
  void remakeSheetsForLanguage();

  TalvoReaderChromeInputs current;
  ReaderChromeLayers shownLayers;
  int allocatedWidth = 0;
  int allocatedHeight = 0;

  ReaderPassThroughBox base;
  ReaderChromeLayer statusLayer;
  ReaderPassiveStatus status;
  ReaderChromeLayer coverProgressLayer;
  std::unique_ptr<Gtk::Widget> coverProgress;
  ReaderChromeLayer tapOutsideLayer_;
  ReaderTapCatcher tapOutside;
  ReaderChromeLayer controlsLayer_;
  ReaderControlsOverlay controlsView;
  ReaderChromeLayer catalogLayer_;
  ReaderCatalogDrawer drawer;
  // The page settings sheet (also under the font picker) and the other panels' content.
  ReaderChromeLayer settingsLayer;
  ReaderPassThroughBox settingsFrame{Gtk::Orientation::VERTICAL};
  std::unique_ptr<Gtk::Widget> settingsWidget;
  ReaderChromeLayer pickerCatcherLayer;
  ReaderTapCatcher pickerCatcher;
  ReaderChromeLayer panelLayer;
  ReaderPassThroughBox panelFrame{Gtk::Orientation::VERTICAL};
  std::unique_ptr<Gtk::Widget> panelWidget;
  std::optional<TalvoReaderPanel> panelWidgetFor;
  ReaderChromeLayer autoPagingChipLayer;
  std::unique_ptr<Gtk::Widget> autoPagingChip;
  ReaderChromeLayer readAloudChipLayer;
  std::unique_ptr<Gtk::Widget> readAloudChip;
  ReaderChromeLayer pageControlsLayer;
  ReaderDesktopPageControls pageControls;
  runtime::SourceHandle geometryRefresh;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
