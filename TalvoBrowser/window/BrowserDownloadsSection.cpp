/*
 * Runs the downloads part of the library sheet. The section hands out two factories, and the
 * widgets they make belong to the sheet: this class keeps plain pointers to them, cleared when
 * they announce that they are gone. The overlays, alert and file picker are owned here and closed
 * together when the sheet goes. Pausing and retrying ask the download manager first and fall back
 * to a fresh download, which closes the library and starts after a short delay.
 */
#include "window/BrowserDownloadsSection.h"

#include "app/style/WindowOf.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/list/DownloadFileLauncher.h"
#include "downloads/list/DownloadListStyle.h"
#include "downloads/list/DownloadsSectionButtons.h"
#include "downloads/list/TalvoNewDownloadOverlay.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "language/AppLanguage.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewOperations.h"
#include "runtime/GLibOwnership.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserEmulatorCover.h"
#include "window/BrowserReaderImport.h"
#include "window/OverlayRetirement.h"

namespace {

constexpr int progressCardSpacing = 12;

// The switch has no default, so a compiler can point out a new enumerator left without a key. The
// last return covers values outside the enumeration.
std::string_view importErrorKey(DownloadImportError error) {
  switch (error) {
  case DownloadImportError::cancelled: return "download.importError.cancelled";
  case DownloadImportError::sourceNotFound: return "download.importError.sourceNotFound";
  case DownloadImportError::copyFailed: return "download.importError.copyFailed";
  case DownloadImportError::saveFailed: return "download.importError.saveFailed";
  }
  return "download.importError.copyFailed";
}

} // namespace

BrowserDownloadsSection::BrowserDownloadsSection(BrowserDownloadsSectionInputs given)
    : inputs(std::move(given)),
      wifi({.layers = inputs.layers, .importDownload = [this](const std::filesystem::path& file, auto done) {
              // Turns the manager's result into the form the Wi-Fi transfer expects: an empty
              // success, or an error string that holds the language key and not the translated
              // text.
              inputs.downloads.importFile(foundation::URL::fileURL(file.string()), [done](auto result) {
                if (result)
                  done({});
                else
                  done(std::unexpected(std::string(importErrorKey(result.error()))));
              });
            }}) {
  if (!inputs.openWithDesktop) inputs.openWithDesktop = downloadlaunch::openWithDesktop;
  connections.add(inputs.downloads.downloadsChanged.connect([this] { downloadsChanged(); }));
  // A download that finishes while the list shows leaves no news behind.
  connections.add(inputs.downloads.pendingCompletionChanged.connect([this] {
    if (list && inputs.downloads.pendingCompletion()) inputs.downloads.clearDownloadChanges();
  }));
}

// The lifetime ends first, so guarded callbacks from the list, the picker or a running import
// cannot reach members that are being torn down. The overlays are then removed directly, without
// retireOverlay.
BrowserDownloadsSection::~BrowserDownloadsSection() {
  lifetime.end();
  connections.reset();
  closeAlert();
  if (newDownload) inputs.layers.remove_overlay(*newDownload);
  if (progressCard) inputs.layers.remove_overlay(*progressCard);
}

BrowserCollectionSectionContent BrowserDownloadsSection::section() {
  BrowserCollectionSectionContent content;
  content.makeContent = [this]() -> std::unique_ptr<Gtk::Widget> {
    // Clears whatever a previous sheet left open before the new list takes its place.
    sheetGone();
    // An import started under an earlier list carries the old number and drops its result when it
    // sees this one.
    ++sheetGeneration;
    // Showing the list is seeing the news.
    inputs.downloads.clearDownloadChanges();
    auto made = std::make_unique<BrowserDownloadsContent>(inputs.downloads.downloads(),
                                                          static_cast<BrowserDownloadsContentOwner&>(*this));
    list = made.get();
    // The comparison matters when a new list is made before the old one reports that it is gone:
    // the late signal must not tear down the new sheet's state.
    made->gone.connect(lifetime.guard([this, shown = made.get()] {
      if (list == shown) sheetGone();
    }));
    return made;
  };
  content.makeActions = [this]() -> std::unique_ptr<Gtk::Widget> {
    auto made = std::make_unique<DownloadsSectionButtons>(static_cast<DownloadsSectionButtonsOwner&>(*this));
    buttons = made.get();
    made->gone.connect(lifetime.guard([this, shown = made.get()] {
      if (buttons == shown) buttons = nullptr;
    }));
    // Must follow the assignment of `buttons`, since it does nothing while that is null. It gives
    // the new buttons their first state.
    refreshButtons();
    return made;
  };
  return content;
}

