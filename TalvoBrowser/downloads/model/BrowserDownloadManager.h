#pragma once
// One window's downloads: the saved records, the engine downloads its pages
// start, the question asked before a file is written and the notices after a
// download ended. Main thread only; every change is published through the
// signals below.
//
// A page's download reaches the manager through beginDownload(); the manager
// asks the window through pendingConfirmation, waits for resolveConfirmation()
// and then takes a free name in the store's files folder, whose partial file
// ("<name>.part") is written until the download is complete. While the engine
// writes, a second name of its work file keeps the bytes, so a download that
// fails, is paused, or ends with the program (a quit or a crash) continues
// from every byte that arrived.
//
// Private tabs' downloads are kept in memory only and forgotten when their
// private session ends: a completed file stays, the record and its address go.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <webkit/webkit.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser-model/BrowserDownloadRecord.h"
#include "downloads/model/BrowserDownloadNotices.h"
#include "downloads/model/BrowserPartialDownloadResumer.h"
#include "ledrum/BrowserDownloadStore.h"
#include "runtime/Cancellable.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

enum class DownloadImportError {
  cancelled,      // the caller cancelled while the file was copied
  sourceNotFound, // not a local regular file
  copyFailed,     // the copy into the downloads folder failed
  saveFailed,     // the list could not be saved; the copy was removed again
};

// How often progress is read and how long each notice stays.
struct BrowserDownloadTiming {
  std::chrono::milliseconds progressInterval{250};
  std::chrono::milliseconds completionNotice{3600};
  std::chrono::milliseconds failureNotice{2000};
};

class BrowserDownloadManager : public sigc::trackable {
public:
  // Shared by all windows; each window reads it once, when its manager is made.
  static constexpr const char* changeFlagKey = "talvo.downloads.changed.v1";

  using Timing = BrowserDownloadTiming;

  // Loads the saved list (finished records whose file is gone become
  // fileRemoved; downloads an earlier run left running become paused over the
  // bytes they kept, or cancelled without any) and saves it once.
  explicit BrowserDownloadManager(ledrum::BrowserDownloadStore store, Timing timing = {});
  // Open questions are dropped and every engine download still tracked is
  // cancelled, so no file is written where nobody follows it; a download that
  // was running keeps its bytes as a paused one that Resume continues.
  ~BrowserDownloadManager();
  BrowserDownloadManager(const BrowserDownloadManager&) = delete;
  BrowserDownloadManager& operator=(const BrowserDownloadManager&) = delete;

  // Newest first.
  const std::vector<ostrel::BrowserDownloadRecord>& downloads() const { return downloads_; }
  const std::optional<BrowserDownloadConfirmation>& pendingConfirmation() const { return pendingConfirmation_; }
  const std::optional<BrowserDownloadCompletion>& pendingCompletion() const { return pendingCompletion_; }
  const std::optional<BrowserDownloadFailureNotice>& pendingFailureNotice() const { return pendingFailureNotice_; }
  bool hasDownloadChanges() const { return hasDownloadChanges_; }
  const std::optional<foundation::UUID>& latestStartedDownloadID() const { return latestStartedDownloadID_; }
  const ledrum::BrowserDownloadStore& store() const { return store_; }

  // Takes over an engine download a page (or the window) just started.
  void beginDownload(WebKitDownload* download);
  // Answers the question on screen (true: download); nothing when none is open.
  void resolveConfirmation(bool answer);

  void markDownloadChanges();
  // Clears the flag and removes the completion notice.
  void clearDownloadChanges();
  void dismissCompletionNotice();

