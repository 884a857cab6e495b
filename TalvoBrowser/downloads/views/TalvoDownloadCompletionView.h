#pragma once
// The bubble that names a file that has just finished downloading. Its arrow
// points down at the toolbar's downloads button; pressing it (only inside its
// outline) calls openDownloads. The manager removes the notice after its time.
#include <gtkmm.h>

#include <functional>

#include "app/icons/TalvoIcon.h"
#include "downloads/model/BrowserDownloadNotices.h"
#include "downloads/views/TalvoDownloadCompletionShape.h"
#include "runtime/ScopedConnection.h"

class TalvoDownloadCompletionView : public Gtk::Button {
public:
  // arrowCenterX: the arrow's tip in the bubble's own coordinates.
  TalvoDownloadCompletionView(BrowserDownloadCompletion completion, double arrowCenterX,
                              std::function<void()> openDownloads);
  ~TalvoDownloadCompletionView() override;

  // A newer notice replaces the file name in place.
  void setCompletion(const BrowserDownloadCompletion& completion);
  const BrowserDownloadCompletion& completion() const { return shown; }
  void setArrowCenterX(double x);
  // The arrow rises from the top edge (the downloads button lies above).
  void setArrowOnTop(bool onTop);
  const TalvoDownloadCompletionShape& shape() const { return outline; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  bool contains_vfunc(double x, double y) const override;

private:
  void applyTexts();

  BrowserDownloadCompletion shown;
  TalvoDownloadCompletionShape outline;
  std::function<void()> openDownloads;

  Gtk::Box row{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Overlay badge;
  Gtk::DrawingArea badgeRing;
  TalvoIcon badgeIcon{TalvoIconAsset::download, 17};
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Label subtitle;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