std::optional<foundation::URL> BrowserDownloadsSection::fileURL(const foundation::UUID& id) {
  return inputs.downloads.fileURL(id);
}

void BrowserDownloadsSection::togglePause(const foundation::UUID& id) { toggleDownloadPause(id); }

void BrowserDownloadsSection::deleteDownload(const foundation::UUID& id) { inputs.downloads.deleteDownload(id); }

void BrowserDownloadsSection::retry(const foundation::UUID& id, const foundation::URL& address) {
  retryDownload(id, address);
}

void BrowserDownloadsSection::openFile(const foundation::URL& file) { openDownloadedFile(file); }

void BrowserDownloadsSection::openReaderBook(const ostrel::BrowserDownloadRecord& record, const foundation::URL& file) {
  if (const auto path = file.filePath()) inputs.readerImport.importDownloadFile(*path, record.fileName);
}

void BrowserDownloadsSection::openGame(const foundation::URL& file) { inputs.emulator.openGameFile(file); }

void BrowserDownloadsSection::share(const foundation::URL& file) { inputs.host.device.shareFile(file); }

void BrowserDownloadsSection::run(DownloadsSectionAction action) {
  switch (action) {
  case DownloadsSectionAction::newDownload: showNewDownload(); return;
  case DownloadsSectionAction::importLocalFile: beginLocalImport(); return;
  case DownloadsSectionAction::wifiTransfer: wifi.show(); return;
  case DownloadsSectionAction::clearDownloads: requestClearDownloads(); return;
  }
}

void BrowserDownloadsSection::enteredBackground() {
  // The Wi-Fi transfer is all of the sheet that runs in the background.
  wifi.stopWifiTransfer();
}

// Puts everything tied to the sheet back to its closed state. It runs both when the list goes and
// before a new one is made, so each step must accept that there is nothing to close.
void BrowserDownloadsSection::sheetGone() {
  list = nullptr;
  wifi.stopWifiTransfer();
  closeNewDownload();
  showProgressCard(false);
  // Reset along with the card; otherwise the next sheet's import would be turned away by the check
  // in beginLocalImport.
  isCopyingDownload = false;
  closeAlert();
  if (chooser) {
    chooser->hide();
    chooser.reset();
  }
}

void BrowserDownloadsSection::downloadsChanged() {
  if (list) list->update(inputs.downloads.downloads());
  refreshButtons();
}

void BrowserDownloadsSection::refreshButtons() {
  if (buttons) buttons->setState(!inputs.downloads.downloads().empty(), isCopyingDownload);
}

void BrowserDownloadsSection::toggleDownloadPause(const foundation::UUID& id) {
  // True means the manager has dealt with it. Otherwise the record is looked up for its source
  // address; an id that is not in the list does nothing.
  if (inputs.downloads.togglePause(id, selectedWebView())) return;
  // Nothing to continue from: the address starts again.
  for (const auto& record : inputs.downloads.downloads()) {
    if (record.id != id) continue;
    startDownload(record.sourceURL);
    return;
  }
}

void BrowserDownloadsSection::retryDownload(const foundation::UUID& id, const foundation::URL& url) {
  if (inputs.downloads.retry(id, selectedWebView())) return;
  // No page to fetch it through: the address starts again.
  startDownload(url);
}

