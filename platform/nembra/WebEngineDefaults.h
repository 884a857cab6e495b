#pragma once
// Settings of the engine for every page of the process.
#include <webkit/webkit.h>

#include <cstdint>
#include <optional>

namespace nembra {

// What one web process may take of the machine's memory before the engine
// ends it: a share of the physical memory within a floor and a ceiling, so a
// runaway page is stopped long before the machine runs short.
struct PageMemoryLimit {
  static constexpr unsigned shareDivisor = 4;
  static constexpr unsigned floorMegabytes = 1024;
  static constexpr unsigned ceilingMegabytes = 4096;
  // The process is ended once it uses the whole limit; it checks this often.
  static constexpr double killShare = 1.0;
  static constexpr double pollSeconds = 2.0;
  static unsigned megabytesFor(std::uint64_t physicalBytes);
};
unsigned pageMemoryLimitMegabytes();
// The engine context every page is made in, with the memory limit in force.
WebKitWebContext* pageWebContext();
// Pages made from now on get this limit (none: the machine's share); pages
// made before keep theirs. Tests give pages a low limit this way.
void setPageMemoryLimitForNewPages(std::optional<unsigned> megabytes);

// Once, before the first page; later calls do nothing.
void prepareWebContentProcessDefaults();
// Whether pages made from now on are composited with GL (the default), or
// drawn and composited by the processor: where GL is software only, the
// engine's GL compositor costs each web process its start and memory.
void setPagesCompositedWithGL(bool withGL);
bool pagesCompositedWithGL();
// Before the engine's first use, where GL is software only: pages reach the
// window in shared memory instead of GPU buffers, whose set-up opens several
// EGL displays on the software driver at every start. A choice already made
// in the environment stands.
void sharePagesInMemory();

// What a page sends when it is given no user agent: a phone browser's
// identity, ending in the browser's own feature code.
#define TALVO_DEFAULT_USER_AGENT_FEATURE_CODE "TalvoBrowser/1"
inline constexpr const char* defaultUserAgentFeatureCode = TALVO_DEFAULT_USER_AGENT_FEATURE_CODE;
inline constexpr const char* defaultUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Mobile/15E148 Safari/604.1 " TALVO_DEFAULT_USER_AGENT_FEATURE_CODE;
#undef TALVO_DEFAULT_USER_AGENT_FEATURE_CODE

} // namespace nembra
