// talvo-filter-compiler STORE-FOLDER IDENTIFIER
// Reads a content-rule list (the engine's JSON) from standard input and
// compiles it into the engine's filter store in STORE-FOLDER under
// IDENTIFIER, where the browser then loads it. The compile takes the engine
// a second or more for a large list: in a process of its own it never holds
// up the browser's window. Exit status 0 once stored; 1 when the list does not
// compile (the engine's message on standard error); 2 for wrong arguments or
// input that cannot be read.
#include <webkit/webkit.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The browser starts this program without closing its own descriptors first
// (closing them there would cost the browser's window a fork): whatever it
// had open without close-on-exec is closed here, before anything else runs.
void closeInheritedDescriptors() {
  constexpr unsigned firstInherited = STDERR_FILENO + 1;
  if (::close_range(firstInherited, ~0U, 0) == 0) return;
  // A kernel without close_range: the open ones are listed in /proc.
  if (DIR* open = ::opendir("/proc/self/fd")) {
    const int listing = ::dirfd(open);
    while (const dirent* entry = ::readdir(open)) {
      const int descriptor = std::atoi(entry->d_name);
      if (descriptor >= static_cast<int>(firstInherited) && descriptor != listing) ::close(descriptor);
    }
    ::closedir(open);
    return;
  }
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (long descriptor = firstInherited; descriptor < limit; ++descriptor) ::close(static_cast<int>(descriptor));
}

struct Run {
  GMainLoop* loop;
  int status = refused;
};

} // namespace

int main(int argc, char** argv) {
  closeInheritedDescriptors();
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
