/*
 * Reads, writes and deletes keyring items through libsecret's asynchronous calls. Each operation
 * builds the attribute table, starts a TimedCall and passes it to libsecret as user data; the
 * ready callback takes it back, reads the outcome and runs the completion. A time limit does not
 * complete the call itself: it cancels the operation, and the answer still arrives through that
 * one ready callback. GLib errors are translated to SecretError on the way out.
 */
#include "runtime/SecretStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace runtime {

// A GHashTable is not a GObject, so GObjectRef needs the table's own reference functions to hold
// one.
template <>
struct GObjectRefTraits<GHashTable> {
  static GHashTable* ref(GHashTable* table) { return g_hash_table_ref(table); }
  static void unref(GHashTable* table) { g_hash_table_unref(table); }
};

std::string_view toRaw(SecretError error) {
  switch (error) {
  case SecretError::serviceUnavailable: return "serviceUnavailable";
  case SecretError::locked: return "locked";
  case SecretError::cancelled: return "cancelled";
  case SecretError::timedOut: return "timedOut";
  case SecretError::failed: return "failed";
  }
  return "failed";
}

namespace secrets {
namespace {

// Items are found by these two attributes (and the schema's name, which
// libsecret adds), so items of other programs never match.
const SecretSchema* itemSchema() {
  // Static, so the pointer handed to libsecret stays valid while an operation is pending. The
  // entry with the null name ends the attribute list.
  static const SecretSchema schema = {
      .name = "org.talvobrowser.Secret",
      .flags = SECRET_SCHEMA_NONE,
      .attributes =
          {
              {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
              {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
              {nullptr, SecretSchemaAttributeType(0)},
          },
      .reserved = 0,
      .reserved1 = nullptr,
      .reserved2 = nullptr,
      .reserved3 = nullptr,
      .reserved4 = nullptr,
      .reserved5 = nullptr,
      .reserved6 = nullptr,
      .reserved7 = nullptr,
  };
  return &schema;
}

GObjectRef<GHashTable> attributesOf(const SecretItemKey& key) {
  // The table frees its keys and values with g_free, hence the g_strdup copies below, even for the
  // literals.
  auto attributes = GObjectRef<GHashTable>::adopt(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(key.service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(key.account.c_str()));
  return attributes;
}

// Needs a non-null error. Cancellation is tested first because it belongs to the G_IO_ERROR
// domain, which further down maps to serviceUnavailable as a whole.
SecretError mapError(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return SecretError::cancelled;
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return SecretError::locked;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
    // These codes mean that nobody owns the bus name, the service could not be started or the
    // connection is gone. Other bus errors, such as access denied, count as failed.
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED: return SecretError::serviceUnavailable;
    default: return SecretError::failed;
    }
  }
  // No session bus to ask at all.
  if (error->domain == G_IO_ERROR) return SecretError::serviceUnavailable;
  return SecretError::failed;
}

// A call under a time limit: the timer cancels it, and the cancellation then
// reports timedOut. A locked keyring answers only after a prompt, and
// without a prompter that never comes.
template <class Result>
struct TimedCall {
  std::function<void(Result)> completion;
  std::chrono::milliseconds timeLimit{0};
  const char* what = "";
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  bool timedOut = false;
  SourceHandle timer;

  static TimedCall* start(std::function<void(Result)> completion, std::chrono::milliseconds timeLimit,
                          const char* what) {
    auto* call = new TimedCall;
    call->completion = std::move(completion);
    call->timeLimit = timeLimit;
    call->what = what;
    // The timer holds a bare pointer to the call. That works because take cancels the timer before
    // the record can be deleted.
    call->timer = runAfter(timeLimit, [call] {
      call->timedOut = true;
      g_cancellable_cancel(call->cancellable.get());
    });
    return call;
  }
  // Takes ownership back from the C callback, so the record is freed on each return path there. It
  // must run once per call.
  static std::unique_ptr<TimedCall> take(gpointer data) {
    std::unique_ptr<TimedCall> call(static_cast<TimedCall*>(data));
    // Stopped before the completion runs: one that spins the main loop could otherwise let the
    // timer fire in the middle of it.
    call->timer.cancel();
    return call;
  }

  void fail(const GLibError& error) {
    // An operation may report failure without setting an error, and mapError would dereference
    // null.
    SecretError mapped = error ? mapError(error.get()) : SecretError::failed;
    // The cancellation by the timer arrives as an ordinary cancelled error; the flag tells the two
    // apart. Only failures look at it, so an answer that beat the cancellation is still delivered
    // as a success.
    if (timedOut) {
      g_warning("the Secret Service did not %s within %lld ms: a locked keyring without a prompter?", what,
                static_cast<long long>(timeLimit.count()));
      mapped = SecretError::timedOut;
    }
    finish(std::unexpected(mapped));
  }
  void finish(Result result) {
    callFromC("secret completion", [&] { completion(std::move(result)); });
  }
};

} // namespace

void lookup(const SecretItemKey& key, std::function<void(LookupResult)> completion,
            std::chrono::milliseconds timeLimit) {
  using Call = TimedCall<LookupResult>;
  const auto attributes = attributesOf(key);
  // The lambda below becomes a plain C function pointer and cannot capture, so everything it needs
  // travels in this record.
  auto* call = Call::start(std::move(completion), timeLimit, "answer a lookup");
  secret_service_lookup(
      nullptr, itemSchema(), attributes.get(), call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto call = Call::take(data);
        GLibError error;
        SecretValue* value = secret_service_lookup_finish(nullptr, result, error.out());
        if (error) return call->fail(error);
        // Null without an error means there is no such item, which differs from an item holding
        // zero bytes: that one yields an engaged, empty string.
        if (!value) return call->finish(std::optional<std::string>());
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // Copied by length, so zero bytes inside the secret survive, and copied before the unref
        // releases the buffer.
        std::string secret(bytes ? bytes : "", bytes ? length : 0);
        secret_value_unref(value);
        call->finish(std::optional<std::string>(std::move(secret)));
      },
      call);
}

void store(const SecretItemKey& key, std::string_view label, std::string_view bytes,
           std::function<void(WriteResult)> completion, std::chrono::milliseconds timeLimit) {
  using Call = TimedCall<WriteResult>;
  const auto attributes = attributesOf(key);
  // The explicit length is needed because a string_view carries no terminator; the label is copied
  // into a std::string for the same reason.
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
  const std::string labelText(label);
  auto* call = Call::start(std::move(completion), timeLimit, "store an item");
  secret_service_store(
      nullptr, itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, labelText.c_str(), value,
      call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto call = Call::take(data);
        GLibError error;
        if (!secret_service_store_finish(nullptr, result, error.out())) return call->fail(error);
        call->finish({});
      },
      call);
  // Drops this function's own reference as soon as the operation has started; the callback does
  // not use the value.
  secret_value_unref(value);
}

void remove(const SecretItemKey& key, std::function<void(WriteResult)> completion,
            std::chrono::milliseconds timeLimit) {
  using Call = TimedCall<WriteResult>;
  const auto attributes = attributesOf(key);
  auto* call = Call::start(std::move(completion), timeLimit, "remove an item");
  secret_service_clear(
      nullptr, itemSchema(), attributes.get(), call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto call = Call::take(data);
        GLibError error;
        // False without an error: there was nothing to delete.
        secret_service_clear_finish(nullptr, result, error.out());
        // Only the error decides, so removing an absent item reports success.
        if (error) return call->fail(error);
        call->finish({});
      },
      call);
}

} // namespace secrets
} // namespace runtime
