#pragma once
// Compiled content-rule lists, shared by every page of the process. Each
// distinct rule text is compiled once (keyed by its SHA-256) into an engine
// filter store under the caches folder; later runs load the compiled list
// instead of compiling again. A new text is hashed on a worker thread and
// compiled by the content-filter compiler program (FilterCompiler.h), so
// megabytes of rules never hold up the main loop; texts are taken up in the
// order they were handed over. Main thread only.
#include "runtime/GLibOwnership.h"

#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace runtime {
// A compiled filter is a boxed type, not a GObject.
template <>
struct GObjectRefTraits<WebKitUserContentFilter> {
  static WebKitUserContentFilter* ref(WebKitUserContentFilter* filter) {
    return webkit_user_content_filter_ref(filter);
  }
  static void unref(WebKitUserContentFilter* filter) { webkit_user_content_filter_unref(filter); }
};
} // namespace runtime

namespace nembra {

class ContentRuleListStore {
public:
  // Called once; an empty reference when the rules do not compile.
  using ReadyHandler = std::function<void(runtime::GObjectRef<WebKitUserContentFilter>)>;
  // A rule list shared by everyone who hands it on, never copied on the way.
  using RuleText = std::shared_ptr<const std::string>;

  // How long one compile may take before it is given up as failed.
  static constexpr std::chrono::seconds defaultCompileTimeLimit{60};

  static ContentRuleListStore& shared();

  // Hands the compiled filter of ruleText to ready: at once when it is the
  // last text seen and already compiled, otherwise after its hash and the one
  // load or compile that every caller of the same text shares.
  void filterFor(RuleText ruleText, ReadyHandler ready);

  static std::string identifierFor(const std::string& ruleText);

  // How many times the engine compiled a rule text in this process.
  std::size_t compileCount() const { return compiles; }
  // Forgets the in-memory filters (the compiled files stay), so the next
  // request loads from disk; for tests and measurements.
  void forgetLoadedFilters() { recent.clear(); }
  // Tests try a compiler that hangs without waiting a minute.
  void setCompileTimeLimit(std::chrono::milliseconds limit) { compileTimeLimit = limit; }

private:
  using SharedText = RuleText;
  // A text waiting for its identifier, with everyone who asked for it.
  struct Unhashed {
    SharedText text;
    std::vector<ReadyHandler> handlers;
  };

  ContentRuleListStore();
  void hashNext();
  void hashed(std::string identifier);
  void lookUp(const std::string& identifier, const SharedText& text, ReadyHandler ready);
  void finish(const std::string& identifier, runtime::GObjectRef<WebKitUserContentFilter> filter);
  void compile(const std::string& identifier, const SharedText& text);
  // Loads a stored list; done gets an empty reference when there is none.
  void load(const std::string& identifier, ReadyHandler done);
  static GBytes* bytesOf(const SharedText& text);
  void removeStaleCompiledLists();

  std::filesystem::path folder;
  std::chrono::milliseconds compileTimeLimit = defaultCompileTimeLimit;
  runtime::GObjectRef<WebKitUserContentFilterStore> store;
  // A few recent filters stay loaded; pages keep their own reference.
  std::list<std::pair<std::string, runtime::GObjectRef<WebKitUserContentFilter>>> recent;
  std::map<std::string, std::vector<ReadyHandler>> waiting;
  std::size_t compiles = 0;
  std::deque<Unhashed> unhashed; // in order; the front one is being hashed
  bool hashing = false;
  SharedText lastText; // the last text hashed, and its identifier
  std::string lastIdentifier;
};

} // namespace nembra
