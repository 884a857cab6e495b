#pragma once
// The question asked before a web download is written: a dimmed backdrop
// over the whole window and a card with the file name. A new download gets a
// start button; a file that is still stored from an earlier download gets a
// question with cancel and download-again. Every way of declining (close,
// cancel, Escape, a click beside the card) answers no; start and
// download-again answer yes. The view keeps no state: the window removes it
// when the manager clears its pending question.
#include <gtkmm.h>

#include "app/icons/TalvoIcon.h"
#include "downloads/model/BrowserDownloadNotices.h"
#include "downloads/views/ShrinkingLabel.h"
#include "runtime/ScopedConnection.h"

// Whoever asked the question takes the answer.
class TalvoDownloadConfirmationOwner {
public:
  virtual void answerConfirmation(bool confirmed) = 0;

protected:
  ~TalvoDownloadConfirmationOwner() = default;
};

class TalvoDownloadConfirmationView : public Gtk::Widget {
public:
  // The owner outlives the view.
  TalvoDownloadConfirmationView(BrowserDownloadConfirmation confirmation, TalvoDownloadConfirmationOwner& owner);
  ~TalvoDownloadConfirmationView() override;

  // A newer question replaces the one shown, in place.
  void setConfirmation(const BrowserDownloadConfirmation& confirmation);
  const BrowserDownloadConfirmation& confirmation() const { return shown; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void applyTexts();
  void applyForm();
  void backdropReleased(double x, double y);
  void cancel() { owner.answerConfirmation(false); }
  void confirm() { owner.answerConfirmation(true); }

  BrowserDownloadConfirmation shown;
  TalvoDownloadConfirmationOwner& owner;

  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Overlay titleRow;
  downloadviews::ShrinkingLabel title;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 21};
  Gtk::Box fileBox;
  downloadviews::ShrinkingLabel fileName;
  Gtk::Button start;
  Gtk::Label question;
  Gtk::Box buttonRow{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button cancelButton;
  Gtk::Button redownload;
  // Button texts wrap rather than being cut: "Download Again" must read whole.
  Gtk::Label startLabel, cancelLabel, redownloadLabel;
  Gtk::Allocation cardArea;
  runtime::ScopedConnection languageConnection;
};
