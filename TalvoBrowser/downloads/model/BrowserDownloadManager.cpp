/*
 * Runs one window's downloads and keeps their records in step with the files on disk. Bytes arrive
 * by two paths: engine downloads, found through identifiers and activeDownloads, and transfers
 * continued from a partial file by partialResumer. A new engine download goes through
 * decideDestination, the user's question and finishDecision, then ends in downloadDidFinish or
 * downloadDidFail. Pausing one is a cancel whose bytes survive under a second file name.
 * stopTracking closes the bookkeeping of an engine download, so bytes worth keeping must be taken
 * out of keptBytes before it runs.
 */
#include "downloads/model/BrowserDownloadManager.h"

#include <unistd.h>

#include <algorithm>

#include "downloads/model/EngineDownloadFailure.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "nembra/WebDownloads.h"
#include "nembra/WebViewOperations.h"
#include "runtime/BackgroundWork.h"
#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"
#include "runtime/UserDefaults.h"

using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;

namespace {

// What If-Range may carry for the answer: a strong ETag, else its Last-Modified date.
std::optional<std::string> resumeValidatorOf(const std::optional<nembra::DownloadResponse>& response) {
  SoupMessageHeaders* headers = response ? response->headers : nullptr;
  // Without headers there is nothing to tie a later continuation to this same file.
  if (!headers) return std::nullopt;
  if (const char* etag = soup_message_headers_get_one(headers, "ETag")) {
    const auto value = foundation::trimmingCharacters(etag, " \t");
    // A weak tag such as W/"abc" does not begin with a quote, so it is passed over and the
    // modification date is tried.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return std::string(value);
  }
  if (const char* modified = soup_message_headers_get_one(headers, "Last-Modified")) {
    const auto value = foundation::trimmingCharacters(modified, " \t");
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

bool isRetryStatus(BrowserDownloadStatus status) {
  return status == BrowserDownloadStatus::failed || status == BrowserDownloadStatus::cancelled ||
         status == BrowserDownloadStatus::fileRemoved;
}

std::optional<std::int64_t> sizeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A missing or unreadable file gives no size, which callers treat like having no bytes.
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

std::string errorText(const GError* error) { return error && error->message ? error->message : ""; }

// The record keeps the reason's code: its words follow the language the list is shown in.
void recordFailure(BrowserDownloadRecord& record, PartialDownloadResumeError reason) {
  record.status = BrowserDownloadStatus::failed;
  record.failureReason = std::string(toRaw(reason));
  // Old text is dropped so that the record does not carry the words of one failure beside the code
  // of another.
  record.errorDescription.reset();
}

void clearFailure(BrowserDownloadRecord& record) {
  record.failureReason.reset();
  record.errorDescription.reset();
}

// Engine objects are released from the main loop, never inside one of their own signals.
void releaseLater(runtime::GObjectRef<WebKitDownload> download) {
  // The posted function does nothing when it runs; destroying it is what drops the reference.
  if (download) runtime::postToMainLoop([download = std::move(download)] {});
}

// The file removal a cancelled download still owes once the engine has let go of its file.
struct PendingRemoval {
  // Copies instead of references: the record, and even the manager, may be gone when the signal
  // arrives.
  ledrum::BrowserDownloadStore store;
  BrowserDownloadRecord record;
};

void removeAfterCancel(WebKitDownload*, gpointer data) {
  auto* removal = static_cast<PendingRemoval*>(data);
  (void)removal->store.removeFile(removal->record);
  // The first removal goes by the record's own file; this one clears the names the engine used for
  // it.
  removal->store.removeUnusedEngineFiles(removal->record);
}

// GObject calls this when the handler is destroyed, whether or not the signal ever came, so the
// copy is freed once either way.
void freeRemoval(gpointer data, GClosure*) { delete static_cast<PendingRemoval*>(data); }

} // namespace

// The C side of the engine's signals. Each function gets the manager back from the data pointer
// given at connect time, which is why the handlers must be disconnected before the manager goes.
struct BrowserDownloadManager::EngineSignals {
  static gboolean decideDestination(WebKitDownload* download, const char* suggested, gpointer data) {
    runtime::callFromC("download destination", [&] {
      static_cast<BrowserDownloadManager*>(data)->decideDestination(download, suggested ? suggested : "");
    });
    return TRUE; // answered later, after the question
  }
  static void createdDestination(WebKitDownload* download, const char*, gpointer data) {
    runtime::callFromC("download destination",
                       [&] { static_cast<BrowserDownloadManager*>(data)->engineOpenedWorkFile(download); });
  }
  static void finished(WebKitDownload* download, gpointer data) {
    runtime::callFromC("download end",
                       [&] { static_cast<BrowserDownloadManager*>(data)->downloadDidFinish(download); });
  }
  static void failed(WebKitDownload* download, GError* error, gpointer data) {
    runtime::callFromC("download failure",
                       [&] { static_cast<BrowserDownloadManager*>(data)->downloadDidFail(download, error); });
  }
  static void privateSessionEnded(gpointer data, GObject* session) {
    runtime::callFromC("private session end", [&] {
      // The session is going away, so its address serves only as a key for the lookup and is not
      // used as an object.
      static_cast<BrowserDownloadManager*>(data)->privateSessionEnded(reinterpret_cast<WebKitNetworkSession*>(session));
    });
  }
};

namespace {

// The managers of this program's windows: a download one of them runs is not an earlier run's leftover.
std::vector<const BrowserDownloadManager*>& liveManagers() {
  static std::vector<const BrowserDownloadManager*> managers;
  return managers;
}

BrowserPartialDownloadResumer::Options resumerOptions(const BrowserDownloadTiming& timing) {
  BrowserPartialDownloadResumer::Options options;
  options.progressInterval = timing.progressInterval;
  return options;
}

// The engine writes a download to this file and renames it when it is done.
std::optional<std::filesystem::path> engineWorkFile(WebKitDownload* download) {
  // There is no work file before a destination is set. After that "a.zip" is written as
  // "a.zip.wkdownload" in the same folder.
  const auto destination = nembra::downloadDestination(download);
  if (!destination) return std::nullopt;
  return std::filesystem::path(destination->string() + ".wkdownload");
}

} // namespace

BrowserDownloadManager::BrowserDownloadManager(ledrum::BrowserDownloadStore store, Timing timing)
    : store_(std::move(store)), timing(timing), partialResumer(resumerOptions(timing)) {
  hasDownloadChanges_ = runtime::UserDefaults::standard().boolValue(changeFlagKey, false);
  downloads_ = store_.load();
  // Kept for the comparison at the end, which decides whether the corrected list has to be
  // written.
  const auto loaded = downloads_;
  for (auto& record : downloads_) {
    if (record.status == BrowserDownloadStatus::completed && !store_.fileURL(record)) {
      record.status = BrowserDownloadStatus::fileRemoved;
      // The name is given up along with the file: another file could take it later and would then
      // be mistaken for this download.
      record.localFileName.reset();
    }
  }
  // Runs before the comparison, so records it turns to paused or cancelled are saved too.
  recoverUnfinishedDownloads();
  liveManagers().push_back(this);
  // Every window makes one: a list the start left as it was is not written again
  // (with its flush to disk) while the window opens.
  if (downloads_ != loaded) saveDownloads();
}

// Takes the manager apart in an order that matters. It first leaves the shared list and ends its
// lifetime, which posted callbacks check. The bytes of running downloads are then kept while the
// engine still has its files, and private leftovers are removed. Last, the signal handlers go
// before the downloads are cancelled, so no failure signal reaches a half-destroyed manager.
BrowserDownloadManager::~BrowserDownloadManager() {
  std::erase(liveManagers(), this);
  lifetime.end();
  // Open questions are dropped without an answer, since a continuation would change records and
  // files during the teardown. Their downloads are cancelled at the end.
  confirmationContinuations.clear();
  // Comes before the private sets are emptied below: its save relies on them to leave private
  // records out.
  keepUnfinishedDownloads();
  // Nothing of a private download outlives the program but a file it completed.
  std::set<foundation::UUID> unsaved = std::move(endedPrivateDownloads);
  for (auto& [session, ids] : privateSessions) {
    // The session can outlive this manager, and its weak reference would then call into freed
    // memory.
    g_object_weak_unref(G_OBJECT(session), &BrowserDownloadManager::EngineSignals::privateSessionEnded, this);
    unsaved.insert(ids.begin(), ids.end());
  }
  for (const auto& id : unsaved) {
    const auto* unfinished = record(id);
    // A private download paused by keepUnfinishedDownloads ends up here as well, so its partial
    // file and second name are both removed.
    if (!unfinished || unfinished->status == BrowserDownloadStatus::completed) continue;
    (void)store_.removeFile(*unfinished);
    store_.removeKeptBytes(id);
  }
  // A pause the engine has not confirmed yet ends as a cancel.
  for (auto& [download, keep] : pausingDownloads) {
    std::error_code ignored;
    if (!keep.empty()) std::filesystem::remove(keep, ignored);
  }
  // Bytes that a paused record will continue from were taken out of this map by
  // keepUnfinishedDownloads, so what remains has no use.
  for (auto& [download, keep] : keptBytes) {
    std::error_code ignored;
    std::filesystem::remove(keep, ignored);
  }
  // Disconnecting has to come before the cancel, because a cancelled download reports a failure.
  for (auto& [download, id] : identifiers) g_signal_handlers_disconnect_by_data(download, this);
  for (auto& [id, download] : activeDownloads) nembra::cancelDownload(download.get());
}

// MARK: Engine downloads

void BrowserDownloadManager::beginDownload(WebKitDownload* download) {
  if (!download) return;
  track(download, idOf(download).value_or(foundation::UUID()));
  startProgressPollingIfNeeded();
}

void BrowserDownloadManager::track(WebKitDownload* download, const foundation::UUID& id) {
  // A download is tracked when it begins and again when it asks for a destination; without this
  // check its handlers would be connected twice.
  if (!identifiers.contains(download)) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(EngineSignals::decideDestination), this);
    g_signal_connect(download, "created-destination", G_CALLBACK(EngineSignals::createdDestination), this);
    g_signal_connect(download, "finished", G_CALLBACK(EngineSignals::finished), this);
    g_signal_connect(download, "failed", G_CALLBACK(EngineSignals::failed), this);
  }
  identifiers[download] = id;
  // This reference keeps the download alive, and with it the raw pointer that serves as a key in
  // identifiers.
  activeDownloads[id] = runtime::GObjectRef<WebKitDownload>::retain(download);
  notePrivateDownload(download, id);
}

