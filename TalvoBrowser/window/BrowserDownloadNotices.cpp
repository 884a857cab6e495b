/*
 * Keeps a failure toast and a completion bubble in step with what the download manager has
 * pending. Each refresh compares the pending notices with the widgets that are up, then creates,
 * updates or removes them, so it can be called after any change and repeated without stacking a
 * second one. The widgets are owned here, and a null pointer means that notice is not showing.
 */
#include "window/BrowserDownloadNotices.h"

#include "downloads/model/BrowserDownloadManager.h"
#include "downloads/views/TalvoDownloadCompletionView.h"
#include "downloads/views/TalvoNoticeToasts.h"
#include "window/OverlayRetirement.h"

namespace {

// Room between the bubble and the window's sides.
constexpr double bubbleMargin = 18;
// Where the downloads button sits across the window before it has been laid out.
constexpr double unplacedButtonShare = 0.685;

} // namespace

BrowserDownloadNotices::BrowserDownloadNotices(BrowserDownloadNoticesInputs given) : inputs(std::move(given)) {}

BrowserDownloadNotices::~BrowserDownloadNotices() { release(); }

void BrowserDownloadNotices::release() {
  completionBubble.reset();
  failureToast.reset();
}

void BrowserDownloadNotices::refresh() {
  refreshFailureToast();
  refreshCompletionBubble();
}

void BrowserDownloadNotices::refreshFailureToast() {
  // The failure notice belongs to the notice layer, which hides while typing.
  const bool shows = inputs.downloads.pendingFailureNotice().has_value();
  if (shows && !failureToast) {
    failureToast = std::make_unique<TalvoDownloadFailureToast>();
    inputs.noticeLayer.prepend(*failureToast);
  } else if (!shows && failureToast) {
    // Taken out of its box before the pointer is reset, so the layer never holds a destroyed
    // child.
    inputs.noticeLayer.remove(*failureToast);
    failureToast.reset();
  }
}

void BrowserDownloadNotices::refreshCompletionBubble() {
  const auto& completion = inputs.downloads.pendingCompletion();
  // The bubble's arrow points at the downloads button's centre.
  auto& anchor = inputs.anchor;
  double anchorX = unplacedButtonShare * inputs.overlay.get_width(), anchorY = 0;
  if (anchor.get_width() > 0)
    anchor.translate_coordinates(inputs.overlay, anchor.get_width() / 2.0, 0, anchorX, anchorY);
  // The bubble starts one margin in from the overlay's side, so the arrow's position is that much
  // smaller in its own terms. With an overlay 400 wide and a button not yet laid out, 0.685 × 400
  // = 274, and the arrow goes to 256.
  const double arrowX = anchorX - bubbleMargin;
  if (completion && inputs.showsChrome()) {
    if (!completionBubble) {
      completionBubble = std::make_unique<TalvoDownloadCompletionView>(*completion, arrowX, inputs.showDownloads);
      completionBubble->setArrowOnTop(true);
      completionBubble->set_valign(Gtk::Align::START);
      completionBubble->set_margin_start(static_cast<int>(bubbleMargin));
      completionBubble->set_margin_end(static_cast<int>(bubbleMargin));
      inputs.overlay.add_overlay(*completionBubble);
    } else {
      completionBubble->setCompletion(*completion);
      completionBubble->setArrowCenterX(arrowX);
    }
  } else if (completionBubble) {
    // The bubble also goes when only the chrome is hidden; the completion is not cleared here, so
    // a later refresh with the chrome back builds a new bubble for it.
    retireOverlay(inputs.overlay, std::move(completionBubble));
  }
}
