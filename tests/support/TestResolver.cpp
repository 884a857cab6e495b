#include "support/TestResolver.h"

#include <gio/gio.h>

#include <algorithm>
#include <mutex>

namespace {

// Lookups may come from several threads at once.
struct Names {
  std::mutex lock;
  std::vector<std::string> loopback;
  std::vector<std::string> asked;
};

} // namespace

extern "C" {

// GObject needs the parent as the first member. It hands out zeroed memory without running C++
// constructors, so the C++ state sits behind a pointer made in init and deleted in finalize.
typedef struct {
  GResolver parent;
  Names* names;
} TalvoTestResolver;

typedef struct {
  GResolverClass parent;
} TalvoTestResolverClass;

G_DEFINE_TYPE(TalvoTestResolver, talvo_test_resolver, G_TYPE_RESOLVER)

static GList* answer(GResolver* resolver, const char* hostname, GResolverNameLookupFlags flags, GError** error) {
  Names* names = reinterpret_cast<TalvoTestResolver*>(resolver)->names;
  const std::scoped_lock held(names->lock);
  // Recorded before the check, so refused names show up in lookups() too.
  names->asked.emplace_back(hostname);
  const bool known = std::ranges::any_of(
      names->loopback, [&](const std::string& name) { return g_ascii_strcasecmp(name.c_str(), hostname) == 0; });
  // The one address on offer is IPv4, so a lookup for IPv6 alone fails even for a known name.
  if (!known || (flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV6_ONLY)) {
    g_set_error(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "test resolver: no address for %s", hostname);
    return nullptr;
  }
  return g_list_append(nullptr, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
}

static GList* lookupWithFlags(GResolver* resolver, const char* hostname, GResolverNameLookupFlags flags, GCancellable*,
                              GError** error) {
  return answer(resolver, hostname, flags, error);
}

static GList* lookup(GResolver* resolver, const char* hostname, GCancellable* cancellable, GError** error) {
  return lookupWithFlags(resolver, hostname, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, error);
}

// Takes over the task and whichever of addresses or error is set. The list comes with its free
// function, in case the result is never collected.
static void returnAddresses(GTask* task, GList* addresses, GError* error) {
  if (addresses) {
    g_task_return_pointer(task, addresses, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  } else {
    g_task_return_error(task, error);
  }
  g_object_unref(task);
}

static void lookupWithFlagsAsync(GResolver* resolver, const char* hostname, GResolverNameLookupFlags flags,
                                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(resolver, cancellable, callback, data);
  GError* error = nullptr;
  // The answer is worked out at once, without a thread; the task still delivers it through the
  // caller's callback.
  GList* addresses = answer(resolver, hostname, flags, &error);
  returnAddresses(task, addresses, error);
}

static void lookupAsync(GResolver* resolver, const char* hostname, GCancellable* cancellable,
                        GAsyncReadyCallback callback, gpointer data) {
  lookupWithFlagsAsync(resolver, hostname, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, callback, data);
}

// Also finishes service and record lookups. Their tasks carry only an error, so this returns null
// for them.
static GList* lookupFinish(GResolver*, GAsyncResult* result, GError** error) {
  return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}

// Makes a new error for each call, because the function that receives it takes ownership.
static GError* refused() {
  return g_error_new(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "test resolver: lookup refused");
}

static gchar* lookupByAddress(GResolver*, GInetAddress*, GCancellable*, GError** error) {
  g_propagate_error(error, refused());
  return nullptr;
}

// Shared by the address, service and record lookups, which all fail in the same way whatever was
// asked.
static void refuseAsync(GResolver* resolver, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(resolver, cancellable, callback, data);
  g_task_return_error(task, refused());
  g_object_unref(task);
}

static void lookupByAddressAsync(GResolver* resolver, GInetAddress*, GCancellable* cancellable,
                                 GAsyncReadyCallback callback, gpointer data) {
  refuseAsync(resolver, cancellable, callback, data);
}

static gchar* lookupByAddressFinish(GResolver*, GAsyncResult* result, GError** error) {
  return static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), error));
}

static GList* lookupService(GResolver*, const gchar*, GCancellable*, GError** error) {
  g_propagate_error(error, refused());
  return nullptr;
}

static void lookupServiceAsync(GResolver* resolver, const char*, GCancellable* cancellable,
                               GAsyncReadyCallback callback, gpointer data) {
  refuseAsync(resolver, cancellable, callback, data);
}

static GList* lookupRecords(GResolver*, const gchar*, GResolverRecordType, GCancellable*, GError** error) {
  g_propagate_error(error, refused());
  return nullptr;
}

static void lookupRecordsAsync(GResolver* resolver, const char*, GResolverRecordType, GCancellable* cancellable,
                               GAsyncReadyCallback callback, gpointer data) {
  refuseAsync(resolver, cancellable, callback, data);
}

static void talvo_test_resolver_finalize(GObject* object) {
  delete reinterpret_cast<TalvoTestResolver*>(object)->names;
  // The parent's finalize must run last, as it completes the destruction of the object.
  G_OBJECT_CLASS(talvo_test_resolver_parent_class)->finalize(object);
}

static void talvo_test_resolver_class_init(TalvoTestResolverClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = talvo_test_resolver_finalize;
  GResolverClass* resolver = G_RESOLVER_CLASS(klass);
  // The forms with and without flags are both set, so a caller of either gets the same answers.
  resolver->lookup_by_name = lookup;
  resolver->lookup_by_name_async = lookupAsync;
  resolver->lookup_by_name_finish = lookupFinish;
  resolver->lookup_by_name_with_flags = lookupWithFlags;
  resolver->lookup_by_name_with_flags_async = lookupWithFlagsAsync;
  resolver->lookup_by_name_with_flags_finish = lookupFinish;
  resolver->lookup_by_address = lookupByAddress;
  resolver->lookup_by_address_async = lookupByAddressAsync;
  resolver->lookup_by_address_finish = lookupByAddressFinish;
  resolver->lookup_service = lookupService;
  resolver->lookup_service_async = lookupServiceAsync;
  resolver->lookup_service_finish = lookupFinish;
  resolver->lookup_records = lookupRecords;
  resolver->lookup_records_async = lookupRecordsAsync;
  resolver->lookup_records_finish = lookupFinish;
}

static void talvo_test_resolver_init(TalvoTestResolver* self) { self->names = new Names(); }

} // extern "C"

namespace testsupport {

TestResolver::TestResolver(std::vector<std::string> loopbackNames) {
  resolver = G_RESOLVER(g_object_new(talvo_test_resolver_get_type(), nullptr));
  // Filled in before the resolver becomes the default, so no lookup can see an empty list and the
  // lock is not needed yet.
  reinterpret_cast<TalvoTestResolver*>(resolver)->names->loopback = std::move(loopbackNames);
  // This returns a reference of our own, which keeps the former resolver alive until the
  // destructor restores it.
  previous = g_resolver_get_default();
  g_resolver_set_default(resolver);
}

TestResolver::~TestResolver() {
  // Resolvers that overlap must go in the reverse order of their making, or an older one's default
  // would replace a newer one's.
  g_resolver_set_default(previous);
  g_object_unref(previous);
  g_object_unref(resolver);
}

std::vector<std::string> TestResolver::lookups() const {
  Names* names = reinterpret_cast<TalvoTestResolver*>(resolver)->names;
  const std::scoped_lock held(names->lock);
  // The copy is made under the lock, so the caller can read it while lookups go on. Names stand in
  // the order asked, repeats included.
  return names->asked;
}

} // namespace testsupport