// Files the id under the private session the download runs in. Downloads of ordinary sessions are
// not noted, so savedList lets them through.
void BrowserDownloadManager::notePrivateDownload(WebKitDownload* download, const foundation::UUID& id) {
  WebKitNetworkSession* session = nembra::privateSessionOfDownload(download);
  if (!session) return;
  auto [entry, isNew] = privateSessions.try_emplace(session);
  // One weak reference per session is enough, however many downloads it has.
  if (isNew) g_object_weak_ref(G_OBJECT(session), &EngineSignals::privateSessionEnded, this);
  entry->second.insert(id);
}

bool BrowserDownloadManager::isPrivateDownload(const foundation::UUID& id) const {
  // An id counts as private both while its session lives and after the session's end, until
  // forgetPrivateDownloads has dealt with the record.
  return endedPrivateDownloads.contains(id) ||
         std::any_of(privateSessions.begin(), privateSessions.end(),
                     [&](const auto& session) { return session.second.contains(id); });
}

void BrowserDownloadManager::privateSessionEnded(WebKitNetworkSession* session) {
  auto found = privateSessions.find(session);
  // Nothing is noted under this address, so there are no records to set apart.
  if (found == privateSessions.end()) return;
  // A new session may take the address of this one: its downloads are set apart now, by their ids.
  endedPrivateDownloads.insert(found->second.begin(), found->second.end());
  privateSessions.erase(found);
  // It ends inside its last owner's release: the records go on a turn of their own.
  runtime::postToMainLoop([this, alive = lifetime.weak()] {
    // The manager may have been destroyed between the post and this turn.
    if (alive.isAlive()) forgetPrivateDownloads();
  });
}

// Drops the records of private sessions that have ended. Completed files stay on disk without a
// record, while unfinished downloads are deleted together with their bytes.
void BrowserDownloadManager::forgetPrivateDownloads() {
  // They stay set apart until their records are gone: no save in between may write them.
  const std::set<foundation::UUID> ids = endedPrivateDownloads;
  bool changed = false;
  for (const auto& id : ids) {
    auto* forgotten = record(id);
    if (!forgotten) continue;
    // A completed file stays where it was saved; an unfinished one has nobody to finish it.
    if (forgotten->status != BrowserDownloadStatus::completed) {
      // Saves and emits by itself, so changed is left alone.
      deleteDownload(id);
      continue;
    }
    // Undoes the bookkeeping by hand because deleteDownload would also remove the completed file.
    replacedCopies.erase(id);
    dropIdentifiers(id);
    std::erase_if(downloads_, [&](const BrowserDownloadRecord& candidate) { return candidate.id == id; });
    changed = true;
  }
  // Only the ids handled in this pass are let go.
  for (const auto& id : ids) endedPrivateDownloads.erase(id);
  // A notice on screen may still name a file whose record has just been forgotten.
  if (pendingCompletion_ && ids.contains(pendingCompletion_->id)) dismissCompletionNotice();
  if (changed) downloadsChanged.emit();
}

// Answers the engine's question where to write. A retry refills its existing row; any other
// download is put to the user, and finishDecision carries on from the answer.
void BrowserDownloadManager::decideDestination(WebKitDownload* download, const std::string& suggestedFileName) {
  const foundation::UUID id = idOf(download).value_or(foundation::UUID());
  // A download that did not come through beginDownload becomes tracked here, under a new id.
  track(download, id);
  auto keep = runtime::GObjectRef<WebKitDownload>::retain(download);

  const auto response = nembra::downloadResponse(download);
  auto address = nembra::downloadAddress(download);
  // The response's own address stands in when the download has none.
  if (!address && response) address = response->address;
  if (!address) {
    // Without an address no record can be made, so the download ends without a row or a notice.
    stopTracking(download, id);
    nembra::cancelDownload(download);
    return;
  }

  std::optional<std::string> mimeType;
  std::optional<std::int64_t> totalBytes;
  if (response) {
    mimeType = response->mimeType;
    // A length of 0 is taken as unknown, so the record shows no total.
    if (response->contentLength > 0) totalBytes = static_cast<std::int64_t>(response->contentLength);
  }

  const ResponseFacts facts{*address, std::move(mimeType), totalBytes, resumeValidatorOf(response)};
  // The row already exists and the user has already asked for it, so there is neither a question
  // nor a second record.
  if (retriedRows.contains(id)) {
    refillRetriedRow(download, id, facts);
    return;
  }
  // The name the file would get; a number is added when it is taken once the user agreed.
  const std::string fileName = ledrum::BrowserDownloadStore::safeFileName(suggestedFileName);
  // Nothing to ask when there is nowhere to put the file.
  if (!store_.makeFilesFolder()) {
    failForDestination(download, id, fileName, facts);
    return;
  }
  // Tells the question whether the list already holds a completed copy whose file is still there.
  const bool isRedownload = hasExistingCopy(*address, fileName);
  // The answer comes on a later turn, so the facts are captured by value and keep holds the
  // download until then.
  requestConfirmation(id, fileName, isRedownload, [this, keep, id, fileName, facts, isRedownload](bool answer) {
    finishDecision(keep, id, fileName, facts, isRedownload, answer);
  });
}