  // The file of the first record with the id, when the store has it.
  std::optional<foundation::URL> fileURL(const foundation::UUID& id) const;
  // Copies a local file in as a finished download of its own (first in the
  // list). The copy runs on a worker thread; completion runs on the main loop,
  // and not at all when the manager is gone by then.
  void importFile(const foundation::URL& file,
                  std::function<void(std::expected<ostrel::BrowserDownloadRecord, DownloadImportError>)> completion,
                  runtime::Cancellable cancellable = {});
  // Pauses a running download, keeping its bytes, or resumes a paused one from
  // its partial file with the page's user agent and cookies (webView: the
  // selected tab's page). False when it did nothing (an unknown id, a record
  // that cannot continue, no page): the window then starts the address again
  // as a new download.
  bool togglePause(const foundation::UUID& id, WebKitWebView* webView);
  // Fetches a failed, cancelled or removed download again into its own row:
  // from the bytes a failed one left (a range request with the page's user
  // agent and cookies), else from the start through the page (no question is
  // asked again). True without starting anything for a record that runs or
  // is paused already. False when it cannot (an unknown id, a finished
  // record, an imported file, no page).
  bool retry(const foundation::UUID& id, WebKitWebView* webView);

  // Stops the download, removes its file and its record.
  void deleteDownload(const foundation::UUID& id);
  // Removes the downloads whose source host is the domain or ends with "." and
  // the domain (in any letter case), or every download when none is given.
  void removeDownloads(const std::optional<std::string>& matchingDomain);
  // Writes the whole list; errors are ignored (the published list stays the truth).
  void saveDownloads();

  sigc::signal<void()> downloadsChanged;
  sigc::signal<void()> pendingConfirmationChanged;
  sigc::signal<void()> pendingCompletionChanged;
  sigc::signal<void()> pendingFailureNoticeChanged;
  sigc::signal<void()> hasDownloadChangesChanged;
  sigc::signal<void()> latestStartedDownloadIDChanged;

private:
  struct EngineSignals;
  friend struct EngineSignals;
  using Continuation = std::function<void(bool)>;

  void track(WebKitDownload* download, const foundation::UUID& id);
  void decideDestination(WebKitDownload* download, const std::string& suggestedFileName);
  // What the engine's response says about the file.
  struct ResponseFacts {
    foundation::URL address;
    std::optional<std::string> mimeType;
    std::optional<std::int64_t> totalBytes;
    std::optional<std::string> validator;
  };
  void finishDecision(runtime::GObjectRef<WebKitDownload> download, const foundation::UUID& id,
                      const std::string& fileName, const ResponseFacts& facts, bool isRedownload, bool answer);
  void refillRetriedRow(WebKitDownload* download, const foundation::UUID& id, const ResponseFacts& facts);
  void failForDestination(WebKitDownload* download, const foundation::UUID& id, const std::string& fileName,
                          const ResponseFacts& facts);
  void requestConfirmation(const foundation::UUID& id, const std::string& fileName, bool isRedownload,
                           Continuation continuation);
  void downloadDidFinish(WebKitDownload* download);
  void downloadDidFail(WebKitDownload* download, const GError* error);
  void recordUntrackedFailure(WebKitDownload* download, const foundation::UUID& id, const GError* error);
  void stopTracking(WebKitDownload* download, const foundation::UUID& id);
  void cancelRemovingFile(WebKitDownload* download, const ostrel::BrowserDownloadRecord& record);

  // Holds the bytes of an engine download under a second name from before the engine writes the first.
  void holdEngineBytes(WebKitDownload* download, const ostrel::BrowserDownloadRecord& held);
  void engineOpenedWorkFile(WebKitDownload* download);
  void keepEngineBytes(WebKitDownload* download);
  void dropKeptBytes(WebKitDownload* download);
  void keepFailedBytes(WebKitDownload* download, ostrel::BrowserDownloadRecord* failed);
  void pauseWebDownload(WebKitDownload* download, const foundation::UUID& id);
  void finishPause(WebKitDownload* download, const foundation::UUID& id);
  void keepPausedBytes(WebKitDownload* download, ostrel::BrowserDownloadRecord* paused);
  bool resumeFromPartialFile(const foundation::UUID& id, WebKitWebView* webView);
  void partialProgress(const foundation::UUID& id, std::int64_t written, std::optional<std::int64_t> total);
  void partialBytesKept(const foundation::UUID& id, const PartialKeptBytes& bytes);
  static void keepPartialBytes(ostrel::BrowserDownloadRecord& paused, const PartialKeptBytes& bytes);
  void partialCompletion(const foundation::UUID& id, std::expected<std::int64_t, PartialDownloadResumeError> result);

