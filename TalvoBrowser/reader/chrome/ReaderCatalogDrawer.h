#pragma once
// The catalog as a drawer at the leading edge: the page dimmed, the catalog
// panel min(width, 314) wide, the rest an empty area whose click closes the
// drawer, and the bookmark action dialog on top while a bookmark is chosen.
// The panel slides in and out by itself: a sliding revealer as wide as the
// reader would lay its child out at the reader's width divided by the share
// revealed, far wider than any texture or drawing surface in the first and
// last frames. The chosen bookmark is the only thing the chrome itself remembers.
#include <gtkmm.h>

#include <optional>

#include "reader/chrome/ReaderBookmarkActionDialog.h"
#include "reader/chrome/ReaderCatalogPanel.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderTapCatcher.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"

namespace reader {

class ReaderCatalogDrawer : public Gtk::Overlay, private ReaderCatalogPanelOwner, private ReaderBookmarkActionOwner {
public:
  static constexpr double maximumPanelWidth = 314;
  static constexpr double dimOpacity = 0.24;
  static double panelWidth(double containerWidth) { return std::min(containerWidth, maximumPanelWidth); }

  ReaderCatalogDrawer();
  void update(const TalvoReaderChromeInputs& inputs, double containerWidth);
  // Slides the panel in or out.
  void setOpen(bool open);

  // The dialog never outlives the drawer: the chrome clears it when the panel changes.
  void clearActionBookmark();
  const std::optional<ReaderBookmark>& actionBookmark() const { return chosen; }
  void showActions(const ReaderBookmark& bookmark) override;

  ReaderCatalogPanel& panel() { return catalog; }
  ReaderTapCatcher& outsideArea() { return outside; }
  ReaderBookmarkActionDialog& dialog() { return actions; }

private:
  void refresh();
  void goToChunk(std::int64_t chunk) override;
  void setTab(ReaderCatalogTab tab) override;
  void openBookmark(const ReaderBookmark& bookmark) override;
  void closeCatalog() override;
  // Each works on the bookmark chosen when it is pressed.
  void jumpToChosenBookmark() override;
  void removeChosenBookmark() override;
  void cancelBookmarkActions() override { clearActionBookmark(); }

  TalvoReaderChromeInputs current;
  double width = maximumPanelWidth;
  std::optional<ReaderBookmark> chosen;
  Gtk::Box dim;
  Gtk::Box row{Gtk::Orientation::HORIZONTAL};
  Gtk::Revealer slide;
  ReaderCatalogPanel catalog;
  ReaderTapCatcher outside;
  ReaderBookmarkActionDialog actions{static_cast<ReaderBookmarkActionOwner&>(*this)};
};

} // namespace reader
