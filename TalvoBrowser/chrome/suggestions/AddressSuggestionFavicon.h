#pragma once
// The tile at the start of a bookmark or history row: the monogram at once,
// the site's icon once loaded. The icon is asked for 180 ms after the row
// shows an address, so rows that change or go while the user types ask
// nothing; a changed address never keeps the old site's icon. Private rows
// download afresh and leave nothing in the shared store.
#include <gtkmm.h>

#include <chrono>
#include <string>

#include "home/FaviconTile.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

struct AddressSuggestionFaviconLayout {
  static constexpr int tileSize = 46;
  static constexpr double cornerRadius = 13;
  static constexpr double shadowOpacity = 0.12;
  static constexpr double shadowRadius = 10;
  static constexpr double textInset = 4;
  static constexpr double minimumMonogramScale = 0.7;
};

class AddressSuggestionFavicon : public Gtk::Widget {
public:
  static constexpr std::chrono::milliseconds loadDelay{180};

  struct Values {
    foundation::URL pageURL;
    std::string fallbackLabel;
    double fallbackFontSize = 20;
    bool isPrivate = false;

    bool operator==(const Values&) const = default;
  };

  using Services = FaviconTileServices;

  explicit AddressSuggestionFavicon(Values values, Services services = {});
  ~AddressSuggestionFavicon() override;

  // Loads again only when the address changed.
  void update(Values values);
  const Values& values() const { return shown; }

  // The first character of the title in upper case, "W" for an empty title.
  static std::string monogram(const std::string& title);

  bool isShowingFavicon() const { return static_cast<bool>(load.image()); }
  int storeRequests() const { return load.requests(); }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void startLoad();

  Values shown;
  Services services;
  DelayedFaviconLoad load;
  runtime::ScopedConnection schemeChanged;
};
