/*
 * Saves a web view's page as MHTML into a string through two chained asynchronous steps: the
 * engine yields an input stream, which is then spliced into a growing memory stream. The
 * completion travels as a heap object in the user data, and the callback that ends the chain takes
 * ownership, calls it and frees it.
 */
#include "export/PageArchive.h"

#include <memory>

namespace {

using Completion = std::function<void(std::optional<std::string>)>;

void finishSplice(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
  GError* error = nullptr;
  const gssize written = g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
  if (written < 0) {
    g_warning("Page archive: reading failed: %s", error ? error->message : "unknown");
    g_clear_error(&error);
    (*completion)(std::nullopt);
    return;
  }
  auto* memory = G_MEMORY_OUTPUT_STREAM(source);
  const auto* bytes = static_cast<const char*>(g_memory_output_stream_get_data(memory));
  // An empty stream may have no buffer, and a string must not be built from null.
  std::string archive(bytes ? bytes : "", g_memory_output_stream_get_data_size(memory));
  (*completion)(std::move(archive));
}

void finishSave(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GInputStream* input = webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!input) {
    // Ownership is taken on failure alone; on success the pointer goes on to finishSplice.
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    g_warning("Page archive: the engine refused: %s", error ? error->message : "unknown");
    g_clear_error(&error);
    (*completion)(std::nullopt);
    return;
  }
  GOutputStream* memory = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(
      memory, input,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, finishSplice, data);
  g_object_unref(memory);
  g_object_unref(input);
}

} // namespace

void makePageArchive(WebKitWebView* view, std::function<void(std::optional<std::string>)> completion) {
  // Without a view the completion runs before this function returns.
  if (!view) {
    completion(std::nullopt);
    return;
  }
  webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, nullptr, finishSave, new Completion(std::move(completion)));
}