void BrowserDownloadManager::finishDecision(runtime::GObjectRef<WebKitDownload> download, const foundation::UUID& id,
                                            const std::string& fileName, const ResponseFacts& facts, bool isRedownload,
                                            bool answer) {
  // Other events ran while the question was open: the download may have ended or been deleted.
  if (!answer || !activeDownloads.contains(id)) {
    // Tracking ends before the cancel, so the failure signal the cancel brings finds no handler
    // and leaves no failed record.
    stopTracking(download.get(), id);
    nembra::cancelDownload(download.get());
    return;
  }
  // The old copies stay until the new one is complete: a download that fails leaves them as they were.
  if (isRedownload) replacedCopies[id] = existingCopies(facts.address, fileName);
  // The file keeps a partial name until it is complete.
  const auto destination = store_.claimPartialDestination(fileName);
  // Claiming the name and turning it into a path can each fail, and both failures end in the same
  // failed record.
  const auto path = destination ? destination->fileURL.filePath() : std::nullopt;
  if (!path) {
    failForDestination(download.get(), id, fileName, facts);
    return;
  }
  // New records go to the front, so the list runs from newest to oldest. Inserting moves the
  // others, so a pointer from record() must not be kept across it.
  downloads_.insert(downloads_.begin(),
                    BrowserDownloadRecord(id, destination->fileName, facts.address, facts.mimeType, 0, std::nullopt,
                                          facts.totalBytes, BrowserDownloadStatus::downloading, foundation::Date::now(),
                                          destination->localFileName, std::nullopt));
  // Saved with the record, so that bytes a crash leaves are continued only from the same file.
  downloads_.front().resumeValidator = facts.validator;
  saveDownloads();
  downloadsChanged.emit();
  announceStartedDownload(id);
  // Runs before the engine is told where to write; keepEngineBytes later compares the engine's
  // file with the one held here.
  holdEngineBytes(download.get(), downloads_.front());
  // The claimed name is an empty file of ours until the engine writes over it.
  nembra::writeDownloadTo(download.get(), *path);
}

// Gives a retried download a file without asking the user. The row keeps its id, place and
// address, while its names, type, length and validator are taken from the new response, which may
// differ from the first one.
void BrowserDownloadManager::refillRetriedRow(WebKitDownload* download, const foundation::UUID& id,
                                              const ResponseFacts& facts) {
  retriedRows.erase(id);
  auto* retried = record(id);
  // The row may have been deleted while the response was on its way.
  if (!retried) {
    stopTracking(download, id);
    nembra::cancelDownload(download);
    return;
  }
  const auto destination = store_.claimPartialDestination(retried->fileName);
  const auto path = destination ? destination->fileURL.filePath() : std::nullopt;
  if (!path) {
    // The row turns to failed in place, so the user can press Retry on it again.
    recordFailure(*retried, PartialDownloadResumeError::destinationUnavailable);
    stopTracking(download, id);
    saveDownloads();
    downloadsChanged.emit();
    showFailureNotice();
    nembra::cancelDownload(download);
    return;
  }
  // The claimed name can differ from the old one when that is taken, and the row has to show the
  // name actually in use.
  retried->fileName = destination->fileName;
  retried->localFileName = destination->localFileName;
  retried->mimeType = facts.mimeType;
  retried->totalBytes = facts.totalBytes;
  retried->resumeValidator = facts.validator;
  saveDownloads();
  downloadsChanged.emit();
  holdEngineBytes(download, *retried);
  nembra::writeDownloadTo(download, *path);
}

// Leaves a failed record at the top of the list for a file that could not be given a place.
// Handlers are disconnected by stopTracking before the cancel, so the same download is not
// reported as failed a second time.
void BrowserDownloadManager::failForDestination(WebKitDownload* download, const foundation::UUID& id,
                                                const std::string& fileName, const ResponseFacts& facts) {
  downloads_.insert(downloads_.begin(), BrowserDownloadRecord(id, fileName, facts.address, facts.mimeType, 0,
                                                              std::nullopt, std::nullopt, BrowserDownloadStatus::failed,
                                                              foundation::Date::now(), std::nullopt, std::nullopt));
  recordFailure(downloads_.front(), PartialDownloadResumeError::destinationUnavailable);
  stopTracking(download, id);
  saveDownloads();
  downloadsChanged.emit();
  showFailureNotice();
  nembra::cancelDownload(download);
}

void BrowserDownloadManager::requestConfirmation(const foundation::UUID& id, const std::string& fileName,
                                                 bool isRedownload, Continuation continuation) {
  // Only one question at a time: the one on screen is declined.
  resolveConfirmation(false);
  // Stored before the signal goes out, so that a listener may answer right away.
  confirmationContinuations[id] = std::move(continuation);
  pendingConfirmation_ = BrowserDownloadConfirmation{id, fileName, isRedownload};
  pendingConfirmationChanged.emit();
}

// Passes the answer to the waiting continuation. The question and the continuation are both
// cleared before the call, because the continuation can reach stopTracking, which would otherwise
// answer the same question again.
void BrowserDownloadManager::resolveConfirmation(bool answer) {
  if (!pendingConfirmation_) return;
  const foundation::UUID id = pendingConfirmation_->id;
  pendingConfirmation_.reset();
  pendingConfirmationChanged.emit();
  auto found = confirmationContinuations.find(id);
  // Looked up after the signal: a listener may have ended the download, and its continuation has
  // then been answered already.
  if (found == confirmationContinuations.end()) return;
  Continuation continuation = std::move(found->second);
  confirmationContinuations.erase(found);
  continuation(answer);
}

// Completes an engine download, or hands it to downloadDidFail when the body is shorter than
// announced. A good one gets its final file name, is saved and then shown in a notice.
void BrowserDownloadManager::downloadDidFinish(WebKitDownload* download) {
  const auto id = idOf(download);
  if (!id) return;
  // Finished before the pause reached the engine: the whole file is there.
  if (auto pausing = pausingDownloads.find(download); pausing != pausingDownloads.end()) {
    std::error_code ignored;
    if (!pausing->second.empty()) std::filesystem::remove(pausing->second, ignored);
    // With this entry gone, a short body found below is treated as a failure and not as a
    // confirmed pause.
    pausingDownloads.erase(pausing);
  }
  auto* finished = record(*id);
  if (!finished) return;
  // The engine reports a body cut short by the server as finished: fewer bytes
  // than the response announced is a failure, not a complete file. (With a
  // content encoding the announced length is of the encoded body, so it says
  // nothing about the bytes written.)
  if (const auto response = nembra::downloadResponse(download)) {
    const std::uint64_t expected = response->contentLength;
    SoupMessageHeaders* headers = response->headers;
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    // A missing header and the value "identity" both mean that the announced length counts the
    // bytes as written.
    const bool plainBody = !encoding || g_ascii_strcasecmp(encoding, "identity") == 0;
    if (plainBody && expected > 0 && nembra::downloadReceivedBytes(download) < expected) {
      // Builds the error the engine did not raise, so that a cut body takes the ordinary failure
      // path and its bytes are kept for a retry.
      const runtime::GLibError cut(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT,
                                                       AppLanguage::localized("download.incompleteBody").c_str()));
      downloadDidFail(download, cut.get());
      return;
    }
  }
  finished->progress = 1;
  // The last poll may have been a moment behind, so the count is brought up to the total.
  if (finished->totalBytes) finished->bytesDownloaded = finished->totalBytes;
  finished->status = BrowserDownloadStatus::completed;
  clearFailure(*finished);
  // Removes the second name of the bytes, which is no longer needed once the file is whole.
  stopTracking(download, *id);
  completeFile(*id);
  // The record is looked up again: completeFile may have deleted older copies, which moves the
  // records and leaves the earlier pointer stale.
  const std::string fileName = record(*id)->fileName;
  saveDownloads();
  downloadsChanged.emit();
  showCompletionNotice(*id, fileName);
}

