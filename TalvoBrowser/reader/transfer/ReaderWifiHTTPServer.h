#pragma once
// The small web server behind the Wi-Fi transfer: HTTP/1.1 over TCP on the
// chosen local address and on loopback, one request per connection, on a
// thread and main context of its own. Its pages live under a random token
// ("http://<address>:<port>/<token>/"); a request without the token, or whose
// Origin is not the page's own, is refused as soon as its head is in, before
// any of its body is read. It serves the upload page, parses each multipart
// upload, hands the file to its owner and answers once the owner reports the
// outcome. A server runs once: after a failure or a stop its
// owner makes a new one. Dropping it stops it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "reader/transfer/ReaderWifiImportError.h"
#include "reader/transfer/ReaderWifiImportTarget.h"
#include "reader/transfer/ReaderWifiLocalAddress.h"
#include "reader/transfer/ReaderWifiMultipart.h"

// Why a server could not start.
struct ReaderWifiServerFailure {
  enum class Reason { noAddress, listenFailed };
  Reason reason;
  std::string systemMessage; // for the log only
};

// Any device on the network may connect: whoever has not shown the page's
// token yet is a stranger, held to its own small share and to deadlines, so
// slow or idle strangers never keep an upload with the token waiting.
struct ReaderWifiServerLimits {
  std::size_t maximumConnections = 16; // connections that showed the token; accepting pauses at this many
  std::size_t maximumStrangers = 16;   // more push out the stranger that has waited longest
  std::chrono::seconds silence{30};    // a connection that sends nothing this long is closed
  std::chrono::seconds headTime{10};   // the whole head within this of the connection's start
  // The whole request within this plus its length at the slowest rate a real
  // upload may have, counted from the connection's start.
  std::chrono::seconds requestTime{30};
  std::size_t slowestBytesPerSecond = 16'384;
  std::chrono::seconds drain{2}; // after an answer, what the peer still sends is read this long
  // An upload refused for the length its head announces is answered once its first part's headers
  // name the file, or after this long without them.
  std::chrono::seconds naming{2};
  std::size_t maximumHeadBytes = 16'384;
  std::size_t maximumRequestBytes = ReaderWifiLimits::maximumRequestBytes;
};

// An upload as the computer's sheet follows it: reports while it arrives (its
// size from the head, the bytes in so far, its name once the body gives it),
// then one when it ends, refused or handed over (or dropped by the browser).
// Only uploads to the page's own address are reported.
struct ReaderWifiUploadActivity {
  enum class Kind { arriving, refused, ended };
  std::uint64_t upload = 0; // one per connection
  Kind kind = Kind::arriving;
  std::string fileName; // empty until known
  std::uint64_t receivedBytes = 0;
  std::uint64_t totalBytes = 0;
  std::string refusalKey; // refused: the localization key of its message (readerWifiMessageIn)
  bool operator==(const ReaderWifiUploadActivity&) const = default;
};

class ReaderWifiHTTPServer {
public:
  // Success: the page's address. Called on the server's thread.
  using StatusHandler = std::function<void(std::expected<std::string, ReaderWifiServerFailure>)>;
  // The owner's outcome for one upload: the stored file's name, or the
  // localization key of the message the browser shows, which the page's
  // language writes. Callable from any thread, at most once.
  using UploadCompletion = std::function<void(std::expected<std::string, std::string>)>;
  // Called on the server's thread.
  using UploadHandler = std::function<void(ReaderWifiUpload, UploadCompletion)>;
  // Called on the server's thread.
  using ActivityHandler = std::function<void(ReaderWifiUploadActivity)>;

  struct Settings {
    ReaderWifiImportTarget target = ReaderWifiImportTarget::books;
    // The language of the error texts (the app language, taken on the main thread).
    std::string languageTag = "en";
    ReaderWifiAddressProvider address;
    ReaderWifiServerLimits limits;
  };

  ReaderWifiHTTPServer(Settings settings, StatusHandler statusChanged, UploadHandler uploadReceived,
                       ActivityHandler activity = {});
  ~ReaderWifiHTTPServer();
  ReaderWifiHTTPServer(const ReaderWifiHTTPServer&) = delete;
  ReaderWifiHTTPServer& operator=(const ReaderWifiHTTPServer&) = delete;

  // Starts the thread, which binds and reports its address or its failure.
  void start();
  // Closes the listener and every connection and waits for the thread. Safe to repeat.
  void stop();

  // The path segment that every page address carries (32 hex digits).
  const std::string& token() const;

  struct Core;

private:
  std::shared_ptr<Core> core;
};