// With no page in the selected tab, the address goes to the window's address entry instead of
// being downloaded here. With one, the library closes first and the download begins after
// handOverDelay.
void BrowserDownloadsSection::startDownload(const foundation::URL& url) {
  if (!selectedWebView()) {
    inputs.host.address.openURLFromReader(url);
    return;
  }
  inputs.host.run(BrowserScreenCommand::closeLibrary);
  handOvers.push_back(runtime::runAfter(handOverDelay, [this, url] {
    // Asked for again because the tab may have been closed or changed during the 220 ms wait; the
    // view found earlier is not kept.
    WebKitWebView* view = selectedWebView();
    if (!view) {
      inputs.host.address.openURLFromReader(url);
      return;
    }
    const auto download = nembra::downloadOnSessionOf(view, url);
    inputs.downloads.beginDownload(download.get());
  }));
}

WebKitWebView* BrowserDownloadsSection::selectedWebView() {
  auto* page = inputs.tabs.selectedPage();
  return page ? page->webView() : nullptr;
}

void BrowserDownloadsSection::clearDownloads() { inputs.downloads.removeDownloads(std::nullopt); }

void BrowserDownloadsSection::openDownloadedFile(const foundation::URL& file) {
  const auto path = file.filePath();
  // An address that is not a local file has no path and is ignored.
  if (!path || !inputs.openWithDesktop) return;
  // The desktop may answer after the sheet has closed. A failure is then shown as a toast in the
  // window, since there is no list left to show it.
  inputs.openWithDesktop(*path, lifetime.guard([this](bool launched) {
    if (launched) return;
    if (list)
      list->showOpenFailure();
    else
      inputs.host.notices.showConfirmationToast("download.openFailed");
  }));
}

void BrowserDownloadsSection::showNewDownload() {
  if (newDownload) return;
  // The typed text is kept in newDownloadAddress, outside the overlay. closeNewDownload clears it,
  // so the next overlay starts with an empty address.
  newDownload = std::make_unique<TalvoNewDownloadOverlay>(
      newDownloadAddress, [this](const std::string& text) { newDownloadAddress = text; },
      [this] { closeNewDownload(); }, [this](const foundation::URL& url) { startNewDownload(url); });
  inputs.layers.add_overlay(*newDownload);
}

void BrowserDownloadsSection::closeNewDownload() {
  newDownloadAddress.clear();
  // Moving the pointer out makes newDownload null at once, so showNewDownload can put up another
  // while the old one is being retired.
  if (newDownload) retireOverlay(inputs.layers, std::move(newDownload));
}

void BrowserDownloadsSection::startNewDownload(const foundation::URL& url) {
  closeNewDownload();
  startDownload(url);
}

void BrowserDownloadsSection::beginLocalImport() {
  // One picker or one import at a time.
  if (chooser || isCopyingDownload) return;
  // The picker comes up after the menu's own click has finished.
  Glib::signal_idle().connect_once(lifetime.guard([this] {
    // Checked again because time has passed: two quick clicks can both get past the first check
    // before either idle call runs, and the second then finds the picker up. The sheet may also
    // have closed, leaving no list.
    if (chooser || !list) return;
    chooser = Gtk::FileChooserNative::create(AppLanguage::localized("reader.localImport"),
                                             Gtk::FileChooser::Action::OPEN, "", "");
    if (auto* parent = window()) chooser->set_transient_for(*parent);
    chooser->set_modal(true);
    chooser->set_select_multiple(true);
    chooser->signal_response().connect(lifetime.guard([this](int response) {
      // Moved to a local so that the dialog lives until its own handler returns, while the empty
      // member already allows the next import.
      auto answered = std::move(chooser);
      std::vector<foundation::URL> files;
      // Cancelling is GTK's cancel response, never an error.
      if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
        auto chosen = answered->get_files();
        for (guint i = 0; i < chosen->get_n_items(); ++i) {
          auto file = std::dynamic_pointer_cast<Gio::File>(chosen->get_object(i));
          // Files without a local path, such as some on remote mounts, are left out.
          if (file && !file->get_path().empty()) files.push_back(foundation::URL::fileURL(file->get_path()));
        }
      }
      answered->hide();
      handleImportResult(files);
    }));
    chooser->show();
  }));
}