// Sorts a failure signal into three cases: the confirmation of a pause, a download that never got
// a record, and a real failure of a listed one.
void BrowserDownloadManager::downloadDidFail(WebKitDownload* download, const GError* error) {
  const auto id = idOf(download);
  if (!id) return; // declined, deleted or already ended
  // The engine reports a pause as a failure too, since pausing is done by cancelling. The entry in
  // pausingDownloads is what tells the two apart.
  if (pausingDownloads.contains(download)) {
    finishPause(download, *id);
    return;
  }
  auto* failed = record(*id);
  if (!failed) {
    recordUntrackedFailure(download, *id, error);
  } else {
    // A record already marked cancelled or paused keeps that status, and no notice appears for it.
    if (failed->status != BrowserDownloadStatus::cancelled && failed->status != BrowserDownloadStatus::paused) {
      g_info("download failed: %s", errorText(error).c_str());
      // Must run before stopTracking, which deletes the second name that holds the bytes.
      keepFailedBytes(download, failed);
      recordFailure(*failed, engineFailureReason(error));
      downloadsChanged.emit();
      showFailureNotice();
    }
    saveDownloads();
  }
  stopTracking(download, *id);
}

// Makes a record for a download that failed before it got one, for example before the user's
// answer. A cancel is no failure and leaves nothing behind.
void BrowserDownloadManager::recordUntrackedFailure(WebKitDownload* download, const foundation::UUID& id,
                                                    const GError* error) {
  if (nembra::isDownloadCancellation(error)) return;
  const auto address = nembra::downloadAddress(download);
  if (!address) {
    // Without an address a row could not be retried, so the notice is all the user gets.
    showFailureNotice();
    return;
  }
  // The last part of the path names the row, then the host, then a fixed word, so the name is not
  // left empty.
  std::string name = address->lastPathComponent();
  if (name.empty()) name = address->host().value_or("");
  if (name.empty()) name = "download";
  g_info("download failed: %s", errorText(error).c_str());
  downloads_.insert(downloads_.begin(), BrowserDownloadRecord(id, name, *address, std::nullopt, 0, std::nullopt,
                                                              std::nullopt, BrowserDownloadStatus::failed,
                                                              foundation::Date::now(), std::nullopt, std::nullopt));
  recordFailure(downloads_.front(), engineFailureReason(error));
  saveDownloads();
  downloadsChanged.emit();
  showFailureNotice();
  // Announced like a started download, because this row is also new in the list.
  announceStartedDownload(id);
}

// Ends the bookkeeping of an engine download: held bytes, retry mark, reference, handlers,
// question and polling. Each step looks for its entry first, so a second call for the same
// download does no harm. It neither changes the record nor cancels the download; callers do that.
void BrowserDownloadManager::stopTracking(WebKitDownload* download, const foundation::UUID& id) {
  dropKeptBytes(download);
  if (const auto* stopped = record(id)) store_.removeUnusedEngineFiles(*stopped);
  retriedRows.erase(id);
  if (auto found = activeDownloads.find(id); found != activeDownloads.end()) {
    // This often runs inside one of the download's own signals, so the last reference must not go
    // here.
    releaseLater(std::move(found->second));
    activeDownloads.erase(found);
  }
  if (identifiers.erase(download) > 0) g_signal_handlers_disconnect_by_data(download, this);
  if (pendingConfirmation_ && pendingConfirmation_->id == id) {
    pendingConfirmation_.reset();
    pendingConfirmationChanged.emit();
  }
  if (auto found = confirmationContinuations.find(id); found != confirmationContinuations.end()) {
    // Moved out and erased before the call: finishDecision calls stopTracking again on a refusal,
    // and that inner call must not find it.
    Continuation continuation = std::move(found->second);
    confirmationContinuations.erase(found);
    continuation(false);
  }
  stopProgressPollingIfIdle();
}

// Cancels a download whose record is being deleted and sees to it that no partial file is left.
// The handler added here has its own copies, so it does its work even when the manager is gone.
void BrowserDownloadManager::cancelRemovingFile(WebKitDownload* download, const BrowserDownloadRecord& cancelled) {
  dropKeptBytes(download);
  // A pause that was still waiting is overruled, and the bytes it had set aside are deleted.
  if (auto pausing = pausingDownloads.find(download); pausing != pausingDownloads.end()) {
    std::error_code ignored;
    if (!pausing->second.empty()) std::filesystem::remove(pausing->second, ignored);
    pausingDownloads.erase(pausing);
  }
  // The engine may still hold a partial file when the record goes: remove it again once it let go.
  g_signal_connect_data(download, "finished", G_CALLBACK(removeAfterCancel), new PendingRemoval{store_, cancelled},
                        freeRemoval, GConnectFlags(0));
  // Handlers are matched by their data pointer: the manager's own go, while the removal handler
  // just connected stays because its data is a PendingRemoval.
  g_signal_handlers_disconnect_by_data(download, this);
  nembra::cancelDownload(download);
}

// Uses the same conditions as existingCopies: same address, same name, completed, and the file
// still on disk.
bool BrowserDownloadManager::hasExistingCopy(const foundation::URL& address, const std::string& fileName) const {
  return std::any_of(downloads_.begin(), downloads_.end(), [&](const BrowserDownloadRecord& existing) {
    return existing.sourceURL == address && existing.fileName == fileName &&
           existing.status == BrowserDownloadStatus::completed && store_.fileURL(existing).has_value();
  });
}

// Returns ids and not pointers, because the list can change while the new download runs.
std::vector<foundation::UUID> BrowserDownloadManager::existingCopies(const foundation::URL& address,
                                                                     const std::string& fileName) const {
  std::vector<foundation::UUID> copies;
  for (const auto& existing : downloads_) {
    if (existing.sourceURL == address && existing.fileName == fileName &&
        existing.status == BrowserDownloadStatus::completed && store_.fileURL(existing)) {
      copies.push_back(existing.id);
    }
  }
  return copies;
}

// Gives a finished download its final file name, after removing the copies it replaces.
// deleteDownload erases records, so pointers a caller holds into the list are stale afterwards.
void BrowserDownloadManager::completeFile(const foundation::UUID& id) {
  std::optional<std::string> wanted;
  if (auto found = replacedCopies.find(id); found != replacedCopies.end()) {
    const std::vector<foundation::UUID> older = std::move(found->second);
    replacedCopies.erase(found);
    for (const auto& olderID : older) {
      const auto* copy = record(olderID);
      // The user may have deleted the old copy during the download, or its status may have
      // changed.
      if (!copy || copy->status != BrowserDownloadStatus::completed) continue;
      // The first old copy's name is remembered before it is deleted, so the new file can take the
      // name this sets free instead of a numbered one.
      if (!wanted) wanted = copy->fileName;
      deleteDownload(olderID);
    }
  }
  // Looked up only now, since the deletions above move the records.
  auto* finished = record(id);
  if (!finished) return;
  store_.removeKeptBytes(id);
  // The partial file takes its final name; the list names the file that is there.
  if (auto named = store_.completePartialFile(*finished, wanted.value_or(finished->fileName))) {
    // Only a successful rename changes the record; otherwise it goes on pointing at the partial
    // file.
    finished->fileName = named->fileName;
    finished->localFileName = named->localFileName;
  }
}

