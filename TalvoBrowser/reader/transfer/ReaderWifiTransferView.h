#pragma once
// The Wi-Fi transfer sheet: over a dimming backdrop, a centred panel that
// shows the page's address (or what the transfer is doing instead), explains
// what to do, counts the files that arrived and copies the address. It shows
// the values it is given; `start` runs each time it appears, `dismiss` on the
// close button, Escape and a click on the backdrop.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "reader/transfer/ReaderWifiImportService.h"
#include "reader/transfer/ReaderWifiImportTarget.h"
#include "runtime/ScopedConnection.h"

struct ReaderWifiTransferValues {
  ReaderWifiImportTarget target = ReaderWifiImportTarget::books;
  bool isReady = false;
  std::string statusText;
  int importedCount = 0;
  std::optional<ReaderWifiImportService::Arrival> arrival; // a file on its way
  std::string refusalText;                                 // why the last upload was not taken
  bool operator==(const ReaderWifiTransferValues&) const = default;
  // What the sheet shows of a service now.
  static ReaderWifiTransferValues of(const ReaderWifiImportService& service);
};

// The panel: the area less 18 on each side, at most 560 by 520, never negative.
struct ReaderWifiTransferPanelSize {
  int width;
  int height;
  static ReaderWifiTransferPanelSize forArea(int width, int height);
  bool operator==(const ReaderWifiTransferPanelSize&) const = default;
};

class ReaderWifiTransferView : public Gtk::Widget {
public:
  ReaderWifiTransferView(ReaderWifiTransferValues values, std::function<void()> start, std::function<void()> dismiss);
  ~ReaderWifiTransferView() override;

  void update(const ReaderWifiTransferValues& values);
  const ReaderWifiTransferValues& values() const { return values_; }
  // Puts the address on the clipboard when the transfer is ready.
  void copyAddress();

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void build();
  void apply();

  ReaderWifiTransferValues values_;
  std::function<void()> start;
  std::function<void()> dismiss;

  Gtk::Box backdrop;
  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::ScrolledWindow scroller;
  Gtk::Box column{Gtk::Orientation::VERTICAL, 18};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Box heading{Gtk::Orientation::HORIZONTAL, 18};
  TalvoIcon transferIcon{TalvoIconAsset::readerWifiTransfer, 56};
  Gtk::Box titles{Gtk::Orientation::VERTICAL, 5};
  Gtk::Label title;
  Gtk::Label instructions;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 24};
  Gtk::Separator divider;
  Gtk::Box body{Gtk::Orientation::VERTICAL, 14};
  Gtk::Label enterAddress;
  Gtk::Box completeRow{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::CenterBox completeMark;
  TalvoIcon doneIcon{TalvoIconAsset::done, 32};
  Gtk::Box completeTexts{Gtk::Orientation::VERTICAL, 5};
  Gtk::Label completeTitle;
  Gtk::Label countLabel;
  Gtk::Box arrivalRow{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label arrivalTitle;
  Gtk::ProgressBar arrivalProgress;
  Gtk::Label arrivalBytes;
  Gtk::Label refusal;
  Gtk::Box addressBlock{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label address;
  Gtk::Button copy;
  runtime::ScopedConnection languageChanged;
};
