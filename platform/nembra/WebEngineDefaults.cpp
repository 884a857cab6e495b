/*
 * Keeps the process-wide choices for web pages and builds the context they share. pageWebContext
 * makes that context on first use, with the limit then in force, and returns the same one until
 * setPageMemoryLimitForNewPages drops it.
 */
#include "nembra/WebEngineDefaults.h"

#include "runtime/GLibOwnership.h"

#include <unistd.h>

#include <algorithm>

namespace nembra {

namespace {
bool compositedWithGL = true;
std::optional<unsigned> pageMemoryLimitOverride;
runtime::GObjectRef<WebKitWebContext> contextForPages;

std::uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; 0 then stands for unknown, which megabytesFor
  // turns into the ceiling.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

runtime::GObjectRef<WebKitWebContext> makePageContext(unsigned limitMegabytes) {
  // The context takes these settings only at its construction, so they must be complete before
  // g_object_new.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, limitMegabytes);
  webkit_memory_pressure_settings_set_kill_threshold(memory, PageMemoryLimit::killShare);
  webkit_memory_pressure_settings_set_poll_interval(memory, PageMemoryLimit::pollSeconds);
  auto context = runtime::GObjectRef<WebKitWebContext>::adopt(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr)));
  webkit_memory_pressure_settings_free(memory);
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_set_spell_checking_enabled(context.get(), FALSE);
  return context;
}
} // namespace

unsigned PageMemoryLimit::megabytesFor(std::uint64_t physicalBytes) {
  // 8 GiB gives 8192 / 4 = 2048; 2 GiB gives 512, raised to 1024; 32 GiB gives 8192, cut to 4096.
  const std::uint64_t share = physicalBytes / (1024 * 1024) / shareDivisor;
  if (share == 0) return ceilingMegabytes; // unknown: the ceiling
  return static_cast<unsigned>(std::clamp<std::uint64_t>(share, floorMegabytes, ceilingMegabytes));
}

unsigned pageMemoryLimitMegabytes() {
  // An override is used as it stands, so it may lie below the floor.
  return pageMemoryLimitOverride.value_or(PageMemoryLimit::megabytesFor(physicalMemoryBytes()));
}

void setPageMemoryLimitForNewPages(std::optional<unsigned> megabytes) {
  pageMemoryLimitOverride = megabytes;
  // Otherwise pageWebContext would go on returning the context built with the old limit.
  contextForPages = {};
}

WebKitWebContext* pageWebContext() {
  if (!contextForPages) contextForPages = makePageContext(pageMemoryLimitMegabytes());
  return contextForPages.get();
}

void prepareWebContentProcessDefaults() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // The default context is separate from the one pageWebContext builds, so it needs the same cache
  // and spelling settings.
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
}

void setPagesCompositedWithGL(bool withGL) { compositedWithGL = withGL; }
bool pagesCompositedWithGL() { return compositedWithGL; }

void sharePagesInMemory() { g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE); }

} // namespace nembra