// Turns running downloads into paused ones with their bytes on disk, or into cancelled ones when
// nothing arrived. It is called while the manager is being destroyed, so it saves once at the end
// and emits no signal.
void BrowserDownloadManager::keepUnfinishedDownloads() {
  bool changed = false;
  for (auto& kept : downloads_) {
    // Paused records are passed over because their bytes were stored when they were paused.
    if (kept.status != BrowserDownloadStatus::downloading) continue;
    if (const auto bytes = partialResumer.pause(kept.id)) {
      // A continued transfer: its partial file holds every byte that arrived.
      keepPartialBytes(kept, *bytes);
      changed = true;
      continue;
    }
    auto active = activeDownloads.find(kept.id);
    if (active == activeDownloads.end()) continue;
    WebKitDownload* download = active->second.get();
    // The engine's file is still there while it runs: the last chance to hold on to its bytes.
    keepEngineBytes(download);
    std::filesystem::path keep;
    // The path is taken out of the map so that the destructor's clean-up does not delete it.
    if (auto found = keptBytes.find(download); found != keptBytes.end()) {
      keep = std::move(found->second);
      keptBytes.erase(found);
    } else if (auto pausing = pausingDownloads.find(download); pausing != pausingDownloads.end()) {
      // A pause still waiting for the engine has moved the path here, and its record still says
      // downloading.
      keep = std::move(pausing->second);
      pausingDownloads.erase(pausing);
    }
    // The engine removes its own names once it lets go, later than this: the bytes stay under
    // their second name, which the next start or Resume moves back under the partial file's.
    const auto size = keep.empty() ? std::nullopt : sizeOf(keep);
    if (size && *size > 0) {
      kept.status = BrowserDownloadStatus::paused;
      kept.bytesDownloaded = *size;
      // A response without a usable validator leaves the one saved with the record in place.
      if (const auto validator = resumeValidatorOf(nembra::downloadResponse(download))) {
        kept.resumeValidator = validator;
      }
      if (kept.totalBytes && *kept.totalBytes > 0) {
        // The ratio is capped at 1, since the file may hold more than the announced total: 120 of
        // 100 bytes would give 1.2.
        kept.progress = std::min(1.0, static_cast<double>(*size) / static_cast<double>(*kept.totalBytes));
      }
    } else {
      // Nothing arrived yet: Retry fetches it again from the start.
      std::error_code ignored;
      if (!keep.empty()) std::filesystem::remove(keep, ignored);
      store_.removeUnusedEngineFiles(kept);
      (void)store_.removeFile(kept);
      kept.status = BrowserDownloadStatus::cancelled;
      // With no file left, a name would point at nothing or at a later file of the same name.
      kept.localFileName.reset();
    }
    clearFailure(kept);
    changed = true;
  }
  if (changed) saveDownloads();
}

// Marks a record as paused with the bytes that are on disk, replacing the last reported count. It
// changes the record alone: saving and emitting are up to the caller.
void BrowserDownloadManager::keepPartialBytes(BrowserDownloadRecord& paused, const PartialKeptBytes& bytes) {
  paused.status = BrowserDownloadStatus::paused;
  clearFailure(paused);
  paused.bytesDownloaded = bytes.size;
  paused.resumeValidator = bytes.validator;
  if (paused.totalBytes && *paused.totalBytes > 0) {
    paused.progress = std::min(1.0, static_cast<double>(bytes.size) / static_cast<double>(*paused.totalBytes));
  }
}

// Looks at the lists other windows hold in memory, not at the saved one, which cannot tell a
// running download from one a crash left behind.
bool BrowserDownloadManager::runsElsewhere(const foundation::UUID& id) const {
  return std::any_of(liveManagers().begin(), liveManagers().end(), [&](const BrowserDownloadManager* other) {
    return other != this && std::any_of(other->downloads_.begin(), other->downloads_.end(), [&](const auto& each) {
             return each.id == id && each.status == BrowserDownloadStatus::downloading;
           });
  });
}

// Sorts out records that an earlier run left as downloading or paused. Those with kept bytes
// become paused, and a downloading one without bytes becomes cancelled. A paused record without a
// second name is left as it is: its bytes may already be under the partial file's name.
void BrowserDownloadManager::recoverUnfinishedDownloads() {
  std::vector<foundation::UUID> unfinished;
  for (auto& left : downloads_) {
    if (left.status != BrowserDownloadStatus::downloading && left.status != BrowserDownloadStatus::paused) continue;
    // Noted before the check for other windows, so the sweep at the end also spares the kept bytes
    // of a download another window runs.
    unfinished.push_back(left.id);
    // Another window of this program runs it.
    if (runsElsewhere(left.id)) continue;
    store_.removeUnusedEngineFiles(left);
    // An earlier run ended without a word (a crash) or kept the bytes under a second name (a quit):
    // Resume moves them back under the partial file's name.
    const auto size = store_.keptBytesSize(left);
    if (size) {
      // The size comes from the disk; the validator is the one saved with the record, as there is
      // no response to ask.
      keepPartialBytes(left, PartialKeptBytes{*size, left.resumeValidator});
    } else if (left.status == BrowserDownloadStatus::downloading) {
      // Nothing arrived before the end: Retry fetches it from the start.
      (void)store_.removeFile(left);
      store_.removeKeptBytes(left.id);
      // Cancelled is a status that offers Retry, whereas downloading would show a transfer that
      // nobody runs.
      left.status = BrowserDownloadStatus::cancelled;
      left.localFileName.reset();
      left.bytesDownloaded.reset();
      left.progress = 0;
    }
  }
  // Kept bytes whose download is not in the unfinished list belong to no record that could
  // continue them.
  store_.removeStrayKeptBytes(unfinished);
}

// Returns a pointer into the list, or null for an unknown id. Inserting or erasing a record makes
// it stale, so look the record up again after a call that may do either.
BrowserDownloadRecord* BrowserDownloadManager::record(const foundation::UUID& id) {
  auto found = std::find_if(downloads_.begin(), downloads_.end(),
                            [&](const BrowserDownloadRecord& candidate) { return candidate.id == id; });
  return found == downloads_.end() ? nullptr : &*found;
}

std::optional<foundation::UUID> BrowserDownloadManager::idOf(WebKitDownload* download) const {
  auto found = identifiers.find(download);
  // No id means the download was declined, deleted or has already ended here, and the signal
  // handlers then do nothing.
  if (found == identifiers.end()) return std::nullopt;
  return found->second;
}

// The map is keyed by download, so finding an id means walking it. Handlers are disconnected
// before the entry goes, because afterwards the pointer is no longer known here.
void BrowserDownloadManager::dropIdentifiers(const foundation::UUID& id) {
  for (auto it = identifiers.begin(); it != identifiers.end();) {
    if (it->second == id) {
      g_signal_handlers_disconnect_by_data(it->first, this);
      it = identifiers.erase(it);
    } else {
      ++it;
    }
  }
}

// MARK: Pause and resume

bool BrowserDownloadManager::togglePause(const foundation::UUID& id, WebKitWebView* webView) {
  // The three cases are tried in turn: stop a continued transfer, pause an engine download, or
  // resume a paused record. True means the request was taken up.
  auto* toggled = record(id);
  if (!toggled) return false;
  if (const auto bytes = partialResumer.pause(id)) {
    // Every byte the stopped transfer received stays in the partial file.
    keepPartialBytes(*toggled, *bytes);
    saveDownloads();
    downloadsChanged.emit();
    return true;
  }
  if (auto active = activeDownloads.find(id); active != activeDownloads.end()) {
    pauseWebDownload(active->second.get(), id);
    // Returned before the pause has happened: the record goes on saying downloading until the
    // engine confirms the cancel.
    return true;
  }
  if (toggled->status == BrowserDownloadStatus::paused && webView) return resumeFromPartialFile(id, webView);
  return false;
}

void BrowserDownloadManager::holdEngineBytes(WebKitDownload* download, const BrowserDownloadRecord& held) {
  // One download holds one second name at a time, so the previous one is deleted first.
  dropKeptBytes(download);
  if (auto keep = store_.holdEngineWorkFile(held)) keptBytes[download] = std::move(*keep);
}

void BrowserDownloadManager::engineOpenedWorkFile(WebKitDownload* download) {
  if (const auto id = idOf(download))
    if (const auto* opened = record(*id)) store_.removeEngineWorkBackup(*opened);
  keepEngineBytes(download);
}

