#pragma once
// The moving page surfaces of the text reader screen: the page curl that
// stands in for the pages in curl mode, and the gliding strip while automatic
// paging scrolls. Both are rebuilt from the model's state whenever it changes
// and report back to the model and its paging session. The page area shows
// them; this object owns them.
#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

#include "reader/chrome/ReaderPassiveStatus.h"
#include "reader/surfaces/ReaderContinuousAutoScrollSurface.h"
#include "reader/surfaces/ReaderNativePageCurl.h"
#include "reader/textreader/TextReaderModel.h"
#include "reader/textreader/TextReaderPageArea.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderSurfaces : public sigc::trackable {
public:
  TextReaderSurfaces(TextReaderModel& model, TextReaderPageArea& pages, Gtk::Widget& screen,
                     std::function<ReaderPageHighlights(const ReaderPageSlice&)> highlights);
  ~TextReaderSurfaces();
  TextReaderSurfaces(const TextReaderSurfaces&) = delete;
  TextReaderSurfaces& operator=(const TextReaderSurfaces&) = delete;

  // Builds both surfaces again on another frame source (tests step frames).
  void setFrameSource(std::shared_ptr<ReaderFrameSource> source);
  // Builds both surfaces again with curl pages whose status lines read this clock (tests move it on).
  void setStatusClock(ReaderStatusClock& clock);
  // Hands the surfaces the model's state; `container` is the page area's size.
  void update(ReaderSize container, bool rightToLeft);
  // The strip stands in for the pages now.
  bool autoScrollShown() const;
  // A swipe while the curl surface has the page (its drag, or the touchpad).
  void swipe(ReaderSize translation, ReaderSize predicted);

  ReaderNativePageCurl& pageCurl() { return *curl; }
  ReaderContinuousAutoScrollSurface& autoScroll() { return *scroll; }

private:
  class PageContent;

  void build();
  void apply();
  ReaderNativeCurlPage curlPage(const ReaderPageTarget& target, const std::vector<ReaderPageSlice>& spread);
  // Where a curl page draws its status line, and what the line of that page shows.
  ReaderRect statusFrame() const;
  ReaderPassiveStatusValues statusLine(const ReaderPageTarget& target) const;
  std::function<void()> backToBookshelf() const;
  std::unique_ptr<PageContent> spreadView(const std::vector<ReaderPageSlice>& pages, bool fullPage);
  void refreshHighlights();

  TextReaderModel& model;
  TextReaderPageArea& pages;
  Gtk::Widget& screen;
  std::function<ReaderPageHighlights(const ReaderPageSlice&)> highlights;
  std::shared_ptr<ReaderFrameSource> frames = ReaderFrameSource::display();
  ReaderStatusClock* statusClock = &ReaderStatusClock::system();
  // Cells on the surfaces draw only; they report nothing.
  ReaderPageCellActions silentCells;
  ReaderSize containerSize;
  bool rightToLeft = false;
  // Page content alive on the curl surface, for highlight changes.
  std::map<PageContent*, bool> liveContent;
  bool applying = false;
  bool applyAgain = false;
  std::unique_ptr<ReaderNativePageCurl> curl;
  std::unique_ptr<ReaderContinuousAutoScrollSurface> scroll;
  runtime::ConnectionSet modelConnections;
};

} // namespace reader