// Raises the progress card and locks out a second import until the manager answers. An empty
// selection, which is also what cancelling gives, changes nothing.
void BrowserDownloadsSection::handleImportResult(const std::vector<foundation::URL>& files) {
  if (files.empty() || isCopyingDownload) return;
  isCopyingDownload = true;
  showProgressCard(true);
  refreshButtons();
  inputs.downloads.importFile(files.front(), lifetime.guard([this, generation = sheetGeneration](auto result) {
    // An import begun under sheet 3 that ends while sheet 4 is open stops here; otherwise it would
    // take down the progress card and flag of an import started in sheet 4.
    if (generation != sheetGeneration) return;
    isCopyingDownload = false;
    showProgressCard(false);
    refreshButtons();
    if (!result) showAlert("download.importFailedTitle", AppLanguage::localized(importErrorKey(result.error())), false);
  }));
}

void BrowserDownloadsSection::requestClearDownloads() {
  showAlert("collection.clearDownloadsTitle", AppLanguage::localized("collection.clearDownloadsMessage"), true);
}

void BrowserDownloadsSection::showProgressCard(bool shown) {
  if (!shown) {
    if (progressCard) retireOverlay(inputs.layers, std::move(progressCard));
    return;
  }
  if (progressCard) return;
  installDownloadListStyle();
  auto card = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, progressCardSpacing);
  card->set_name("downloads.importProgress");
  card->add_css_class("talvo-downloads-badge");
  card->set_halign(Gtk::Align::CENTER);
  card->set_valign(Gtk::Align::CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  card->append(*spinner);
  card->append(*Gtk::make_managed<Gtk::Label>(AppLanguage::localized("download.importing")));
  // Stored only once it is complete. The spinner and label are managed children, so they go with
  // the card.
  progressCard = std::move(card);
  inputs.layers.add_overlay(*progressCard);
}

// Shows one alert at a time, closing any earlier one. The title is a language key that is looked
// up here, while the message must already be translated.
void BrowserDownloadsSection::showAlert(const std::string& titleKey, const std::string& message, bool clearQuestion) {
  closeAlert();
  // Created without stock buttons, so that the ones added below carry the app's own language.
  alert_ = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized(titleKey), false,
                                                clearQuestion ? Gtk::MessageType::QUESTION : Gtk::MessageType::ERROR,
                                                Gtk::ButtonsType::NONE, true);
  alert_->set_name(clearQuestion ? "downloads.clearAlert" : "downloads.importAlert");
  if (auto* parent = window()) alert_->set_transient_for(*parent);
  alert_->set_secondary_text(message);
  if (clearQuestion) {
    alert_->add_button(AppLanguage::localized("common.cancel"), Gtk::ResponseType::CANCEL);
    auto* confirm = alert_->add_button(AppLanguage::localized("common.confirm"), Gtk::ResponseType::ACCEPT);
    confirm->add_css_class("destructive-action");
  } else {
    alert_->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  }
  alert_->signal_response().connect(lifetime.guard([this, clearQuestion](int response) {
    // Closes the dialog before acting on the answer. The kind of question was captured by value,
    // so it is still known afterwards.
    closeAlert();
    // Nothing is cleared without the confirm button.
    if (clearQuestion && response == Gtk::ResponseType::ACCEPT) clearDownloads();
  }));
  alert_->present();
}

void BrowserDownloadsSection::closeAlert() {
  if (!alert_) return;
  // alert_ is empty before the dialog hides, so a further call set off by hiding finds nothing to
  // close.
  auto closing = std::move(alert_);
  closing->hide();
  // It may be answering right now: let go of it after this turn.
  Glib::signal_idle().connect_once([dialog = std::shared_ptr<Gtk::MessageDialog>(std::move(closing))] {});
}

Gtk::Window* BrowserDownloadsSection::window() const { return windowOf(inputs.layers); }
