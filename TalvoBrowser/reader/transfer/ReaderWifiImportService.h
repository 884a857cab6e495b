#pragma once
// Runs one Wi-Fi transfer for a window or a library sheet: makes a server per
// start, turns its reports into the published state, keeps each upload in a
// private temporary folder while the owner's handler imports it, counts the
// files handed over and answers the uploading browser. A generation number
// taken at each start and stop keeps a stopped or restarted transfer's late
// work from touching the current state. Main thread.
#include <sigc++/signal.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "reader/transfer/ReaderWifiHTTPServer.h"
#include "reader/transfer/ReaderWifiImportTarget.h"
#include "reader/transfer/ReaderWifiLocalAddress.h"
#include "runtime/LifetimeToken.h"

class ReaderWifiImportService {
public:
  enum class Phase { idle, starting, ready, failed };
  struct State {
    Phase phase = Phase::idle;
    std::string text; // the address when ready, the message when failed
    bool operator==(const State&) const = default;
  };

  // Failure: the localization key of the message the uploading browser shows
  // (in the page's language) and the sheet shows (in the app's).
  using UploadResult = std::expected<void, std::string>;
  // An upload on its way, as the sheet shows it.
  struct Arrival {
    std::string fileName; // empty until known
    std::uint64_t receivedBytes = 0;
    std::uint64_t totalBytes = 0;
    bool operator==(const Arrival&) const = default;
  };
  // Takes the stored file; it and its folder go once `done` is called, so the
  // handler copies or moves the file first. `done` is called once, on the main thread.
  using UploadHandler = std::function<void(const std::filesystem::path& file, std::function<void(UploadResult)> done)>;

  // Folders of uploads begin with this in the system's temporary folder.
  static constexpr std::string_view temporaryFolderPrefix = "reader-wifi-";

  // Empty provider: readerWifiAddressProvider() at each start.
  explicit ReaderWifiImportService(ReaderWifiAddressProvider address = {}, ReaderWifiServerLimits limits = {});
  ~ReaderWifiImportService();
  ReaderWifiImportService(const ReaderWifiImportService&) = delete;
  ReaderWifiImportService& operator=(const ReaderWifiImportService&) = delete;

  // Starts a server for the target, unless one exists (running, starting or failed).
  void start(ReaderWifiImportTarget target, UploadHandler onUpload);
  // Stops and drops the server: idle, count 0. Safe when nothing runs.
  void stop();

  const State& state() const { return state_; }
  // The upload arriving longest, if any.
  std::optional<Arrival> arrival() const;
  // The message of the last refused upload (the app language), until the next one arrives in full.
  const std::string& refusalText() const { return refusalText_; }
  int importedCount() const { return importedCount_; }
  ReaderWifiImportTarget target() const { return target_; }
  bool isReady() const { return state_.phase == Phase::ready; }
  // The address when ready, the message when failed, else the starting text.
  std::string statusText() const;
  // Whether a server exists (tests).
  bool hasServer() const { return server != nullptr; }

  // After any change of the state, the count or the target.
  sigc::signal<void()> changed;

private:
  void handleStatus(std::expected<std::string, ReaderWifiServerFailure> status, std::uint64_t generation);
  void handleUpload(ReaderWifiUpload upload, std::uint64_t generation, const UploadHandler& onUpload,
                    ReaderWifiHTTPServer::UploadCompletion completion);
  void removeFolder(const std::filesystem::path& folder);
  void handleActivity(const ReaderWifiUploadActivity& activity, std::uint64_t generation);

  ReaderWifiAddressProvider address;
  ReaderWifiServerLimits limits;
  State state_;
  int importedCount_ = 0;
  std::map<std::uint64_t, Arrival> arrivals;
  std::string refusalText_;
  ReaderWifiImportTarget target_ = ReaderWifiImportTarget::books;
  std::unique_ptr<ReaderWifiHTTPServer> server;
  std::uint64_t generation = 0;
  // Folders of uploads still with the handler: removed at the latest when the service goes.
  std::set<std::filesystem::path> pendingFolders;
  runtime::LifetimeToken lifetime;
};
