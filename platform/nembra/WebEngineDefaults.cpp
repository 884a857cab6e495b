#include "nembra/WebEngineDefaults.h"

#include <webkit/webkit.h>

namespace nembra {

namespace {
bool compositedWithGL = true;
} // namespace

void prepareWebContentProcessDefaults() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
}

void setPagesCompositedWithGL(bool withGL) { compositedWithGL = withGL; }
bool pagesCompositedWithGL() { return compositedWithGL; }

void sharePagesInMemory() { g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE); }

} // namespace nembra
