#pragma once
// A modal card for one download over a dimmed backdrop: the action card
// (Open, Share, Delete) or, once Delete was chosen, the delete confirmation.
// The view keeps no state and never closes itself: each trigger calls exactly
// one closure once, and the presenter changes or ends the presentation. No
// screen shows it yet.
#include <gtkmm.h>

#include <optional>

#include "app/icons/TalvoIcon.h"
#include "browser-model/BrowserDownloadRecord.h"
#include "foundation/URL.h"
#include "runtime/ScopedConnection.h"

// Which card to show, for which record.
struct DownloadOverlay {
  enum class Card { actions, deleteConfirmation };

  Card card;
  ostrel::BrowserDownloadRecord record;

  static DownloadOverlay actions(ostrel::BrowserDownloadRecord record) { return {Card::actions, std::move(record)}; }
  static DownloadOverlay deletion(ostrel::BrowserDownloadRecord record) {
    return {Card::deleteConfirmation, std::move(record)};
  }
};

// What the overlay's rows ask of whoever presents it, for the record shown.
// The presenter may replace the overlay from inside any of them.
class TalvoDownloadOverlayOwner {
public:
  virtual void dismissOverlay() = 0;          // backdrop, Cancel
  virtual void openDownload() = 0;            // Open row
  virtual void shareDownload() = 0;           // Share row, only with a local file
  virtual void requestDownloadDeletion() = 0; // Delete row
  virtual void confirmDownloadDeletion() = 0; // Confirm

protected:
  ~TalvoDownloadOverlayOwner() = default;
};

class TalvoDownloadOverlay : public Gtk::Widget {
public:
  static constexpr int actionCardWidth = 300;
  static constexpr int confirmationSideMargin = 32;

  TalvoDownloadOverlay(DownloadOverlay presentation, std::optional<foundation::URL> localFile,
                       TalvoDownloadOverlayOwner& owner);
  ~TalvoDownloadOverlay() override;

  // Switches the card in place, without a transition.
  void update(DownloadOverlay presentation, std::optional<foundation::URL> localFile);

  const DownloadOverlay& presentation() const { return shown; }
  // The card's own hit area: the card, or for the confirmation the card with its side margins.
  Gdk::Rectangle hitArea() const { return cardHitArea; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void build();
  void buildRow(Gtk::Widget& row, Gtk::Box& layout, TalvoIconAsset icon, Gtk::Label& label, const char* colourClass);
  void applyValues();
  void applyTexts();
  void backdropReleased(double x, double y);
  Gtk::Widget& shownCard();

  DownloadOverlay shown;
  std::optional<foundation::URL> localFile;
  TalvoDownloadOverlayOwner& owner;

  Gtk::Box actionsBox{Gtk::Orientation::VERTICAL};
  Gtk::Button openButton;
  Gtk::Box openLayout{Gtk::Orientation::HORIZONTAL, 22};
  Gtk::Label openLabel;
  Gtk::Button shareButton;
  Gtk::Box shareLayout{Gtk::Orientation::HORIZONTAL, 22};
  Gtk::Label shareLabel;
  Gtk::Box inertShare{Gtk::Orientation::HORIZONTAL, 22};
  Gtk::Label inertShareLabel;
  Gtk::Box rule;
  Gtk::Button deleteButton;
  Gtk::Box deleteLayout{Gtk::Orientation::HORIZONTAL, 22};
  Gtk::Label deleteLabel;

  Gtk::Box confirmBox{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Label fileName;
  Gtk::Box buttonRow{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Button cancel;
  Gtk::Button confirm;

  Gdk::Rectangle cardHitArea;
  runtime::ScopedConnection languageChanged;
};
