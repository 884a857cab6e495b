#pragma once
// One download in a list, as a row that slides: a click opens it; a drag to
// the left past half of the revealed width uncovers share and delete behind
// it; while the download runs or is paused a button inside pauses or resumes
// it; a press held 0.5 s is handed to the host. The row owns no model: every
// effect goes to its owner, sharing through the share sheet. Mouse drags
// stand in for touch. No screen places it yet.
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "app/compat/GestureClock.h"
#include "app/icons/TalvoIcon.h"
#include "browser-model/BrowserDownloadRecord.h"
#include "downloads/views/SwipeDownloadRowRules.h"
#include "foundation/URL.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

// What a row asks of the list that holds it, for the record it shows. The
// owner may update the row from inside any of them.
class TalvoSwipeDownloadRowOwner {
public:
  virtual void openDownload(const ostrel::BrowserDownloadRecord& record) = 0;
  virtual void deleteDownload(const ostrel::BrowserDownloadRecord& record) = 0;
  virtual void longPressDownload(const ostrel::BrowserDownloadRecord& record) = 0;
  virtual void togglePause(const ostrel::BrowserDownloadRecord& record) = 0;

protected:
  ~TalvoSwipeDownloadRowOwner() = default;
};

class TalvoSwipeDownloadRow : public Gtk::Widget {
public:
  // Opens the row exactly over both actions.
  static constexpr double actionStripWidth = 108;
  static constexpr double minimumHeight = 78;

  TalvoSwipeDownloadRow(ostrel::BrowserDownloadRecord record, std::optional<foundation::URL> localFile,
                        TalvoSwipeDownloadRowOwner& owner, std::string shareLabelKey,
                        double revealedWidth = actionStripWidth, GestureClock clock = GestureClock::system());
  ~TalvoSwipeDownloadRow() override;

  // New values for the same row: where it rests stays.
  void update(ostrel::BrowserDownloadRecord record, std::optional<foundation::URL> localFile);

  const ostrel::BrowserDownloadRecord& record() const { return shown; }
  const SwipeDownloadRowOffsets& offsets() const { return offset; }
  double currentOffset() const { return offset.currentOffset(); }
  bool isActionStripShown() const { return strip.get_visible(); }

  // The row's drag, press and long press; on the row, which does not move under the pointer.
  Gtk::GestureDrag& swipeGestureForTesting() { return *swipe; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void build();
  void applyValues();
  void applyShare();
  void applyOffset();
  void pressed(double x, double y);
  void moved(double dx, double dy);
  void released(double dx, double dy);
  void tap();
  // Asks the owner about a copy of the record: the owner may update the row.
  void ask(void (TalvoSwipeDownloadRowOwner::*request)(const ostrel::BrowserDownloadRecord&));

  ostrel::BrowserDownloadRecord shown;
  std::optional<foundation::URL> localFile;
  TalvoSwipeDownloadRowOwner& owner;
  std::string shareLabelKey;
  GestureClock clock;
  SwipeDownloadRowOffsets offset;

  // The press under way: when it went down, how far it moved, what it became.
  struct Press {
    std::uint64_t id = 0;
    bool active = false;
    double startedAt = 0;
    double movement = 0;
    bool dragging = false;
    bool longPressed = false;
  } press;

  Gtk::Box strip{Gtk::Orientation::HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> shareWidget;
  Gtk::Button deleteCircle;
  Gtk::Box front{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Box badgeBox;
  Gtk::Label badgeLabel;
  Gtk::Box lines{Gtk::Orientation::VERTICAL};
  Gtk::Label name;
  Gtk::Label source;
  Gtk::Label status;
  Gtk::ProgressBar progress;
  Gtk::Button pause;
  TalvoIcon pauseIcon{TalvoIconAsset::pause, 22};
  Glib::RefPtr<Gtk::GestureDrag> swipe;
  runtime::SourceHandle longPressTimer;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageChanged;
};
