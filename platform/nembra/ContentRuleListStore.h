#pragma once
// Compiled content-rule lists, shared by every page of the process. Each
// distinct rule text is compiled once (keyed by its SHA-256) into an engine
// filter store under the caches folder; later runs load the compiled list
// instead of compiling again. Main thread only.
#include "Sorvane/GObjectRef.h"

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace sorvane {
// A compiled filter is a boxed type, not a GObject.
template <>
struct GObjectRefTraits<WebKitUserContentFilter> {
  static WebKitUserContentFilter* ref(WebKitUserContentFilter* filter) { return webkit_user_content_filter_ref(filter); }
  static void unref(WebKitUserContentFilter* filter) { webkit_user_content_filter_unref(filter); }
};
} // namespace sorvane

namespace nembra {

class ContentRuleListStore {
public:
  // Called once; an empty reference when the rules do not compile.
  using ReadyHandler = std::function<void(sorvane::GObjectRef<WebKitUserContentFilter>)>;

  static ContentRuleListStore& shared();

  // Hands the compiled filter of ruleText to ready: at once when it is known,
  // otherwise after the one load or compile that every caller of the same text shares.
  void filterFor(const std::string& ruleText, ReadyHandler ready);

  static std::string identifierFor(const std::string& ruleText);
  // identifierFor, remembering the last text asked about.
  const std::string& identifierOf(const std::string& ruleText);

  // How many times the engine compiled a rule text in this process.
  std::size_t compileCount() const { return compiles; }
  // Forgets the in-memory filters (the compiled files stay), so the next
  // request loads from disk; for tests and measurements.
  void forgetLoadedFilters() { recent.clear(); }

private:
  ContentRuleListStore();
  void finish(const std::string& identifier, sorvane::GObjectRef<WebKitUserContentFilter> filter);
  void compile(const std::string& identifier, GBytes* source);
  void removeStaleCompiledLists();

  sorvane::GObjectRef<WebKitUserContentFilterStore> store;
  // A few recent filters stay loaded; pages keep their own reference.
  std::list<std::pair<std::string, sorvane::GObjectRef<WebKitUserContentFilter>>> recent;
  std::map<std::string, std::vector<ReadyHandler>> waiting;
  std::size_t compiles = 0;
  std::string lastText;
  std::string lastIdentifier;
};

} // namespace nembra
