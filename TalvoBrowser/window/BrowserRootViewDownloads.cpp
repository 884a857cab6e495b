// The root view's downloads: pages hand theirs to the window's manager, and
// the window shows the manager's notices and the downloads cover.
#include "window/BrowserRootView.h"

#include "downloads/model/BrowserDownloadManager.h"
#include "downloads/views/TalvoDownloadCompletionView.h"
#include "downloads/views/TalvoNoticeToasts.h"
#include "window/BrowserPanelPlaceholder.h"

void BrowserRootView::later(std::function<void()> work) {
  Glib::signal_idle().connect_once(sigc::track_obj(std::move(work), *this));
}

void BrowserRootView::retireOverlay(std::unique_ptr<Gtk::Widget> widget) {
  if (!widget) return;
  pageOverlay.remove_overlay(*widget);
  // The widget may be running the handler that got here: it goes once that has returned.
  runtime::postToMainLoop([retired = widget.release()] { delete retired; });
}

void BrowserRootView::handleTabDownload(WebKitDownload* download, const foundation::UUID& tabID) {
  downloadManager_->beginDownload(download);
  const auto it = targetBlankSourceTabs.find(tabID);
  if (it == targetBlankSourceTabs.end()) return;
  const auto sourceTabID = it->second;
  targetBlankSourceTabs.erase(it);
  // The tab only led to a file: go back to the link's tab and close this one.
  later([this, sourceTabID, tabID] {
    if (workspace_->session().selectedTabID() != sourceTabID && workspace_->session().tab(sourceTabID))
      workspace_->selectTab(sourceTabID);
    closeTab(tabID);
    syncAddressText();
  });
}

void BrowserRootView::showDownloads() {
  downloadManager_->clearDownloadChanges();
  setCollectionPresentation(BrowserCollectionPresentation::downloads());
}

void BrowserRootView::refreshDownloadNotices() {
  // The failure notice belongs to the notice layer, which hides while typing.
  const bool showsFailure = downloadManager_->pendingFailureNotice().has_value();
  if (showsFailure && !downloadFailureToast) {
    downloadFailureToast = std::make_unique<TalvoDownloadFailureToast>();
    noticeLayer.prepend(*downloadFailureToast);
  } else if (!showsFailure && downloadFailureToast) {
    noticeLayer.remove(*downloadFailureToast);
    downloadFailureToast.reset();
  }

  // The completion bubble needs the chrome: not in fullscreen, not while typing.
  const auto& completion = downloadManager_->pendingCompletion();
  const bool showsChrome = !presentation_.isFullscreen && !presentation_.isShowingAddressInput;
  // The bubble hangs under the toolbar, its arrow at the downloads button's centre.
  constexpr double bubbleMargin = 18;
  double anchorX = 0.685 * get_width(), anchorY = 0;
  auto& anchor = toolbar.downloadsAnchor();
  if (anchor.get_width() > 0)
    anchor.translate_coordinates(pageOverlay, anchor.get_width() / 2.0, 0, anchorX, anchorY);
  const double arrowX = anchorX - bubbleMargin;
  if (completion && showsChrome) {
    if (!downloadCompletion) {
      downloadCompletion = std::make_unique<TalvoDownloadCompletionView>(*completion, arrowX, [this] { showDownloads(); });
      downloadCompletion->setArrowOnTop(true);
      downloadCompletion->set_valign(Gtk::Align::START);
      downloadCompletion->set_margin_start(static_cast<int>(bubbleMargin));
      downloadCompletion->set_margin_end(static_cast<int>(bubbleMargin));
      pageOverlay.add_overlay(*downloadCompletion);
    } else {
      downloadCompletion->setCompletion(*completion);
      downloadCompletion->setArrowCenterX(arrowX);
    }
  } else if (downloadCompletion) {
    retireOverlay(std::move(downloadCompletion));
  }
}

void BrowserRootView::refreshCollectionCover() {
  // The library screens are not part of this window yet: their cover is a placeholder.
  const bool shows = presentation_.collectionPresentation.has_value();
  if (shows && !collectionCover) {
    collectionCover = std::make_unique<BrowserPanelPlaceholder>([this] { later([this] { setCollectionPresentation(std::nullopt); }); });
    pageOverlay.add_overlay(*collectionCover);
  } else if (!shows && collectionCover) {
    retireOverlay(std::move(collectionCover));
  }
}
