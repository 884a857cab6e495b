#pragma once
// The page-curl surface: shows the current page and turns to the page before
// or after with a double-sided curl whose back shows the page being left,
// mirrored and faint. It never moves the reading position itself: it reports
// each finished turn and the screen hands it new pages. Taps ask the screen's
// tap closure; taps made during a curl queue one turn each; a command turns
// once per id, after a running curl if it came during one. The kept pages are
// rendered to textures and handed to the renderer while the surface is idle,
// one short step per idle pass and never during a curl, so a turn starts at
// once (at a turn's start at the latest); each frame draws them as vertical
// strips with affine transforms only.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/surfaces/ReaderCurlPagePicture.h"
#include "reader/surfaces/ReaderFrameSource.h"
#include "reader/surfaces/ReaderNativeCurlCommand.h"
#include "reader/surfaces/ReaderPageCurlGeometry.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace reader {

struct ReaderNativeCurlBackground {
  std::string id; // equal ids: the same colour and picture
  ReaderColor color;
  std::optional<std::string> imageName;

  bool operator==(const ReaderNativeCurlBackground&) const = default;
};

struct ReaderNativeCurlPage {
  std::string id; // equal ids: the same page; its view is kept
  ReaderNativeCurlBackground background;
  // Builds the page's content (called once per id).
  std::function<std::unique_ptr<Gtk::Widget>()> makeContent;
};

struct ReaderNativePageCurlValues {
  ReaderNativeCurlPage currentPage;
  std::optional<ReaderNativeCurlPage> previousPage;
  std::optional<ReaderNativeCurlPage> nextPage;
  std::optional<ReaderNativeCurlCommand> command;
  bool gesturesEnabled = true;
  std::function<ReaderNativeCurlTapAction(ReaderPoint location, ReaderSize size)> tapAction;
  std::function<void()> controlsRequested;
  std::function<void(bool forward)> turnCompleted;
  // A drag over the page ended with this translation (the screen decides on a swipe).
  std::function<void(double dx, double dy)> dragEnded;
};

class ReaderNativePageCurl : public Gtk::Widget {
public:
  // The curl of a page, before the 1.75 times faster run.
  static constexpr double baseDuration = 0.7;
  static constexpr double speedUp = 1.75;
  static constexpr double backOpacity = 0.46;
  static constexpr double shadowWidth = 28;
  static constexpr double stripWidth = 3;

  using PictureLoader = std::function<Glib::RefPtr<Gdk::Texture>(std::string_view name)>;

  explicit ReaderNativePageCurl(std::shared_ptr<ReaderFrameSource> frames = ReaderFrameSource::display());
  ~ReaderNativePageCurl() override;

  void update(ReaderNativePageCurlValues values);
  // Pictures for backgrounds; the program's bundled ones when not set.
  void setPictureLoader(PictureLoader loader) { pictures = std::move(loader); }

  // What a tap at that point does (also what the click gesture calls).
  void handleTap(ReaderPoint location);
  // The kept page drew something new on its own (its clock): its picture for
  // a turn is made again, so a turn never shows what the page showed before.
  void pageRedrawn(const std::string& pageID);
  // Ends a running curl without finishing it: nothing is reported and the
  // current page shows again (also when the surface leaves the screen).
  void interruptTurn();

  bool isTurning() const { return turn.has_value(); }
  double turnProgress() const;
  std::string shownPageID() const { return shownID; }
  std::size_t queuedTurnCount() const { return queuedTurns.size(); }
  // The page views kept now (previous, current and next at most).
  std::vector<std::string> keptPageIDs() const;
  std::string backdropKeyOf(const std::string& pageID) const;
  // Whether the kept page's picture for a turn is rendered at the present size
  // and background, and handed to the renderer.
  bool isPictureReady(const std::string& pageID) const;

  static double turnDuration() { return baseDuration / speedUp; }

protected:
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void on_unmap() override;

private:
  class PageView;
  using Picture = ReaderCurlPagePicture;
  struct Turn {
    bool forward = true;
    std::string sheetID;
    std::string underID;
    std::string backID;
    std::string targetID;
    std::optional<double> startTime;
    double progress = 0; // of the sheet's curl: 0 flat, 1 away
    std::shared_ptr<Picture> sheet;
    std::shared_ptr<Picture> under;
    std::shared_ptr<Picture> back;
    ReaderColor backColor;
  };

  PageView* viewFor(const ReaderNativeCurlPage& page);
  void preparePages();
  void syncDisplayedPage();
  // Only the page on screen takes clicks and focus (its status line's button).
  void targetShownPage();
  void handleCommand();
  void processQueuedTurns();
  void requestTurn(bool forward);
  void startTurn(bool forward);
  void onFrame(double time);
  void finishTurn();
  // The page rendered at the present size, still in the renderer's hands.
  runtime::GObjectRef<GdkTexture> renderPage(const std::string& id);
  // Whether the kept picture of the page is at the present size and background.
  bool isPictureCurrent(const std::string& pageID) const;
  // The page's picture at the present size and background, rendered now if none is kept.
  std::shared_ptr<Picture> picture(const std::string& id);
  // Prepares the next turn's pages once the surface has been still a while.
  void schedulePreparation();
  void pausePreparation();
  // One short step: renders one kept page, reads its pixels back, or hands a
  // few of its textures to the renderer; whether anything was left to do.
  bool prepareNextStep();
  void drawTurn(const Glib::RefPtr<Gtk::Snapshot>& snapshot);

  std::shared_ptr<ReaderFrameSource> frames;
  PictureLoader pictures;
  ReaderNativePageCurlValues values;
  std::map<std::string, std::unique_ptr<PageView>> views;
  std::string shownID;
  std::optional<foundation::UUID> handledCommandID;
  std::vector<bool> queuedTurns;
  std::optional<Turn> turn;
  std::unique_ptr<ReaderFrameSource::Ticks> ticks;
  struct Rendered {
    std::shared_ptr<Picture> picture;
    int width = 0;
    int height = 0;
    int scale = 1;
    ReaderNativeCurlBackground background;
    std::size_t handedOver = 0; // textures the renderer has
  };
  std::map<std::string, Rendered> rendered;
  // A page rendered by the last step, read back by the next.
  struct Unread {
    std::string pageID;
    ReaderNativeCurlBackground background;
    runtime::GObjectRef<GdkTexture> texture;
  };
  std::optional<Unread> unread;
  runtime::SourceHandle preparationWait;
  runtime::ScopedConnection preparing;
  Glib::RefPtr<Gtk::GestureClick> click;
  Glib::RefPtr<Gtk::GestureDrag> drag;
};

} // namespace reader
