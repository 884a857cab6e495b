#include "downloads/list/DownloadFileLauncher.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>

namespace downloadlaunch {

namespace {

// Types that start a program, besides those GIO says can be executable:
// desktop entries, shared libraries (how position-independent programs are
// often typed) and Windows programs (which an installed compatibility layer
// would run).
constexpr std::array<const char*, 6> runnableTypes{
    "application/x-desktop", "application/x-sharedlib", "application/x-ms-dos-executable",
    "application/x-msdownload", "application/x-msi", "application/vnd.microsoft.portable-executable"};

std::string contentTypeOf(const std::filesystem::path& file) {
  GFile* handle = g_file_new_for_path(file.c_str());
  GFileInfo* info = g_file_query_info(handle, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr,
                                      nullptr);
  std::string type;
  if (info && g_file_info_get_content_type(info)) type = g_file_info_get_content_type(info);
  if (info) g_object_unref(info);
  g_object_unref(handle);
  if (type.empty()) {
    gboolean uncertain = FALSE;
    gchar* guessed = g_content_type_guess(file.filename().c_str(), nullptr, 0, &uncertain);
    type = guessed ? guessed : "";
    g_free(guessed);
  }
  return type;
}

void launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
  if (error) {
    g_message("no application opened the download: %s", error->message);
    g_error_free(error);
  }
  if (*done) (*done)(ok);
}

} // namespace

LaunchTarget launchTargetFor(std::string_view contentType) {
  const std::string type(contentType);
  // No content type is known: it is treated as something that could run.
  if (type.empty() || g_content_type_can_be_executable(type.c_str())) return LaunchTarget::containingFolder;
  for (const char* runnable : runnableTypes)
    if (g_content_type_is_a(type.c_str(), runnable)) return LaunchTarget::containingFolder;
  return LaunchTarget::file;
}

void openWithDesktop(const std::filesystem::path& file, std::function<void(bool launched)> done) {
  const auto target = launchTargetFor(contentTypeOf(file));
  const std::filesystem::path opened = target == LaunchTarget::file ? file : file.parent_path();
  GFile* handle = g_file_new_for_path(opened.c_str());
  gchar* uri = g_file_get_uri(handle);
  g_object_unref(handle);
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, launched,
                                          new std::function<void(bool)>(std::move(done)));
  g_free(uri);
}

} // namespace downloadlaunch
