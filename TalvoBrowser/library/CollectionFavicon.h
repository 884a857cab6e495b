#pragma once
// The 46-point tile at the start of a library row: the monogram at once, the
// site's icon from the shared store 0.18 s after the tile is shown. A tile
// that goes off screen, or moves to another page, within that time asks
// nothing, and never shows the previous page's icon.
#include <gtkmm.h>

#include <chrono>
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "home/FaviconTile.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class CollectionFavicon : public Gtk::Widget {
public:
  static constexpr std::chrono::milliseconds loadDelay{180};

  struct Values {
    std::string title;
    std::string address; // "" without one
    std::optional<foundation::URL> pageURL;

    bool operator==(const Values&) const = default;
  };

  using Services = FaviconTileServices;

  explicit CollectionFavicon(Values values, Services services = {});
  ~CollectionFavicon() override;

  // A new page shows the monogram again and looks its icon up afresh.
  void update(Values values);
  const Values& values() const { return shown; }
  const std::string& monogram() const { return monogramText; }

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
  std::string monogramText;
  DelayedFaviconLoad load;
  runtime::ScopedConnection schemeChanged;
};
