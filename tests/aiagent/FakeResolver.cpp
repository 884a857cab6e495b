/*
 * Replaces GLib's default resolver with one that answers from the test's own tables. The
 * constructor publishes the tables through a static pointer and installs the fake; lookups read
 * them through that pointer, and the destructor puts the previous resolver back and clears it.
 * Instances must not overlap, since a second one would overwrite the pointer.
 */
#include "aiagent/FakeResolver.h"

namespace aiagenttest {

namespace {

FakeResolverAnswers*& fakeResolverAnswers() {
  static FakeResolverAnswers* answers = nullptr;
  return answers;
}

struct FakeGResolver {
  GResolver parent;
};
struct FakeGResolverClass {
  GResolverClass parent;
};

G_DEFINE_TYPE(FakeGResolver, fake_g_resolver, G_TYPE_RESOLVER)

void fakeLookupAsync(GResolver* resolver, const gchar* hostname, GCancellable* cancellable,
                            GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(resolver, cancellable, callback, data);
  auto* answers = fakeResolverAnswers();
  if (answers) ++answers->lookups;
  GList* list = nullptr;
  if (answers) {
    std::vector<std::string> texts;
    if (auto turn = answers->turns.find(hostname); turn != answers->turns.end() && !turn->second.empty()) {
      // Turns are used one per lookup and the last one stays: with turns A and B the answers are
      // A, B, B. The copy comes before pop_front, which destroys the front entry.
      texts = turn->second.front();
      if (turn->second.size() > 1) turn->second.pop_front();
    } else if (auto found = answers->addresses.find(hostname); found != answers->addresses.end()) {
      texts = found->second;
    }
    for (const auto& text : texts) list = g_list_append(list, g_inet_address_new_from_string(text.c_str()));
  }
  // An empty GList is null, so a host listed without addresses fails like an unknown one.
  if (list) {
    g_task_return_pointer(task, list, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  } else {
    g_task_return_new_error(task, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "not found");
  }
  g_object_unref(task);
}

GList* fakeLookupFinish(GResolver*, GAsyncResult* result, GError** error) {
  return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}

void fake_g_resolver_class_init(FakeGResolverClass* klass) {
  auto* resolver = G_RESOLVER_CLASS(klass);
  resolver->lookup_by_name_async = fakeLookupAsync;
  resolver->lookup_by_name_finish = fakeLookupFinish;
}

void fake_g_resolver_init(FakeGResolver*) {}

} // namespace

FakeResolver::FakeResolver(std::map<std::string, std::vector<std::string>> addresses) {
  answers.addresses = std::move(addresses);
  fakeResolverAnswers() = &answers;
  // This returns a strong reference, which the destructor gives back.
  previous = g_resolver_get_default();
  auto* fake = G_RESOLVER(g_object_new(fake_g_resolver_get_type(), nullptr));
  g_resolver_set_default(fake);
  g_object_unref(fake);
}

FakeResolver::~FakeResolver() {
  g_resolver_set_default(previous);
  g_object_unref(previous);
  fakeResolverAnswers() = nullptr;
}

} // namespace aiagenttest
