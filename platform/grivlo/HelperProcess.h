#pragma once
// The browser's side of one game's helper process: starts it (in its sandbox
// where one can start, HelperSandbox.h) with a socket and the shared block and
// nothing else, sends commands and reads answers within each call's deadline,
// and ends and reaps it. Once a call fails in any way (the helper gone, late,
// or saying something malformed) the helper is ended and every later call
// fails at once.
#include "grivlo/HelperProtocol.h"

#include <sys/types.h>

#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runtime/GLibOwnership.h"

namespace grivlo::helper {

struct Answer {
  Header header;
  std::vector<std::uint8_t> payload;
  bool done() const { return header.value == 1; }
};

class HelperProcess {
public:
  // Null when the program cannot be started.
  static std::unique_ptr<HelperProcess> start();
  // Asks the helper to quit, ends it when it does not, reaps it and removes
  // the core's folder.
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // A command without answer (setKeys, quit).
  bool post(Command command, std::uint32_t value, std::span<const std::uint8_t> payload = {});
  // A command and its checked answer; none once the helper has failed.
  std::optional<Answer> call(Command command, std::uint32_t value, std::span<const std::uint8_t> payload = {},
                             std::uint64_t requestedSize = 0);
  // The same in two steps, for a caller that waits for the answer in a main
  // loop: begin sends the command (false once failed, or while another answer
  // is awaited); the channel turns readable when the answer comes; finish
  // reads it, waiting at most until the command's deadline.
  bool begin(Command command, std::uint32_t value, std::span<const std::uint8_t> payload = {});
  std::optional<Answer> finish(std::uint64_t requestedSize = 0);
  bool awaitsAnswer() const { return pending.has_value(); }
  int answerDescriptor() const { return channel; }
  // The monotonic time (microseconds) the awaited answer is given up at; 0 when none is awaited.
  std::int64_t pendingDeadline() const;

  bool failed() const { return !process; }
  // Ends the helper now (SIGKILL) and reaps it, and its sandbox.
  void end();

  const std::uint8_t* shared() const { return shared_; }
  const std::filesystem::path& coreFolder() const { return coreFolder_; }
  // Confinement::namespaces when it runs in its sandbox.
  std::uint32_t confinement() const { return confinement_; }

  // The program run as the helper: $TALVO_GRIVLO_HELPER when set, else beside
  // this library (the build tree) or in its installed place.
  static std::filesystem::path program();

private:
  HelperProcess() = default;
  bool sendAll(const std::uint8_t* data, std::size_t size, std::int64_t deadline);
  bool receiveAll(std::uint8_t* data, std::size_t size, std::int64_t deadline);
  // What has come, at least one byte, up to capacity.
  bool receiveSome(std::uint8_t* data, std::size_t capacity, std::size_t& got, std::int64_t deadline);
  bool send(Command command, std::uint32_t value, std::span<const std::uint8_t> payload, std::int64_t deadline);

  bool launch(const std::filesystem::path& executable, int channelEnd, int sharedBlock);
  void endSandbox();

  struct Pending {
    Command command;
    std::int64_t deadline;
  };
  std::optional<Pending> pending;
  runtime::GObjectRef<GSubprocess> process; // the helper, or bubblewrap running it
  int sandboxedHelper = -1;                 // the helper inside bubblewrap, as a pidfd
  std::uint32_t confinement_ = 0;
  int channel = -1;
  std::uint8_t* shared_ = nullptr;
  std::filesystem::path coreFolder_;
};

} // namespace grivlo::helper
