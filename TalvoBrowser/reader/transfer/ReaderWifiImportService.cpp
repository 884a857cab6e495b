/*
 * Runs on the main loop and keeps one server at a time. The server's callbacks arrive on its own
 * thread and are posted here, where the lifetime token and the generation decide whether they
 * still count. An upload then goes to a background worker that writes it to disk, returns here for
 * the owner's handler, and ends when that handler's result answers the browser and its folder is
 * removed. After a failed start, stop() has to come before the next start().
 */
#include "reader/transfer/ReaderWifiImportService.h"

#include <glib/gstdio.h>

#include <system_error>

#include <fmt/format.h>

#include "language/AppLanguage.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

namespace {

constexpr int privateFolderMode = 0700;

// A fresh private folder holding the upload under its cleaned name; the folder
// is gone again when the write fails.
std::expected<std::filesystem::path, std::string> storeUpload(const ReaderWifiUpload& upload) {
  // g_mkdtemp_full replaces the six X in place, so this is a writable string, and after the call
  // it holds the real folder path.
  std::string pattern = (std::filesystem::path(g_get_tmp_dir()) /
                         (std::string(ReaderWifiImportService::temporaryFolderPrefix) + "XXXXXX"))
                            .string();
  if (!g_mkdtemp_full(pattern.data(), privateFolderMode)) return std::unexpected(g_strerror(errno));
  const std::filesystem::path folder(pattern);
  const auto file = folder / upload.fileName;
  if (auto written = runtime::writeFileAtomically(file, upload.data); !written) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::unexpected(fmt::format("write failed ({})", static_cast<int>(written.error())));
  }
  return file;
}

std::string failureText(const ReaderWifiServerFailure& failure) {
  return failure.reason == ReaderWifiServerFailure::Reason::noAddress
             ? localizedMessage(ReaderWifiImportError::invalidRequest)
             : AppLanguage::localized("reader.wifiStartFailed");
}

} // namespace

ReaderWifiImportService::ReaderWifiImportService(ReaderWifiAddressProvider address, ReaderWifiServerLimits limits)
    : address(std::move(address)), limits(limits) {}

