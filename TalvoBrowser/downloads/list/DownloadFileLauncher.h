#pragma once
// Hands a downloaded file to the desktop's default application. Nothing that
// could run is started: an executable, a script or a desktop entry opens its
// containing folder instead.
#include <filesystem>
#include <functional>
#include <string_view>

namespace downloadlaunch {

enum class LaunchTarget { file, containingFolder };

// By GIO content type: one that can be executable, a desktop entry, a shared
// library or a Windows program opens the folder.
LaunchTarget launchTargetFor(std::string_view contentType);

// done(false) when no application took it. The callback runs on the main
// loop; the caller guards it when it may be gone by then.
void openWithDesktop(const std::filesystem::path& file, std::function<void(bool launched)> done);

} // namespace downloadlaunch
