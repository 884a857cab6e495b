/*
 * Turns a rule text into a compiled filter in steps: hash the text on a worker, look its
 * identifier up among the recent filters, load it from the engine's store, and compile only when
 * that load gives nothing. Requests for one text gather first in `unhashed`, until the hash is
 * known, then in `waiting`, until `finish` answers them together. The callbacks hold a bare
 * `this`, so the store must outlive the work it has started.
 */
#include "nembra/ContentRuleListStore.h"

#include "nembra/FilterCompiler.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"

#include <filesystem>

namespace nembra {

namespace {
// A fifth filter pushes out the one unused longest, since both a hit and a new filter go to the
// front of `recent`.
constexpr std::size_t keptInMemory = 4;
} // namespace

ContentRuleListStore& ContentRuleListStore::shared() {
  static ContentRuleListStore instance;
  return instance;
}

ContentRuleListStore::ContentRuleListStore() : folder(runtime::AppFolders::caches() / "ContentRuleLists") {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  store =
      runtime::GObjectRef<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(folder.c_str()));
}

std::string ContentRuleListStore::identifierFor(const std::string& ruleText) {
  const runtime::GLibText digest(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(ruleText.data()), ruleText.size()));
  return std::string("rules-") + digest.str();
}

void ContentRuleListStore::filterFor(RuleText ruleText, ReadyHandler ready) {
  // Every page of a window gets the same text in turn: the same list, or a
  // comparison, is far cheaper than hashing megabytes of rules again.
  auto same = [&](const SharedText& known) { return known == ruleText || *known == *ruleText; };
  // The shortcut needs an empty queue, or a repeated text would overtake earlier ones: with A
  // hashed last and B still being hashed, a new request for A queues behind B.
  if (unhashed.empty() && lastText && same(lastText)) {
    lookUp(lastIdentifier, lastText, std::move(ready));
    return;
  }
  // Only the newest entry may be joined, which keeps the order: A, B, A makes three entries. An
  // entry already being hashed can still be joined, because its handlers are taken only in
  // `hashed`.
  if (!unhashed.empty() && same(unhashed.back().text)) {
    unhashed.back().handlers.push_back(std::move(ready));
    return;
  }
  unhashed.push_back({std::move(ruleText), {}});
  unhashed.back().handlers.push_back(std::move(ready));
  if (!hashing) hashNext();
}

void ContentRuleListStore::hashNext() {
  hashing = true;
  runtime::runInBackground([text = unhashed.front().text] { return identifierFor(*text); },
                           [this](std::string identifier) { hashed(std::move(identifier)); });
}

void ContentRuleListStore::hashed(std::string identifier) {
  hashing = false;
  Unhashed done = std::move(unhashed.front());
  unhashed.pop_front();
  lastText = done.text;
  lastIdentifier = std::move(identifier);
  // A handler may hand over new rules at once, which starts their hash.
  const std::string identifierDone = lastIdentifier;
  for (auto& ready : done.handlers) lookUp(identifierDone, done.text, std::move(ready));
  // A handler that asked for a new text has already restarted the hashing. A second start would
  // hash the same front entry twice and credit the second result to the entry behind it.
  if (!hashing && !unhashed.empty()) hashNext();
}

GBytes* ContentRuleListStore::bytesOf(const SharedText& text) {
  // The bytes read the text where it is, and keep it alive.
  auto* owner = new SharedText(text);
  return g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer data) { delete static_cast<SharedText*>(data); }, owner);
}

void ContentRuleListStore::lookUp(const std::string& identifier, const SharedText& text, ReadyHandler ready) {
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    if (it->first == identifier) {
      recent.splice(recent.begin(), recent, it);
      ready(it->second);
      return;
    }
  }
  // An entry in `waiting` marks the identifier as under way. The request that creates it starts
  // the load; later ones only add their handler.
  auto& queue = waiting[identifier];
  queue.push_back(std::move(ready));
  if (queue.size() > 1) return; // a load or compile of this text is already under way

  load(identifier, [this, identifier, text](runtime::GObjectRef<WebKitUserContentFilter> filter) {
    if (filter)
      finish(identifier, std::move(filter));
    else
      compile(identifier, text);
  });
}

// The engine's callback is a plain function pointer, so `done` travels as a heap object that the
// callback frees. Errors are not told apart: a missing list and an unreadable one both give an
// empty reference.
void ContentRuleListStore::load(const std::string& identifier, ReadyHandler done) {
  webkit_user_content_filter_store_load(
      store.get(), identifier.c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ReadyHandler> done(static_cast<ReadyHandler*>(data));
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
        (*done)(runtime::GObjectRef<WebKitUserContentFilter>::adopt(filter));
      },
      new ReadyHandler(std::move(done)));
}

void ContentRuleListStore::compile(const std::string& identifier, const SharedText& text) {
  ++compiles;
  // This reference ends with the function; the helper call takes its own for the worker.
  const auto source = runtime::GObjectRef<GBytes>::adopt(bytesOf(text));
  compileFilterInHelper({folder, identifier, source.get(), compileTimeLimit},
                        [this, identifier](std::expected<void, FilterCompileError> compiled) {
                          if (!compiled) {
                            finish(identifier, {});
                            return;
                          }
                          // The helper is another process and leaves its result in `folder`, so
                          // the filter itself comes from a second load. If that fails too, the
                          // callers get an empty reference and no further compile is tried.
                          load(identifier, [this, identifier](runtime::GObjectRef<WebKitUserContentFilter> filter) {
                            const bool loaded = static_cast<bool>(filter);
                            finish(identifier, std::move(filter));
                            // Comes after `finish`, so the new list is already in `recent` and the
                            // cleanup spares it.
                            if (loaded) removeStaleCompiledLists();
                          });
                        });
}

void ContentRuleListStore::finish(const std::string& identifier, runtime::GObjectRef<WebKitUserContentFilter> filter) {
  // A failure is not remembered: the next request for the same text that reaches `lookUp` loads
  // and compiles again.
  if (filter) {
    recent.emplace_front(identifier, filter);
    if (recent.size() > keptInMemory) recent.pop_back();
  }
  // The entry is erased before any handler runs, so a handler asking for this identifier again
  // does not join a queue that is already being answered.
  auto handlers = std::move(waiting[identifier]);
  waiting.erase(identifier);
  for (auto& ready : handlers) ready(filter);
}

// Compiled lists of rule texts that no longer apply would pile up run after
// run; keep only the ones still loaded or still being prepared.
void ContentRuleListStore::removeStaleCompiledLists() {
  webkit_user_content_filter_store_fetch_identifiers(
      store.get(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<ContentRuleListStore*>(data);
        auto* filterStore = WEBKIT_USER_CONTENT_FILTER_STORE(source);
        const runtime::GLibStrings identifiers(
            webkit_user_content_filter_store_fetch_identifiers_finish(filterStore, result));
        for (gchar** id = identifiers.get(); id && *id; ++id) {
          const std::string name = *id;
          // Judged when the identifiers arrive, not when they were asked for. If A to D are
          // loaded, A unused longest, and E is compiled, A has left `recent` and its file is
          // removed unless A is being waited for.
          bool inUse = self->waiting.contains(name);
          for (const auto& entry : self->recent) inUse = inUse || entry.first == name;
          if (!inUse)
            webkit_user_content_filter_store_remove(
                filterStore, name.c_str(), nullptr,
                [](GObject* store, GAsyncResult* result, gpointer) {
                  // A list already gone is as good as removed.
                  webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result,
                                                                 nullptr);
                },
                nullptr);
        }
      },
      this);
}

} // namespace nembra
