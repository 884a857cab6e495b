#pragma once
// A book load as a stream of documents: the work runs on a worker thread and
// every snapshot it makes is handed to the main loop in order, then the end
// (with an error, or none). Cancelling, or dropping the stream, ends it
// quietly: nothing more reaches the handlers. Book files are read whole into
// memory, never mapped.
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderLoadError.h"
#include "runtime/Cancellable.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace reader {

class ReaderDocumentStream {
public:
  struct Handlers {
    std::function<void(ReaderDocument)> onDocument;
    // Once, after the last document: nullopt for a normal end.
    std::function<void(std::optional<ReaderLoadError>)> onFinished;
  };

  // What the worker hands its documents to; callable on the worker thread.
  struct Sink {
    std::function<void(ReaderDocument)> deliver;
    runtime::Cancellable cancellable;
  };
  using Producer = std::function<std::expected<void, ReaderLoadError>(const Sink&)>;

  // A text file: size checked before reading, read whole, decoded, chaptered.
  static std::unique_ptr<ReaderDocumentStream> file(std::filesystem::path path, std::string title, Handlers handlers);
  // Raw bytes; the source key lets the chapter index cache keep the headings.
  static std::unique_ptr<ReaderDocumentStream> data(std::string bytes, std::string title,
                                                    std::optional<std::string> sourceKey, Handlers handlers);
  // Any producer run the same way (the archive entry streams).
  static std::unique_ptr<ReaderDocumentStream> run(Producer producer, Handlers handlers);

  // The steps of the two streams above, for producers that build on them.
  static std::expected<void, ReaderLoadError> produceFromFile(const std::filesystem::path& path,
                                                              const std::string& title, const Sink& sink);
  static std::expected<void, ReaderLoadError> produceFromData(std::string bytes, const std::string& title,
                                                              const std::optional<std::string>& sourceKey,
                                                              const Sink& sink);

  ReaderDocumentStream(const ReaderDocumentStream&) = delete;
  ReaderDocumentStream& operator=(const ReaderDocumentStream&) = delete;
  ~ReaderDocumentStream();

  void cancel();
  bool isFinished() const;

  // Workers still running in this process (tests wait for 0 before they end).
  static int runningWorkers();
  // Waits, without the main loop, until every worker ended or the time ran
  // out; true when none runs. The process end calls it after the windows
  // (and with them every stream) are gone, so no worker outlives the
  // libraries it uses.
  static bool waitForWorkers(std::chrono::milliseconds timeout);
  // Cancels every worker, streams still owned included, and joins them: the
  // process end calls it, so quitting waits only for each worker's next
  // cancellation check and no worker outlives the libraries it uses.
  static void endAllWorkers();

private:
  struct State;
  explicit ReaderDocumentStream(Handlers handlers);

  Handlers handlers;
  std::shared_ptr<State> state;
};

} // namespace reader