// Ending the token first makes posted work and late handler results turn back before they touch
// this object. The server goes next, which waits for its thread, and last the folders whose
// handlers have not reported.
ReaderWifiImportService::~ReaderWifiImportService() {
  lifetime.end();
  server.reset();
  for (const auto& folder : pendingFolders) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

void ReaderWifiImportService::start(ReaderWifiImportTarget target, UploadHandler onUpload) {
  if (server) return;
  state_ = {Phase::starting, {}};
  importedCount_ = 0;
  arrivals.clear();
  refusalText_.clear();
  target_ = target;
  // The callbacks below capture this number. With start as 1, stop as 2 and a second start as 3, a
  // report from the first server still carries 1 and no longer matches.
  const auto current = ++generation;
  ReaderWifiHTTPServer::Settings settings{
      .target = target,
      .languageTag = AppLanguage::currentTag(),
      .address = address ? address : readerWifiAddressProvider(),
      .limits = limits,
  };
  // The server reports on its own thread; the reports come here on the main loop.
  auto status = [weak = lifetime.weak(), this, current](std::expected<std::string, ReaderWifiServerFailure> report) {
    runtime::postToMainLoop([weak, this, current, report = std::move(report)]() mutable {
      // Checked on the main loop, where the service is also destroyed, so it cannot vanish between
      // the check and the call.
      if (weak.isAlive()) handleStatus(std::move(report), current);
    });
  };
  auto upload = [weak = lifetime.weak(), this, current, onUpload = std::move(onUpload)](
                    ReaderWifiUpload file, ReaderWifiHTTPServer::UploadCompletion completion) {
    // Copies of the posted closure share this pointer instead of copying the file's bytes.
    auto shared = std::make_shared<ReaderWifiUpload>(std::move(file));
    runtime::postToMainLoop([weak, this, current, onUpload, shared, completion = std::move(completion)]() mutable {
      // Unlike the other two reports, an upload has a browser waiting, so it is answered even when
      // the service is gone.
      if (!weak.isAlive()) {
        completion(std::unexpected(std::string(localizationKey(ReaderWifiImportError::serviceStopped))));
        return;
      }
      handleUpload(std::move(*shared), current, onUpload, std::move(completion));
    });
  };
  auto activity = [weak = lifetime.weak(), this, current](ReaderWifiUploadActivity report) {
    runtime::postToMainLoop([weak, this, current, report = std::move(report)] {
      if (weak.isAlive()) handleActivity(report, current);
    });
  };
  server = std::make_unique<ReaderWifiHTTPServer>(std::move(settings), std::move(status), std::move(upload),
                                                  std::move(activity));
  server->start();
  changed.emit();
}

void ReaderWifiImportService::stop() {
  // What the server posts while it shuts down carries the old number and no longer matches when
  // the main loop reaches it.
  ++generation;
  server.reset();
  const bool wasIdle = state_.phase == Phase::idle && importedCount_ == 0;
  state_ = {Phase::idle, {}};
  importedCount_ = 0;
  arrivals.clear();
  refusalText_.clear();
  if (!wasIdle) changed.emit();
}

std::string ReaderWifiImportService::statusText() const {
  switch (state_.phase) {
  case Phase::ready:
  case Phase::failed: return state_.text;
  case Phase::idle:
  case Phase::starting: break;
  }
  return AppLanguage::localized("reader.wifiStarting");
}

void ReaderWifiImportService::handleStatus(std::expected<std::string, ReaderWifiServerFailure> status,
                                           std::uint64_t reportGeneration) {
  if (reportGeneration != generation || !server) return;
  if (status) {
    state_ = {Phase::ready, *status};
  } else {
    g_message("Wi-Fi transfer could not start: %s", status.error().systemMessage.c_str());
    state_ = {Phase::failed, failureText(status.error())};
  }
  changed.emit();
}

void ReaderWifiImportService::handleUpload(ReaderWifiUpload upload, std::uint64_t uploadGeneration,
                                           const UploadHandler& onUpload,
                                           ReaderWifiHTTPServer::UploadCompletion completion) {
  // Checked here, again after the write and again when the handler reports success, because stop()
  // or a new start() can run during each wait.
  if (uploadGeneration != generation) {
    completion(std::unexpected(std::string(localizationKey(ReaderWifiImportError::serviceStopped))));
    return;
  }
  auto shared = std::make_shared<ReaderWifiUpload>(std::move(upload));
  // The bytes go to disk on a worker; the handler runs here once they are there.
  runtime::runInBackground(
      [shared] { return storeUpload(*shared); },
      lifetime.guard([this, uploadGeneration, onUpload, fileName = shared->fileName,
                      completion = std::move(completion)](std::expected<std::filesystem::path, std::string> stored) {
        if (!stored) {
          g_message("Wi-Fi transfer: upload not stored: %s", stored.error().c_str());
          completion(std::unexpected(std::string(localizationKey(ReaderWifiImportError::storageFailed))));
          return;
        }
        const auto folder = stored->parent_path();
        // Entered before the handler runs, so the destructor finds the folder if the service goes
        // while the file is still being imported.
        pendingFolders.insert(folder);
        if (uploadGeneration != generation) {
          removeFolder(folder);
          completion(std::unexpected(std::string(localizationKey(ReaderWifiImportError::serviceStopped))));
          return;
        }
        onUpload(*stored,
                 [weak = lifetime.weak(), this, uploadGeneration, folder, fileName, completion](UploadResult result) {
                   // The destructor has already removed the folder, and no member may be used any
                   // more.
                   if (!weak.isAlive()) return;
                   if (!result) {
                     removeFolder(folder);
                     completion(std::unexpected(result.error()));
                     return;
                   }
                   // A late success is not counted, since importedCount_ now belongs to another
                   // run or to none.
                   if (uploadGeneration != generation) {
                     completion(std::unexpected(std::string(localizationKey(ReaderWifiImportError::serviceStopped))));
                     removeFolder(folder);
                     return;
                   }
                   ++importedCount_;
                   completion(fileName);
                   removeFolder(folder);
                   changed.emit();
                 });
      }));
}

std::optional<ReaderWifiImportService::Arrival> ReaderWifiImportService::arrival() const {
  if (arrivals.empty()) return std::nullopt;
  // The map is ordered by upload number: with 4 and 7 under way this is 4, and 7 once 4 has gone.
  return arrivals.begin()->second;
}

void ReaderWifiImportService::handleActivity(const ReaderWifiUploadActivity& activity, std::uint64_t reportGeneration) {
  if (reportGeneration != generation) return;
  using Kind = ReaderWifiUploadActivity::Kind;
  switch (activity.kind) {
  case Kind::arriving:
    arrivals[activity.upload] = {activity.fileName, activity.receivedBytes, activity.totalBytes};
    // A refusal message outlives partial reports: 300 of 1000 bytes keeps it, 1000 of 1000 clears
    // it. The test for a total above 0 keeps 0 of 0 from passing as complete.
    if (activity.totalBytes > 0 && activity.receivedBytes >= activity.totalBytes) refusalText_.clear();
    break;
  case Kind::refused:
    arrivals.erase(activity.upload);
    refusalText_ = readerWifiMessageIn(AppLanguage::currentTag(), activity.refusalKey);
    if (!activity.fileName.empty())
      refusalText_ = AppLanguage::localized("reader.wifiRefusedFile", activity.fileName, refusalText_);
    break;
  case Kind::ended: arrivals.erase(activity.upload); break;
  }
  changed.emit();
}

// The argument must not refer to an element of pendingFolders: erase would destroy it before
// remove_all reads it. The callers here pass their own copy.
void ReaderWifiImportService::removeFolder(const std::filesystem::path& folder) {
  pendingFolders.erase(folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
