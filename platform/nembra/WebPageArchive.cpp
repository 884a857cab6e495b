/*
 * Saves a page as an MHTML string in two asynchronous steps: the engine hands over an input
 * stream, which is then spliced into a growing memory stream. The completion travels through both
 * C callbacks as one heap object in their user data. Whichever callback ends the chain takes it
 * into a unique_ptr, runs it and frees it.
 */
#include "nembra/WebPageArchive.h"

#include <memory>

#include "runtime/GLibOwnership.h"

namespace {

using Completion = std::function<void(std::optional<std::string>)>;

void finishSplice(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
  runtime::GLibError error;
  const gssize written = g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, error.out());
  if (written < 0) {
    g_warning("Page archive: reading failed: %s", error ? error->message : "unknown");
    (*completion)(std::nullopt);
    return;
  }
  auto* memory = G_MEMORY_OUTPUT_STREAM(source);
  const auto* bytes = static_cast<const char*>(g_memory_output_stream_get_data(memory));
  // The buffer pointer can be null when nothing was written. The explicit size keeps zero bytes in
  // the archive from cutting it short.
  std::string archive(bytes ? bytes : "", g_memory_output_stream_get_data_size(memory));
  (*completion)(std::move(archive));
}

void finishSave(GObject* source, GAsyncResult* result, gpointer data) {
  runtime::GLibError error;
  const auto input = runtime::GObjectRef<GInputStream>::adopt(
      webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (!input) {
    // Owned on this failure path alone; on success finishSplice takes it, and owning it here too
    // would free it twice.
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    g_warning("Page archive: the engine refused: %s", error ? error->message : "unknown");
    (*completion)(std::nullopt);
    return;
  }
  const auto memory = runtime::GObjectRef<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
  g_output_stream_splice_async(
      memory.get(), input.get(),
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, finishSplice, data);
}

} // namespace

namespace nembra {

void makePageArchive(WebKitWebView* view, std::function<void(std::optional<std::string>)> completion) {
  // Without a view the completion runs before this function returns, not later.
  if (!view) {
    completion(std::nullopt);
    return;
  }
  webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, nullptr, finishSave, new Completion(std::move(completion)));
}

} // namespace nembra
