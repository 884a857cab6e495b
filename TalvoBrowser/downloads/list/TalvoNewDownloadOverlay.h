#pragma once
// The small sheet in which the user types the address of a file to download:
// a dimming layer (taps on it do nothing) under a centred card with a title,
// a close button (Escape), the address field and Start (Return). It starts
// nothing itself and never closes itself: an acceptable address goes to
// `start`, the close button to `dismiss`.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "foundation/URL.h"
#include "runtime/ScopedConnection.h"

// The card: the available size less 18 on each side, at most 560 by 250.
struct NewDownloadCardSize {
  int width;
  int height;
  static NewDownloadCardSize forArea(int width, int height);
};

class TalvoNewDownloadOverlay : public Gtk::Widget {
public:
  // address: the presenter's text; addressChanged reports every edit.
  TalvoNewDownloadOverlay(std::string address, std::function<void(const std::string&)> addressChanged,
                          std::function<void()> dismiss, std::function<void(const foundation::URL&)> start);
  ~TalvoNewDownloadOverlay() override;

  std::string address() const { return field.get_text(); }
  // Calls start with the checked address; nothing when it is not acceptable.
  void submit();
  Gtk::Entry& addressField() { return field; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void applyTexts();
  void refreshStart();

  std::function<void(const std::string&)> addressChanged;
  std::function<void()> dismiss;
  std::function<void(const foundation::URL&)> start;

  Gtk::Box dim;
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::ScrolledWindow scroller;
  Gtk::Box column{Gtk::Orientation::VERTICAL, 16};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Label title;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 16};
  Gtk::Box group{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label fieldLabel;
  Gtk::Entry field;
  Gtk::Box footer{Gtk::Orientation::HORIZONTAL};
  Gtk::Button startButton_;
  runtime::ScopedConnection languageChanged;
};
