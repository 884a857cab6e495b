#pragma once
// What every site tile (home shortcuts, library rows, address suggestions)
// shares: the icon asked for a moment after the tile shows an address, and
// the drawing of that icon or of the monogram that stands in for it.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/URL.h"
#include "home/HomeFaviconStore.h"
#include "palvik/Rgba.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

// Asks for a site's icon after a delay, so tiles that change or go within it
// ask nothing, and decodes it off the main thread. Each start or stop drops
// an answer still on its way: a tile never shows an earlier site's icon.
class DelayedFaviconLoad {
public:
  using Lookup = std::function<void(const foundation::URL&, HomeFaviconStore::IconCompletion)>;
  using Wait = std::function<runtime::SourceHandle(std::chrono::milliseconds, std::function<void()>)>;

  struct Inputs {
    std::chrono::milliseconds delay;
    Wait wait;                     // empty: runtime::runAfter
    std::function<void()> changed; // the image came or went: redraw
  };

  explicit DelayedFaviconLoad(Inputs inputs);
  ~DelayedFaviconLoad();
  DelayedFaviconLoad(const DelayedFaviconLoad&) = delete;
  DelayedFaviconLoad& operator=(const DelayedFaviconLoad&) = delete;

  // Drops the image and asks `lookup` for the page's icon once the delay is over.
  void start(const foundation::URL& page, Lookup lookup);
  // Drops the image and anything pending.
  void stop();

  const Glib::RefPtr<Gdk::Texture>& image() const { return image_; }
  // Times a lookup was asked (tests).
  int requests() const { return requests_; }

private:
  void ask(std::uint64_t run, const foundation::URL& page, const Lookup& lookup);

  Inputs inputs;
  Glib::RefPtr<Gdk::Texture> image_;
  runtime::SourceHandle pendingWait;
  // Each load has its number; answers for an older one are dropped.
  std::uint64_t currentRun = 0;
  int requests_ = 0;
  runtime::LifetimeToken lifetime;
};

// Where a tile's icons and waits come from; tests bring a store of their own
// and release the waits themselves. What is left empty comes from the shared
// store and runtime::runAfter.
struct FaviconTileServices {
  DelayedFaviconLoad::Lookup favicon{};
  // A private row's icon: downloaded afresh, nothing left in the shared store.
  DelayedFaviconLoad::Lookup fetchFavicon{};
  DelayedFaviconLoad::Wait wait{};
};

// The services with each empty lookup taken from the shared store.
FaviconTileServices withSharedFaviconStore(FaviconTileServices services);

namespace favicontile {

GdkRGBA gdkColor(const palvik::Rgba& color);

// The icon fitted into the square, its aspect kept, centred.
void appendImage(GtkSnapshot* snapshot, const Glib::RefPtr<Gdk::Texture>& image, const graphene_rect_t& square);

struct Monogram {
  std::string text;
  double fontSize = 20;
  double room = 0;         // the widest the text may be
  double minimumScale = 1; // shrinks to this at most; beyond it the one line is cut short
  GdkRGBA color{};
};

// The monogram in heavy type, centred in the square; plain text, never markup.
void appendMonogram(Gtk::Widget& widget, GtkSnapshot* snapshot, const Monogram& monogram,
                    const graphene_rect_t& square);

} // namespace favicontile