void BrowserDownloadManager::keepEngineBytes(WebKitDownload* download) {
  // The path has moved to pausingDownloads, and a new second name made now would be left over once
  // the pause is confirmed.
  if (pausingDownloads.contains(download)) return;
  const auto workFile = engineWorkFile(download);
  const auto id = idOf(download);
  if (!workFile || !id) return;
  std::error_code ec;
  if (auto kept = keptBytes.find(download); kept != keptBytes.end()) {
    // The held file is the one the engine writes, or the engine is done with its names.
    if (!std::filesystem::exists(*workFile, ec) || std::filesystem::equivalent(*workFile, kept->second, ec)) return;
    keptBytes.erase(kept);
  }
  // The engine writes a file of its own: a second name, made as soon as this process hears of it.
  // Named by the download, so that a start after a crash finds them.
  auto keep = workFile->parent_path() / (ledrum::BrowserDownloadStore::keptBytesPrefix + id->uuidString());
  // link fails when the name already exists, so a leftover has to go first.
  std::filesystem::remove(keep, ec);
  // A hard link is a second name for the same data: it costs no copying, sees later writes and
  // survives when the engine removes its own name. Links work only within one file system, hence
  // the same folder. If it fails nothing is held, and the next progress poll tries again.
  if (::link(workFile->c_str(), keep.c_str()) == 0) keptBytes[download] = std::move(keep);
}

// Deletes the second name and forgets it. Code that wants the bytes must first move the path out
// of keptBytes, as the pause and failure paths do.
void BrowserDownloadManager::dropKeptBytes(WebKitDownload* download) {
  auto kept = keptBytes.find(download);
  if (kept == keptBytes.end()) return;
  std::error_code ignored;
  std::filesystem::remove(kept->second, ignored);
  keptBytes.erase(kept);
}

// Saves what a failed engine download received, so that retry can continue from it. The record
// must not be null. When no bytes can be saved, the record's counts stay as the last poll left
// them.
void BrowserDownloadManager::keepFailedBytes(WebKitDownload* download, BrowserDownloadRecord* failed) {
  auto kept = keptBytes.find(download);
  if (kept == keptBytes.end()) return;
  const std::filesystem::path keep = std::move(kept->second);
  // Taken out of the map so that the later dropKeptBytes in stopTracking does not delete the bytes
  // just saved.
  keptBytes.erase(kept);
  std::error_code ignored;
  const auto destination = nembra::downloadDestination(download);
  const auto size = sizeOf(keep);
  // The engine has removed its files by the time it reports the failure: the bytes take the download's name.
  if (!destination || !size || *size == 0 || ::rename(keep.c_str(), destination->c_str()) != 0) {
    // With no destination, no bytes or a failed rename the second name is useless, and retry then
    // has to begin from the start.
    std::filesystem::remove(keep, ignored);
    return;
  }
  // A body cut short was already moved to the name by the engine: the rename of one file onto itself did nothing.
  std::filesystem::remove(keep, ignored);
  // The size on disk replaces the polled count, because a continuation goes on from the end of
  // this file.
  failed->bytesDownloaded = *size;
  // The retry asks for the rest only of this same file.
  failed->resumeValidator = resumeValidatorOf(nembra::downloadResponse(download));
  if (failed->totalBytes && *failed->totalBytes > 0) {
    failed->progress = std::min(1.0, static_cast<double>(*size) / static_cast<double>(*failed->totalBytes));
  }
}

// Starts a failed, cancelled or removed download again in its own row. A failed one with bytes on
// disk continues from them; the others fetch the address anew through the web view's session.
// False means the record is unknown or imported, or there is no web view.
bool BrowserDownloadManager::retry(const foundation::UUID& id, WebKitWebView* webView) {
  auto* retried = record(id);
  if (!retried || !webView || retried->sourceURL.isFileURL()) return false;
  // Already fetched again (a second press of Retry): nothing more to start.
  if (retried->status == BrowserDownloadStatus::downloading || retried->status == BrowserDownloadStatus::paused) {
    return true;
  }
  if (!isRetryStatus(retried->status)) return false;
  // A failed download's bytes are still under its name: continue from them.
  if (retried->status == BrowserDownloadStatus::failed) {
    const auto file = store_.fileURL(*retried);
    const auto path = file ? file->filePath() : std::nullopt;
    // An empty file does not count as kept bytes: continuing from 0 would gain nothing.
    if (path && sizeOf(*path).value_or(0) > 0) return resumeFromPartialFile(id, webView);
    // Nothing worth keeping (an empty file the engine left).
    (void)store_.removeFile(*retried);
  }
  // A removed file's name may belong to another file by now: it is left alone.
  retried->localFileName.reset();
  retried->status = BrowserDownloadStatus::downloading;
  clearFailure(*retried);
  // The old progress goes at once, so the row does not show the earlier run's bar until the first
  // poll.
  retried->progress = 0;
  retried->bytesDownloaded.reset();
  const foundation::URL address = retried->sourceURL;
  // Set before the download starts, so decideDestination refills this row instead of asking the
  // user and adding a second one.
  retriedRows.insert(id);
  saveDownloads();
  downloadsChanged.emit();
  const auto download = nembra::downloadOnSessionOf(webView, address);
  if (!download) return true;
  // Tracked under the record's own id, which ties the new engine download to the existing row.
  track(download.get(), id);
  startProgressPollingIfNeeded();
  return true;
}

// Pauses an engine download by cancelling it after its bytes have a second name. The work is
// finished in finishPause, when the cancel comes back as a failure signal.
void BrowserDownloadManager::pauseWebDownload(WebKitDownload* download, const foundation::UUID& id) {
  if (pausingDownloads.contains(download)) return; // the engine has not confirmed the first pause yet
  // The engine gives no resume data and its cancel removes its file: a second
  // name made now keeps the bytes on disk.
  std::filesystem::path keep;
  if (auto kept = keptBytes.find(download); kept != keptBytes.end()) {
    // Usually the second name exists already from an earlier poll, and the pause simply takes it
    // over.
    keep = std::move(kept->second);
    keptBytes.erase(kept);
  } else if (const auto workFile = engineWorkFile(download)) {
    // The fallback when nothing was held yet. Its prefix is pausedBytesPrefix, unlike the one
    // keepEngineBytes uses.
    auto candidate = workFile->parent_path() / (ledrum::BrowserDownloadStore::pausedBytesPrefix + id.uuidString());
    std::error_code ignored;
    std::filesystem::remove(candidate, ignored);
    if (::link(workFile->c_str(), candidate.c_str()) == 0) keep = std::move(candidate);
  }
  // Entered even when the path is empty: the entry itself marks the coming failure as a pause. It
  // must be in place before the cancel.
  pausingDownloads[download] = std::move(keep);
  // The record turns paused only once the engine confirms (finishPause).
  g_debug("pausing download %s", id.uuidString().c_str());
  nembra::cancelDownload(download);
}

void BrowserDownloadManager::finishPause(WebKitDownload* download, const foundation::UUID& id) {
  auto* paused = record(id);
  // Comes before stopTracking so that the record has its bytes and status when the bookkeeping
  // ends. The record may be null if it is gone, and then just the files are cleaned up.
  keepPausedBytes(download, paused);
  stopTracking(download, id);
  saveDownloads();
  if (paused) downloadsChanged.emit();
}

// Moves the bytes of a confirmed pause under the download's own name and marks the record paused.
// It is paused even when the bytes were lost, with no validator.
void BrowserDownloadManager::keepPausedBytes(WebKitDownload* download, BrowserDownloadRecord* paused) {
  auto pausing = pausingDownloads.find(download);
  if (pausing == pausingDownloads.end()) return;
  const std::filesystem::path keep = std::move(pausing->second);
  pausingDownloads.erase(pausing);
  std::error_code ignored;
  const auto destination = nembra::downloadDestination(download);
  // By now the engine has removed its own files, so the second name is what still holds the data,
  // and renaming it puts the data where the record expects it.
  const bool kept = paused && !keep.empty() && destination && ::rename(keep.c_str(), destination->c_str()) == 0;
  if (!kept && !keep.empty()) std::filesystem::remove(keep, ignored);
  if (!paused) return;
  paused->status = BrowserDownloadStatus::paused;
  clearFailure(*paused);
  // Without kept bytes the old validator must go too, since there is nothing left for it to vouch
  // for.
  paused->resumeValidator = kept ? resumeValidatorOf(nembra::downloadResponse(download)) : std::nullopt;
  if (!kept) return; // a later resume starts over
  const auto size = std::filesystem::file_size(*destination, ignored);
  // The file is in place but its size could not be read, so the count stays as last polled.
  if (ignored) return;
  paused->bytesDownloaded = static_cast<std::int64_t>(size);
  if (paused->totalBytes && *paused->totalBytes > 0) {
    paused->progress = std::min(1.0, static_cast<double>(size) / static_cast<double>(*paused->totalBytes));
  }
}

