/*
 * Opens a path through GIO's default handler for its URI, after choosing between the path itself
 * and its parent directory. openWithDesktop looks up the content type, launchTargetFor turns it
 * into that choice, and launched reports the outcome once the asynchronous launch ends. The
 * caller's callback travels between the first and the last as a heap copy behind GIO's user-data
 * pointer.
 */
#include "downloads/list/DownloadFileLauncher.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>

#include "runtime/GLibOwnership.h"

namespace downloadlaunch {

namespace {

using runtime::GObjectRef;

// Types that start a program, besides those GIO says can be executable:
// desktop entries, shared libraries (how position-independent programs are
// often typed) and Windows programs (which an installed compatibility layer
// would run).
constexpr std::array<const char*, 6> runnableTypes{
    "application/x-desktop", "application/x-sharedlib", "application/x-ms-dos-executable",
    "application/x-msdownload", "application/x-msi", "application/vnd.microsoft.portable-executable"};

std::string contentTypeOf(const std::filesystem::path& file) {
  std::string type;
  {
    const auto handle = GObjectRef<GFile>::adopt(g_file_new_for_path(file.c_str()));
    const auto info = GObjectRef<GFileInfo>::adopt(g_file_query_info(
        handle.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info && g_file_info_get_content_type(info.get())) type = g_file_info_get_content_type(info.get());
  }
  // A failed query, as for a file that no longer exists, leaves the type empty. The guess then
  // rests on the name alone, since no file data is passed.
  if (type.empty()) {
    gboolean uncertain = FALSE;
    type = runtime::GLibText(g_content_type_guess(file.filename().c_str(), nullptr, 0, &uncertain)).str();
  }
  return type;
}

void launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the copy allocated in openWithDesktop, so it is freed however this function ends.
  std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
  runtime::GLibError error;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, error.out());
  if (error) g_message("no application opened the download: %s", error->message);
  if (*done) (*done)(ok);
}

} // namespace

LaunchTarget launchTargetFor(std::string_view contentType) {
  const std::string type(contentType);
  // No content type is known: it is treated as something that could run.
  if (type.empty() || g_content_type_can_be_executable(type.c_str())) return LaunchTarget::containingFolder;
  // The is_a test also matches subtypes, so a type derived from a listed one opens the folder too.
  for (const char* runnable : runnableTypes)
    if (g_content_type_is_a(type.c_str(), runnable)) return LaunchTarget::containingFolder;
  return LaunchTarget::file;
}

void openWithDesktop(const std::filesystem::path& file, std::function<void(bool launched)> done) {
  const auto target = launchTargetFor(contentTypeOf(file));
  // For example, /tmp/a/setup.msi typed application/x-msi opens /tmp/a.
  const std::filesystem::path opened = target == LaunchTarget::file ? file : file.parent_path();
  const auto handle = GObjectRef<GFile>::adopt(g_file_new_for_path(opened.c_str()));
  const runtime::GLibText uri(g_file_get_uri(handle.get()));
  g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, launched,
                                          new std::function<void(bool)>(std::move(done)));
}

} // namespace downloadlaunch
