#pragma once
// Each library logs under its own GLib domain, so G_MESSAGES_DEBUG=Talvo-Window
// traces one area. The domain follows the source folder because a per-target
// G_LOG_DOMAIN definition would make GCC refuse the shared precompiled headers
// (it rejects a header when a macro the header uses is defined differently).
// Included by the precompiled headers ahead of GLib; no file defines it itself.
#include <cstddef>
#include <string_view>

namespace talvolog {

struct Area {
  std::string_view folder;
  const char* domain;
};

// A new library or area adds its row here; anything unlisted logs as "Talvo".
inline constexpr Area areas[] = {
    {"/platform/foundation/", "Talvo-Foundation"},
    {"/platform/runtime/", "Talvo-Runtime"},
    {"/platform/palvik/", "Talvo-Palvik"},
    {"/platform/grivlo/", "Talvo-Grivlo"},
    {"/platform/nembra/", "Talvo-Nembra"},
    {"/platform/ledrum/", "Talvo-Ledrum"},
    {"/browser-model/", "Talvo-Ostrel"},
    {"/Sorvane/", "Talvo-Sorvane"},
    {"/TalvoBrowser/", "Talvo-Browser"},
    {"/TalvoBrowser/app/", "Talvo-App"},
    {"/TalvoBrowser/chrome/", "Talvo-Chrome"},
    {"/TalvoBrowser/contentblocking/", "Talvo-ContentBlocking"},
    {"/TalvoBrowser/controller/", "Talvo-Controller"},
    {"/TalvoBrowser/downloads/", "Talvo-Downloads"},
    {"/TalvoBrowser/emulator/", "Talvo-Emulator"},
    {"/TalvoBrowser/export/", "Talvo-Export"},
    {"/TalvoBrowser/home/", "Talvo-Home"},
    {"/TalvoBrowser/language/", "Talvo-Language"},
    {"/TalvoBrowser/library/", "Talvo-Library"},
    {"/TalvoBrowser/panels/", "Talvo-Panels"},
    {"/TalvoBrowser/reader/", "Talvo-Reader"},
    {"/TalvoBrowser/resources/", "Talvo-Resources"},
    {"/TalvoBrowser/search/", "Talvo-Search"},
    {"/TalvoBrowser/sitesettings/", "Talvo-SiteSettings"},
    {"/TalvoBrowser/tabs/", "Talvo-Tabs"},
    {"/TalvoBrowser/userscripts/", "Talvo-UserScripts"},
    {"/TalvoBrowser/virtualcontroller/", "Talvo-VirtualController"},
    {"/TalvoBrowser/web/", "Talvo-Web"},
    {"/TalvoBrowser/window/", "Talvo-Window"},
    {"/TalvoBrowser/workspace/", "Talvo-Workspace"},
    {"/tests/", "Talvo-Tests"},
    {"/bench/", "Talvo-Bench"},
};

// The domain of the innermost listed folder in `file`; among folders found at
// the same place, the longest (the area rather than its library).
consteval const char* domainOf(std::string_view file) {
  const char* domain = "Talvo";
  std::size_t bestEnd = 0;
  for (const auto& area : areas) {
    const auto at = file.rfind(area.folder);
    if (at == std::string_view::npos) continue;
    const auto end = at + area.folder.size();
    if (end > bestEnd) {
      bestEnd = end;
      domain = area.domain;
    }
  }
  return domain;
}

} // namespace talvolog

#define G_LOG_DOMAIN (::talvolog::domainOf(__FILE__))