// Continues a paused or failed record from its bytes on disk, with partialResumer in place of the
// engine. Both togglePause and retry end up here. It returns false, with the status unchanged,
// when no file is found.
bool BrowserDownloadManager::resumeFromPartialFile(const foundation::UUID& id, WebKitWebView* webView) {
  auto* resumed = record(id);
  if (!resumed) return false;
  // Bytes a quit left under a second name continue too.
  (void)store_.takeKeptBytes(*resumed);
  // Asked after the kept bytes were taken back, since that can be what puts the file in its place.
  const auto file = store_.fileURL(*resumed);
  const auto path = file ? file->filePath() : std::nullopt;
  if (!path) return false;
  resumed->status = BrowserDownloadStatus::downloading;
  clearFailure(*resumed);
  // A copy, because the signal below may lead listeners to change the list and move the record.
  const BrowserDownloadRecord started = *resumed;
  saveDownloads();
  downloadsChanged.emit();
  // The callbacks carry the id and look the record up each time, so deleting the record during the
  // transfer makes them do nothing. The lifetime guard covers the manager's own end.
  partialResumer.resume(
      started, *path, PartialResumeSource::of(webView),
      PartialTransferCallbacks{
          .progress = lifetime.guard([this, id](std::int64_t written, std::optional<std::int64_t> total) {
            partialProgress(id, written, total);
          }),
          .completion = lifetime.guard([this, id](std::expected<std::int64_t, PartialDownloadResumeError> result) {
            partialCompletion(id, result);
          }),
          .kept = lifetime.guard([this, id](const PartialKeptBytes& bytes) { partialBytesKept(id, bytes); })});
  return true;
}

// Takes a progress report of a continued transfer. The record is changed and shown but not saved,
// so frequent reports cause no disk writes.
void BrowserDownloadManager::partialProgress(const foundation::UUID& id, std::int64_t written,
                                             std::optional<std::int64_t> total) {
  auto* running = record(id);
  if (!running) return;
  running->bytesDownloaded = written > 0 ? std::optional<std::int64_t>(written) : std::nullopt;
  const std::int64_t known = total.value_or(0);
  // A report without a total leaves the known total and the progress as they were.
  if (known > 0) {
    running->totalBytes = known;
    running->progress = std::min(1.0, static_cast<double>(written) / static_cast<double>(known));
  }
  downloadsChanged.emit();
}

// Notes what a stopped transfer left on disk. Status is not touched, and nothing is saved or
// emitted here, unlike the pause path through keepPartialBytes.
void BrowserDownloadManager::partialBytesKept(const foundation::UUID& id, const PartialKeptBytes& bytes) {
  auto* stopped = record(id);
  if (!stopped) return;
  stopped->bytesDownloaded = bytes.size;
  stopped->resumeValidator = bytes.validator;
  if (stopped->totalBytes && *stopped->totalBytes > 0) {
    stopped->progress = std::min(1.0, static_cast<double>(bytes.size) / static_cast<double>(*stopped->totalBytes));
  }
}

// Ends a continued transfer. Success goes through completeFile and the completion notice, as for
// an engine download; failure records the reason. The list is saved last in either case.
void BrowserDownloadManager::partialCompletion(const foundation::UUID& id,
                                               std::expected<std::int64_t, PartialDownloadResumeError> result) {
  auto* ended = record(id);
  if (!ended) return;
  if (result) {
    ended->bytesDownloaded = *result;
    // The size actually written becomes the total, even if the server had announced another one.
    ended->totalBytes = *result;
    ended->progress = 1;
    ended->status = BrowserDownloadStatus::completed;
    clearFailure(*ended);
    completeFile(id);
    // Looked up again, because completeFile may have moved the records.
    const std::string fileName = record(id)->fileName;
    downloadsChanged.emit();
    showCompletionNotice(id, fileName);
  } else {
    recordFailure(*ended, result.error());
    downloadsChanged.emit();
    showFailureNotice();
  }
  saveDownloads();
}

// MARK: Progress

void BrowserDownloadManager::startProgressPollingIfNeeded() {
  // One timer serves all engine downloads, so a second start while it runs changes nothing.
  if (progressTask.isActive()) return;
  progressTask = runtime::runEvery(timing.progressInterval, [this] {
    refreshProgress();
    // False ends the timer once no engine download is left. Continued transfers report through
    // their own callback and need no polling.
    return !activeDownloads.empty();
  });
}

void BrowserDownloadManager::stopProgressPollingIfIdle() {
  if (activeDownloads.empty()) progressTask.cancel();
}

// Copies the engine's numbers into the records of running downloads. The signal waits until the
// loop is over, since a listener that deletes a download would change the map being walked.
void BrowserDownloadManager::refreshProgress() {
  bool changed = false;
  for (const auto& [id, download] : activeDownloads) {
    auto* running = record(id);
    // A download still waiting for the user's answer has no record yet, so there is nothing to
    // update.
    if (!running || running->status != BrowserDownloadStatus::downloading) continue;
    // The engine may tell of its file before the file is there: its bytes are held once it is.
    keepEngineBytes(download.get());
    // The engine's estimate is limited to the range from 0 to 1 that the records use.
    const double fraction = std::clamp(nembra::downloadEstimatedProgress(download.get()), 0.0, 1.0);
    const std::uint64_t received = nembra::downloadReceivedBytes(download.get());
    std::optional<std::int64_t> bytes;
    if (received > 0) bytes = static_cast<std::int64_t>(received);
    std::optional<std::int64_t> total;
    if (const auto response = nembra::downloadResponse(download.get()); response && response->contentLength > 0) {
      total = static_cast<std::int64_t>(response->contentLength);
    }
    // Several downloads may change in one tick, but one signal covers them, and a tick without
    // changes sends none.
    if (running->progress != fraction || running->bytesDownloaded != bytes || running->totalBytes != total) {
      running->progress = fraction;
      running->bytesDownloaded = bytes;
      running->totalBytes = total;
      changed = true;
    }
  }
  if (changed) downloadsChanged.emit();
}

// MARK: Notices and the change flag

void BrowserDownloadManager::showCompletionNotice(const foundation::UUID& id, const std::string& fileName) {
  // The timer of an earlier notice must not clear the new one ahead of time.
  completionDismissTask.cancel();
  pendingCompletion_ = BrowserDownloadCompletion{id, fileName};
  pendingCompletionChanged.emit();
  markDownloadChanges();
  completionDismissTask = runtime::runAfter(timing.completionNotice, [this, id] {
    // The notice is cleared only if it still belongs to this download.
    if (pendingCompletion_ && pendingCompletion_->id == id) {
      pendingCompletion_.reset();
      pendingCompletionChanged.emit();
    }
  });
}

void BrowserDownloadManager::showFailureNotice() {
  failureDismissTask.cancel();
  // A new id for each notice lets a listener tell a second failure from the first one still on
  // screen.
  pendingFailureNotice_ = BrowserDownloadFailureNotice{foundation::UUID()};
  pendingFailureNoticeChanged.emit();
  markDownloadChanges();
  failureDismissTask = runtime::runAfter(timing.failureNotice, [this] {
    pendingFailureNotice_.reset();
    pendingFailureNoticeChanged.emit();
  });
}