  bool hasExistingCopy(const foundation::URL& address, const std::string& fileName) const;
  std::vector<foundation::UUID> existingCopies(const foundation::URL& address, const std::string& fileName) const;
  // A complete download's file takes its final name; one fetched again
  // replaces the older copies then, and takes their name.
  void completeFile(const foundation::UUID& id);
  // At the end: running downloads become paused ones over the bytes they have.
  void keepUnfinishedDownloads();
  // At the start: what an earlier run left running, and kept bytes nothing uses.
  void recoverUnfinishedDownloads();
  bool runsElsewhere(const foundation::UUID& id) const;
  void notePrivateDownload(WebKitDownload* download, const foundation::UUID& id);
  bool isPrivateDownload(const foundation::UUID& id) const;
  void privateSessionEnded(WebKitNetworkSession* session);
  void forgetPrivateDownloads();
  std::vector<ostrel::BrowserDownloadRecord> savedList(std::vector<ostrel::BrowserDownloadRecord> list) const;
  ostrel::BrowserDownloadRecord* record(const foundation::UUID& id);
  std::optional<foundation::UUID> idOf(WebKitDownload* download) const;
  void dropIdentifiers(const foundation::UUID& id);

  void startProgressPollingIfNeeded();
  void stopProgressPollingIfIdle();
  void refreshProgress();

  void showCompletionNotice(const foundation::UUID& id, const std::string& fileName);
  void showFailureNotice();
  void announceStartedDownload(const foundation::UUID& id);
  void setHasDownloadChanges(bool value);

  std::vector<ostrel::BrowserDownloadRecord> downloads_;
  std::optional<BrowserDownloadConfirmation> pendingConfirmation_;
  std::optional<BrowserDownloadCompletion> pendingCompletion_;
  std::optional<BrowserDownloadFailureNotice> pendingFailureNotice_;
  bool hasDownloadChanges_ = false;
  std::optional<foundation::UUID> latestStartedDownloadID_;
  ledrum::BrowserDownloadStore store_;
  Timing timing;

  std::map<WebKitDownload*, foundation::UUID> identifiers;
  std::map<foundation::UUID, runtime::GObjectRef<WebKitDownload>> activeDownloads;
  std::map<foundation::UUID, Continuation> confirmationContinuations;
  // Engine downloads being paused: the second name that keeps their bytes
  // once the engine's cancel removes its own (empty when linking failed).
  std::map<WebKitDownload*, std::filesystem::path> pausingDownloads;
  // Running engine downloads: a second name of the work file, whose bytes the
  // engine's own clean-up after a failure cannot take away.
  std::map<WebKitDownload*, std::filesystem::path> keptBytes;
  // Rows a retry fetches again through the engine: their download gets no question and no new row.
  std::set<foundation::UUID> retriedRows;
  // Downloads fetched again over finished copies: the copies each replaces when it completes.
  std::map<foundation::UUID, std::vector<foundation::UUID>> replacedCopies;
  // Downloads of private tabs, by the private session they came from (followed by a weak reference).
  std::map<WebKitNetworkSession*, std::set<foundation::UUID>> privateSessions;
  // Downloads of private sessions that ended, until their records are gone.
  std::set<foundation::UUID> endedPrivateDownloads;
  BrowserPartialDownloadResumer partialResumer;

  runtime::SourceHandle progressTask;
  runtime::SourceHandle completionDismissTask;
  runtime::SourceHandle failureDismissTask;
  runtime::LifetimeToken lifetime;
};
