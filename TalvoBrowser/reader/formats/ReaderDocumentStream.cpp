#include "reader/formats/ReaderDocumentStream.h"

#include "reader/chapters/ReaderProgressiveChapterLoader.h"
#include "reader/formats/LanguageLegacyEncoding.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

#include <glib.h>
#include <sys/stat.h>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace reader {
namespace {

std::atomic<int> workers{0};

// Every worker thread, joinable: the process end cancels and joins them
// instead of waiting a fixed time for threads it cannot see.
struct Worker {
  std::thread thread;
  runtime::Cancellable cancellable;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

struct WorkerRegistry {
  std::mutex mutex;
  std::list<Worker> threads;

  // Joins the workers that have ended (they cannot join themselves). With the mutex held.
  void reapEnded() {
    for (auto it = threads.begin(); it != threads.end();) {
      if (!*it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = threads.erase(it);
    }
  }

  void endAll() {
    std::list<Worker> ending;
    {
      std::lock_guard lock(mutex);
      ending.swap(threads);
    }
    for (auto& worker : ending) worker.cancellable.cancel();
    for (auto& worker : ending) worker.thread.join();
  }

  // A program that never called endAllWorkers still joins rather than ends with running threads.
  ~WorkerRegistry() { endAll(); }
};

WorkerRegistry& registry() {
  static WorkerRegistry instance;
  return instance;
}

} // namespace

// Shared by the stream (main thread) and its worker. `owner` is read and
// cleared on the main thread only.
struct ReaderDocumentStream::State {
  runtime::Cancellable cancellable;
  ReaderDocumentStream* owner = nullptr;
  bool finished = false;
};

ReaderDocumentStream::ReaderDocumentStream(Handlers handlers)
    : handlers(std::move(handlers)), state(std::make_shared<State>()) {
  state->owner = this;
}

ReaderDocumentStream::~ReaderDocumentStream() { cancel(); }

void ReaderDocumentStream::cancel() {
  state->owner = nullptr;
  state->cancellable.cancel();
}

bool ReaderDocumentStream::isFinished() const { return state->finished; }

int ReaderDocumentStream::runningWorkers() { return workers.load(); }

void ReaderDocumentStream::endAllWorkers() { registry().endAll(); }

bool ReaderDocumentStream::waitForWorkers(std::chrono::milliseconds timeout) {
  constexpr std::chrono::milliseconds poll{5};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (workers.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

std::unique_ptr<ReaderDocumentStream> ReaderDocumentStream::run(Producer producer, Handlers handlers) {
  noteReaderLanguage(); // the worker decodes in the language chosen now
  std::unique_ptr<ReaderDocumentStream> stream(new ReaderDocumentStream(std::move(handlers)));
  auto state = stream->state;
  Sink sink{[state](ReaderDocument document) {
              runtime::postToMainLoop([state, document = std::move(document)]() mutable {
                if (state->owner && state->owner->handlers.onDocument)
                  state->owner->handlers.onDocument(std::move(document));
              });
            },
            state->cancellable};
  ++workers;
  Worker worker;
  worker.cancellable = state->cancellable;
  // A thread of its own: a long book keeps it busy for seconds, which would
  // hold up the shared worker pool.
  worker.thread =
      std::thread([state, sink = std::move(sink), producer = std::move(producer), done = worker.done]() mutable {
        auto result = producer(sink);
        std::optional<ReaderLoadError> error;
        if (!result) error = std::move(result.error());
        runtime::postToMainLoop([state, error = std::move(error)] {
          if (state->finished) return;
          state->finished = true;
          if (error && error->kind != ReaderLoadError::Kind::cancelled)
            g_debug("book load failed: %s", error->toRaw().c_str());
          if (!state->owner) return;
          auto* owner = state->owner;
          state->owner = nullptr;
          if (owner->handlers.onFinished) owner->handlers.onFinished(error);
        });
        // The sink and the producer may hold the last references to what they
        // captured; let them go before the count drops.
        sink = {};
        producer = nullptr;
        --workers;
        *done = true;
      });
  auto& workerThreads = registry();
  std::lock_guard lock(workerThreads.mutex);
  workerThreads.reapEnded();
  workerThreads.threads.push_back(std::move(worker));
  return stream;
}

std::unique_ptr<ReaderDocumentStream> ReaderDocumentStream::file(std::filesystem::path path, std::string title,
                                                                 Handlers handlers) {
  return run([path = std::move(path),
              title = std::move(title)](const Sink& sink) { return produceFromFile(path, title, sink); },
             std::move(handlers));
}

std::unique_ptr<ReaderDocumentStream> ReaderDocumentStream::data(std::string bytes, std::string title,
                                                                 std::optional<std::string> sourceKey,
                                                                 Handlers handlers) {
  return run([bytes = std::move(bytes), title = std::move(title), sourceKey = std::move(sourceKey)](
                 const Sink& sink) mutable { return produceFromData(std::move(bytes), title, sourceKey, sink); },
             std::move(handlers));
}

std::expected<void, ReaderLoadError> ReaderDocumentStream::produceFromFile(const std::filesystem::path& path,
                                                                           const std::string& title, const Sink& sink) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::unexpected(
        ReaderLoadError::ofFile(errno == ENOENT ? runtime::FileError::notFound : runtime::FileError::ioFailure));
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > ReaderDocument::maximumTextBytes)
    return std::unexpected(ReaderLoadError::of(ReaderDocumentError::fileTooLarge));
  auto bytes = runtime::readWholeFile(path, ReaderDocument::maximumTextBytes);
  if (!bytes) {
    if (bytes.error() == runtime::FileError::tooLarge)
      return std::unexpected(ReaderLoadError::of(ReaderDocumentError::fileTooLarge));
    return std::unexpected(ReaderLoadError::ofFile(bytes.error()));
  }
  if (sink.cancellable.isCancelled()) return {};
  auto result = produceFromData(std::move(*bytes), title, ReaderDocument::sourceKey(path, std::nullopt), sink);
  // A forwarding stream ends quietly when its consumer went away.
  if (!result && result.error().kind == ReaderLoadError::Kind::cancelled) return {};
  return result;
}

std::expected<void, ReaderLoadError> ReaderDocumentStream::produceFromData(std::string bytes, const std::string& title,
                                                                           const std::optional<std::string>& sourceKey,
                                                                           const Sink& sink) {
  auto text = ReaderDocument::decodeText(bytes);
  std::string().swap(bytes); // the raw bytes are not needed past decoding
  if (!text) return std::unexpected(ReaderLoadError::of(text.error()));
  return ReaderProgressiveChapterLoader::load(*text, title, foundation::UUID::random(), sourceKey, sink.deliver,
                                              sink.cancellable);
}

} // namespace reader