// Takes the notice away before its time. Without a notice it just stops the timer and emits
// nothing.
void BrowserDownloadManager::dismissCompletionNotice() {
  completionDismissTask.cancel();
  if (!pendingCompletion_) return;
  pendingCompletion_.reset();
  pendingCompletionChanged.emit();
}

// Posted to the main loop, so listeners hear of the new download after the current signal handler
// has finished its work on the record.
void BrowserDownloadManager::announceStartedDownload(const foundation::UUID& id) {
  runtime::postToMainLoop([this, alive = lifetime.weak(), id] {
    if (!alive.isAlive()) return;
    latestStartedDownloadID_ = id;
    latestStartedDownloadIDChanged.emit();
  });
}

void BrowserDownloadManager::setHasDownloadChanges(bool value) {
  // Written before the comparison: the stored flag is shared by the managers of all windows, so it
  // may differ from this manager's copy.
  runtime::UserDefaults::standard().setBool(changeFlagKey, value);
  if (hasDownloadChanges_ == value) return;
  hasDownloadChanges_ = value;
  hasDownloadChangesChanged.emit();
}

void BrowserDownloadManager::markDownloadChanges() { setHasDownloadChanges(true); }

// Resets the mark for new changes and takes down the completion notice; a failure notice stays
// until its own timer ends.
void BrowserDownloadManager::clearDownloadChanges() {
  setHasDownloadChanges(false);
  dismissCompletionNotice();
}

// MARK: The list

void BrowserDownloadManager::saveDownloads() { (void)store_.save(savedList(downloads_)); }

// Takes the list by value, so private records are removed from the copy that goes to disk and stay
// visible in the window.
std::vector<BrowserDownloadRecord> BrowserDownloadManager::savedList(std::vector<BrowserDownloadRecord> list) const {
  // Private tabs' downloads live as long as their private session, never on disk.
  if (!privateSessions.empty() || !endedPrivateDownloads.empty()) {
    std::erase_if(list, [&](const BrowserDownloadRecord& each) { return isPrivateDownload(each.id); });
  }
  return list;
}

std::optional<foundation::URL> BrowserDownloadManager::fileURL(const foundation::UUID& id) const {
  auto found = std::find_if(downloads_.begin(), downloads_.end(),
                            [&](const BrowserDownloadRecord& candidate) { return candidate.id == id; });
  if (found == downloads_.end()) return std::nullopt;
  return store_.fileURL(*found);
}

// Copies a local file into the store in the background, then adds its record on the way back.
// Whenever the import does not go through, the copy already made is deleted, so no file stays
// without a record.
void BrowserDownloadManager::importFile(
    const foundation::URL& file,
    std::function<void(std::expected<BrowserDownloadRecord, DownloadImportError>)> completion,
    runtime::Cancellable cancellable) {
  // The job gets its own copy of the store, so it does not touch the manager while it runs.
  runtime::runInBackground([store = store_, file] { return store.importFile(file, std::nullopt); },
                           [this, alive = lifetime.weak(), store = store_, completion = std::move(completion),
                            cancellable](std::expected<BrowserDownloadRecord, ledrum::StoreError> imported) {
                             if (!alive.isAlive()) {
                               // The captured store is used here because the manager no longer
                               // exists. The completion is not called in this case.
                               if (imported) (void)store.removeFile(*imported);
                               return;
                             }
                             if (!imported) {
                               completion(std::unexpected(imported.error() == ledrum::StoreError::sourceNotFound
                                                              ? DownloadImportError::sourceNotFound
                                                              : DownloadImportError::copyFailed));
                               return;
                             }
                             // Looked at only after the copy: cancelling does not stop the
                             // copying, it undoes the result.
                             if (cancellable.isCancelled()) {
                               (void)store_.removeFile(*imported);
                               completion(std::unexpected(DownloadImportError::cancelled));
                               return;
                             }
                             // The new list is built aside and saved first, so a failed save
                             // leaves the list in memory as it was.
                             std::vector<BrowserDownloadRecord> list;
                             list.reserve(downloads_.size() + 1);
                             list.push_back(*imported);
                             list.insert(list.end(), downloads_.begin(), downloads_.end());
                             if (!store_.save(savedList(list))) {
                               (void)store_.removeFile(*imported);
                               completion(std::unexpected(DownloadImportError::saveFailed));
                               return;
                             }
                             downloads_ = std::move(list);
                             downloadsChanged.emit();
                             markDownloadChanges();
                             completion(*imported);
                           });
}

// Removes one download with its file and kept bytes, whatever state it is in. A running transfer
// is stopped first, so that it does not write to a file that is being deleted.
void BrowserDownloadManager::deleteDownload(const foundation::UUID& id) {
  auto found = std::find_if(downloads_.begin(), downloads_.end(),
                            [&](const BrowserDownloadRecord& candidate) { return candidate.id == id; });
  if (found == downloads_.end()) return;
  const BrowserDownloadRecord removed = *found;
  partialResumer.cancel(id);
  // A replacement that is deleted gives up its claim, so the older copies stay.
  replacedCopies.erase(id);
  if (auto active = activeDownloads.find(id); active != activeDownloads.end()) {
    // Must come before the reference is released below, as it works on the download itself.
    cancelRemovingFile(active->second.get(), removed);
  }
  (void)store_.removeFile(removed);
  store_.removeKeptBytes(id);
  // The iterator is from the start of the function: nothing above may add or erase records, or it
  // would be stale.
  downloads_.erase(found);
  if (auto active = activeDownloads.find(id); active != activeDownloads.end()) {
    // Callers may be inside a signal of this download, so the reference goes on a later turn.
    releaseLater(std::move(active->second));
    activeDownloads.erase(active);
  }
  dropIdentifiers(id);
  saveDownloads();
  downloadsChanged.emit();
  stopProgressPollingIfIdle();
}

// Deletes the downloads of one domain and its subdomains, or all of them when no domain is given.
// It does the work of deleteDownload for a whole group, with one save and one signal.
void BrowserDownloadManager::removeDownloads(const std::optional<std::string>& matchingDomain) {
  // Copies, because the records are still needed after they have been erased from the list.
  std::vector<BrowserDownloadRecord> selected;
  // Host names have no letter case, as when the site's history is cleared.
  const auto wanted = matchingDomain ? std::optional(foundation::asciiLowercased(*matchingDomain)) : std::nullopt;
  for (const auto& candidate : downloads_) {
    bool matches = true;
    if (wanted) {
      const auto host = candidate.sourceURL.lowercasedHost();
      matches = host && (*host == *wanted || host->ends_with("." + *wanted));
    }
    if (matches) selected.push_back(candidate);
  }
  for (const auto& removed : selected) {
    partialResumer.cancel(removed.id);
    replacedCopies.erase(removed.id);
    if (auto active = activeDownloads.find(removed.id); active != activeDownloads.end()) {
      cancelRemovingFile(active->second.get(), removed);
    }
    (void)store_.removeFile(removed);
    store_.removeKeptBytes(removed.id);
  }
  std::erase_if(downloads_, [&](const BrowserDownloadRecord& candidate) {
    return std::any_of(selected.begin(), selected.end(),
                       [&](const BrowserDownloadRecord& removed) { return removed.id == candidate.id; });
  });
  for (const auto& removed : selected) {
    if (auto active = activeDownloads.find(removed.id); active != activeDownloads.end()) {
      releaseLater(std::move(active->second));
      activeDownloads.erase(active);
    }
    // Disconnects handlers of downloads that were found by id but had no entry among the active
    // ones.
    dropIdentifiers(removed.id);
  }
  saveDownloads();
  if (!selected.empty()) downloadsChanged.emit();
  stopProgressPollingIfIdle();
  // With an empty list there is nothing new to look at, so the change mark and the completion
  // notice go too.
  if (downloads_.empty()) clearDownloadChanges();
}
