// talvo-filter-compiler STORE-FOLDER IDENTIFIER
// Reads a content-rule list (the engine's JSON) from standard input and
// compiles it into the engine's filter store in STORE-FOLDER under
// IDENTIFIER, where the browser then loads it. The compile takes the engine
// a second or more for a large list: in a process of its own it never holds
// up the browser's window. Exit status 0 once stored; 1 when the list does not
// compile (the engine's message on standard error); 2 for wrong arguments or
// input that cannot be read.
#include <webkit/webkit.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/GLibOwnership.h"

namespace {

constexpr int compiled = 0;
constexpr int refused = 1;
constexpr int unusable = 2;
// A compile is background work: on a busy machine the window's own thread goes first.
constexpr int backgroundNiceness = 10;

// The browser names lists "rules-" and a hex digest: nothing else is taken.
bool isIdentifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (char c : text)
    if (!g_ascii_isalnum(c) && c != '-') return false;
  return true;
}

bool readAll(int descriptor, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return true;
    if (errno != EINTR) return false;
  }
}

struct Run {
  GMainLoop* loop;
  int status = refused;
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !g_path_is_absolute(argv[1]) || !isIdentifier(argv[2])) {
    std::fprintf(stderr, "usage: talvo-filter-compiler STORE-FOLDER IDENTIFIER < rules.json\n");
    return unusable;
  }
  ::setpriority(PRIO_PROCESS, 0, backgroundNiceness);
  auto* text = new std::string;
  if (!readAll(STDIN_FILENO, *text)) {
    std::fprintf(stderr, "talvo-filter-compiler: the rule list could not be read\n");
    return unusable;
  }
  const auto source = runtime::GObjectRef<GBytes>::adopt(g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, text));
  const auto store =
      runtime::GObjectRef<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(argv[1]));
  Run run{g_main_loop_new(nullptr, FALSE)};
  webkit_user_content_filter_store_save(
      store.get(), argv[2], source.get(), nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* run = static_cast<Run*>(data);
        runtime::GLibError error;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, error.out());
        if (filter) {
          webkit_user_content_filter_unref(filter);
          run->status = compiled;
        } else {
          std::fprintf(stderr, "%s\n", error ? error->message : "the rule list does not compile");
        }
        g_main_loop_quit(run->loop);
      },
      &run);
  g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  return run.status;
}
