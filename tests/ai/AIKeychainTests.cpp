// Provider keys in a real Secret Service. Run by tests/support/with-test-keyring.sh
// (a private, unlocked keyring) and, for the NoSecretService cases, on a bus
// that can start no services at all.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "ai/TalvoAIStore.h"
#include "language/AppLanguage.h"
#include "runtime/SecretStore.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using foundation::UUID;

namespace {

// An unset variable matches no kind, so the tests of both fixtures are skipped then.
bool environmentIs(const char* kind) {
  const char* value = std::getenv("TALVO_TEST_SECRET_SERVICE");
  return value && std::string_view(value) == kind;
}

// Turns a callback call into a plain return value: start gets a callback that fills result, and
// the main loop is spun until it has. The callback refers to a local of this function, so it must
// not run after the return. Result has to be named by the caller; Start is deduced.
template <class Result, class Start>
Result await(Start start) {
  std::optional<Result> result;
  start([&](Result r) { result = std::move(r); });
  EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
  return std::move(*result);
}

using Outcome = std::expected<void, TalvoAICredentialError>;

// "none", "key:<text>" or "error:<status>".
std::string readKey(const UUID& id) {
  // The credential store here is a temporary that is gone once the lambda returns, so its answer
  // must not depend on the object still being there. The same holds in saveKey and deleteKey.
  const auto key =
      await<TalvoAICredentialStore::KeyResult>([&](auto done) { TalvoAICredentialStore().apiKey(id, done); });
  if (!key) return "error:" + std::to_string(key.error().status);
  return *key ? "key:" + **key : "none";
}
TalvoAICredentialStore::WriteResult saveKey(std::string key, const UUID& id) {
  return await<TalvoAICredentialStore::WriteResult>(
      [&](auto done) { TalvoAICredentialStore().saveAPIKey(key, id, done); });
}
TalvoAICredentialStore::WriteResult deleteKey(const UUID& id) {
  return await<TalvoAICredentialStore::WriteResult>(
      [&](auto done) { TalvoAICredentialStore().deleteAPIKey(id, done); });
}

// How many items the keyring holds for the provider, counted past our own code.
std::size_t itemCount(const UUID& id) {
  // Made without free functions, the table owns neither keys nor values, so account has to live
  // until the search is over.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  const std::string account = id.uuidString();
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(TalvoAICredentialStore::service.data()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for all matches; without it at most one would come back and a duplicate
  // would go unseen. On failure the list is null, which counts as 0 and may be freed like any
  // other.
  GList* items = secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  EXPECT_FALSE(error) << (error ? error->message : "");
  g_clear_error(&error);
  const std::size_t count = g_list_length(items);
  g_list_free_full(items, g_object_unref);
  return count;
}

// A skip raised in SetUp keeps the test body from running, so these tests touch no keyring unless
// the variable says "keyring".
class KeyringCredentialTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!environmentIs("keyring")) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  }
};

class NoSecretServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!environmentIs("none")) GTEST_SKIP() << "needs a bus without services";
  }
};

} // namespace

TEST_F(KeyringCredentialTest, KeysAreTrimmedReplacedInPlaceAndDeleted) {
  const UUID id = UUID::random();
  EXPECT_EQ(readKey(id), "none");
  ASSERT_TRUE(saveKey("  \t abc \n", id));
  EXPECT_EQ(readKey(id), "key:abc");
  ASSERT_TRUE(saveKey("sk-second key", id));
  EXPECT_EQ(readKey(id), "key:sk-second key");
  EXPECT_EQ(itemCount(id), 1u) << "one item per provider";

  const UUID other = UUID::random();
  EXPECT_EQ(readKey(other), "none") << "a copy with a new id has no key";

  // A key that is nothing but blanks is empty after trimming and acts as a delete, so the item
  // itself goes and not just its text.
  ASSERT_TRUE(saveKey(" \n ", id));
  EXPECT_EQ(readKey(id), "none");
  EXPECT_EQ(itemCount(id), 0u);
  EXPECT_TRUE(saveKey("", other)) << "nothing to delete is no error";
  // The blank save already removed the item, so both calls delete something that is not there and
  // still succeed.
  EXPECT_TRUE(deleteKey(id));
  EXPECT_TRUE(deleteKey(id));
}

TEST_F(KeyringCredentialTest, ItemsThatAreNotTextReadAsNoKey) {
  const UUID id = UUID::random();
  bool stored = false;
  // Goes past the credential store to put in bytes that are not valid UTF-8. The length 6 is the
  // two bytes, a space and the three letters.
  runtime::secrets::store(TalvoAICredentialStore::itemKey(id), "test", std::string("\xff\xfe key", 6),
                          [&](runtime::secrets::WriteResult result) {
                            EXPECT_TRUE(result);
                            stored = true;
                          });
  TALVO_WAIT_UNTIL(stored);
  EXPECT_EQ(readKey(id), "none");
  // Starts as true, so the check below can pass only after a real answer of false.
  bool has = true;
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "d.json");
  TalvoAIStore store(defaults);
  bool answered = false;
  store.hasAPIKey(id, [&](bool value) {
    has = value;
    answered = true;
  });
  TALVO_WAIT_UNTIL(answered);
  EXPECT_FALSE(has);
}

TEST_F(KeyringCredentialTest, TheStoreKeepsKeysBesideItsProviders) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "d.json");
  TalvoAIStore store(defaults);
  TalvoAIProvider a{UUID::random(), TalvoAIProviderType::claude, "A", "https://a.example", {"m"}, "m"};
  TalvoAIProvider b{UUID::random(), TalvoAIProviderType::gemini, "B", "https://b.example", {"m"}, "m"};
  // key has three meanings for the store: no value or an empty text leaves the stored key alone,
  // blanks only remove it, and other text is trimmed and stored.
  const auto saveProvider = [&](const TalvoAIProvider& p, std::optional<std::string> key) {
    return await<Outcome>([&](auto done) { store.saveProvider(p, key, done); });
  };
  const auto hasKey = [&](const UUID& id) { return await<bool>([&](auto done) { store.hasAPIKey(id, done); }); };

  ASSERT_TRUE(saveProvider(a, " sk-a "));
  ASSERT_TRUE(saveProvider(b, "sk-b"));
  EXPECT_EQ(readKey(a.id), "key:sk-a");
  EXPECT_TRUE(hasKey(b.id));
  // An empty key field keeps the stored key; one of blanks removes it.
  ASSERT_TRUE(saveProvider(a, ""));
  EXPECT_TRUE(hasKey(a.id));
  ASSERT_TRUE(saveProvider(a, "   "));
  EXPECT_FALSE(hasKey(a.id));
  EXPECT_EQ(store.selectedProviderID(), a.id);

  // Deleting the selected provider selects the first one left; deleting the last removes the selection.
  ASSERT_TRUE(await<Outcome>([&](auto done) { store.deleteProvider(a.id, done); }));
  EXPECT_EQ(store.selectedProviderID(), b.id);
  EXPECT_EQ(defaults.stringValue(TalvoAIStore::selectedProviderKey), b.id.uuidString());
  ASSERT_TRUE(await<Outcome>([&](auto done) { store.deleteProvider(b.id, done); }));
  // Deleting a provider takes its key out of the keyring too, so no orphan item is left.
  EXPECT_FALSE(hasKey(b.id));
  EXPECT_TRUE(store.providers().empty());
  EXPECT_FALSE(defaults.contains(TalvoAIStore::selectedProviderKey));

  std::ifstream file(defaults.path());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.contains("sk-")) << "keys never reach the defaults";
}

TEST_F(NoSecretServiceTest, EveryCallFailsAndNothingIsWritten) {
  const UUID id = UUID::random();
  const auto unavailable = TalvoAICredentialError::keychain(TalvoAICredentialError::serviceUnavailable);
  EXPECT_EQ(readKey(id), "error:" + std::to_string(TalvoAICredentialError::serviceUnavailable));
  EXPECT_EQ(saveKey("sk-secret-value", id), std::unexpected(unavailable));
  // Blanks mean a delete, and that needs the service as well, so it fails instead of passing as
  // nothing to do.
  EXPECT_EQ(saveKey("  ", id), std::unexpected(unavailable));
  EXPECT_EQ(deleteKey(id), std::unexpected(unavailable));
  EXPECT_FALSE(unavailable.localizedDescription().empty());

  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "d.json");
  TalvoAIStore store(defaults);
  TalvoAIProvider p{id, TalvoAIProviderType::openAI, "P", "https://p.example", {"m"}, "m"};
  auto saved = await<Outcome>([&](auto done) { store.saveProvider(p, "sk-secret-value", done); });
  // A key that cannot be stored fails the whole save: neither the provider nor a selection is left
  // behind.
  EXPECT_EQ(saved, std::unexpected(unavailable));
  EXPECT_TRUE(store.providers().empty());
  EXPECT_FALSE(store.selectedProviderID());
  EXPECT_FALSE(await<bool>([&](auto done) { store.hasAPIKey(id, done); }));

  // Saved without a key, then a failed delete leaves it in place.
  ASSERT_TRUE(await<Outcome>([&](auto done) { store.saveProvider(p, std::nullopt, done); }));
  EXPECT_FALSE(await<Outcome>([&](auto done) { store.deleteProvider(id, done); }));
  EXPECT_EQ(store.providers().size(), 1u);

  // No file of ours, nor a keyring file that a fallback could have written, holds the key.
  std::vector<std::string> roots{folder.path().string(), std::string(g_get_user_data_dir()) + "/keyrings"};
  if (const char* home = std::getenv("TALVO_HOME")) roots.emplace_back(home);
  for (const auto& root : roots) {
    std::error_code ec;
    // The calls with ec report errors instead of throwing: a root that does not exist gives an end
    // iterator and an empty walk. increment sets ec anew, so a failed check on one file does not
    // end the walk.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // file_size returns the largest value when it fails, so such a file is passed over like one
      // above 64 MiB (67,108,864 bytes).
      if (!it->is_regular_file(ec) || it->file_size(ec) > 64 * 1024 * 1024) continue;
      std::ifstream file(it->path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      EXPECT_FALSE(bytes.contains("sk-secret-value")) << it->path();
    }
  }
}

namespace {

struct ProbeOutput {
  // -1 stands for still running. Once the child has ended this is its raw wait status, not an exit
  // code.
  int status = -1;
  std::string out;
};

// Runs the probe with the key on its standard input while the main loop serves the fake.
ProbeOutput runProbe(std::vector<std::string> arguments, const std::string& key) {
  // argv only points into arguments, so the vector must not change until the spawn is done; the
  // null pointer ends the list.
  std::vector<char*> argv{const_cast<char*>(TALVO_AI_PROBE)};
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  int input = -1;
  int output = -1;
  GError* error = nullptr;
  // G_SPAWN_DO_NOT_REAP_CHILD is needed for the child watch below; otherwise the child would be
  // reaped without its status reaching us. Standard error gets no pipe and goes where the test's
  // own goes.
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                &input, &output, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  const std::string line = key + "\n";
  EXPECT_EQ(write(input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  close(input);
  ProbeOutput result;
  // The watch runs from the main loop and writes through the address of result, so result has to
  // stay in place until the wait ends.
  g_child_watch_add(
      pid, [](GPid, gint status, gpointer data) { static_cast<ProbeOutput*>(data)->status = status; }, &result);
  EXPECT_TRUE(testsupport::spinUntil([&] { return result.status != -1; }));
  // The output is read only after the exit, so it has to fit in the pipe's buffer. With the
  // probe's end closed, read returns 0 after the last byte and the loop stops.
  char buffer[4096];
  for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;)
    result.out.append(buffer, static_cast<std::size_t>(n));
  close(output);
  g_spawn_close_pid(pid);
  return result;
}

} // namespace

TEST_F(KeyringCredentialTest, TheProbeStreamsFromEachDialect) {
  testsupport::LoopbackServer server;
  testsupport::TempFolder folder;
  const auto pem = folder.write("trust.pem", testsupport::LoopbackServer::certificatePem());
  struct Case {
    const char* type;
    const char* path;
    std::string events;
  };
  const auto data = [](const std::string& json) { return "data: " + json + "\n\n"; };
  for (const auto& c : std::vector<Case>{
           {"openAI", "/v1/chat/completions", data(R"({"choices":[{"delta":{"content":"Hi from chat"}}]})")},
           {"claude", "/v1/messages",
            data(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi from messages"}})")},
           {"gemini", "/v1beta/models/gemini-2.5-flash:streamGenerateContent",
            data(R"({"candidates":[{"content":{"parts":[{"text":"Hi from gemini"}]}}]})")},
       }) {
    SCOPED_TRACE(c.type);
    testsupport::LoopbackResponse response;
    response.contentType = "text/event-stream";
    response.chunks = {c.events, "data: [DONE]\n\n"};
    server.handle(c.path, response);
    // The key is given with blanks around it, and the probe gets the test certificate as a file to
    // trust, since it runs in its own process.
    const auto probe =
        runProbe({"--type", c.type, "--base", server.httpsURL("/"), "--trust-pem", pem.string()}, " sk-probe ");
    EXPECT_TRUE(g_spawn_check_wait_status(probe.status, nullptr));
    EXPECT_TRUE(probe.out.starts_with("Hi from ")) << probe.out;
    const auto& sent = server.requests().back();
    // The dialects send the key in different headers, so the first of the three that is present is
    // taken. The check accepts the bare key or one after "Bearer ".
    const std::string key =
        sent.header("x-api-key")
            .value_or(sent.header("x-goog-api-key").value_or(sent.header("Authorization").value_or("")));
    EXPECT_TRUE(key == "sk-probe" || key == "Bearer sk-probe") << "the key went through the keyring, trimmed";
  }
}

namespace {

// A Secret Service that takes every call and never answers, as a locked
// keyring does while it waits for a prompt nobody can show.
class SilentSecretService {
public:
  // Registers the object, then asks for the name, so a caller that finds the name finds the object
  // too. Calls reach the object only while the main loop runs.
  SilentSecretService() {
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "<property name='Collections' type='ao' access='read'/></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {+[](GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                    const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                                    gpointer self) {
                                                  // Properties too come here (no getter given): held like the rest.
                                                  static_cast<SilentSecretService*>(self)->held.push_back(invocation);
                                                },
                                                nullptr,
                                                nullptr,
                                                {}};
    registration = g_dbus_connection_register_object(bus, "/org/freedesktop/secrets", node->interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
    // The name is granted later, from the main loop; only then is owned set, and the test has to
    // wait for that before its first call.
    owner = g_bus_own_name_on_connection(
        bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<SilentSecretService*>(self)->owned = true; },
        nullptr, this, nullptr);
  }
  // Returning an error gives up the invocation too, so each held one is answered exactly once,
  // before the object and its connection go.
  ~SilentSecretService() {
    for (auto* invocation : held)
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "gone");
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
  }

  bool owned = false;
  std::vector<GDBusMethodInvocation*> held;

private:
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint registration = 0;
  guint owner = 0;
};

} // namespace

TEST_F(NoSecretServiceTest, AKeyringThatNeverAnswersGivesUpWithAClearMessage) {
  SilentSecretService service;
  TALVO_WAIT_UNTIL(service.owned);
  const auto stored = await<runtime::secrets::WriteResult>([&](auto done) {
    runtime::secrets::store({"talvo-test", "silent"}, "label", "sk-never-stored", done, std::chrono::seconds(1));
  });
  // A call held here shows that the time ran out on a live service; with no service at all the
  // error would be another one.
  EXPECT_FALSE(service.held.empty()) << "the store reached the silent service";
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), runtime::SecretError::timedOut);
  const auto error = TalvoAICredentialError::from(stored.error());
  EXPECT_EQ(error.localizedDescription(), AppLanguage::localized("ai.error.keychainTimedOut"));
  EXPECT_NE(error.localizedDescription(), AppLanguage::localized("ai.error.keychain"));

  // Reading and deleting give up the same way.
  const std::chrono::seconds limit(1);
  const auto found = await<runtime::secrets::LookupResult>(
      [&](auto done) { runtime::secrets::lookup({"talvo-test", "silent"}, done, limit); });
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), runtime::SecretError::timedOut);
  const auto removed = await<runtime::secrets::WriteResult>(
      [&](auto done) { runtime::secrets::remove({"talvo-test", "silent"}, done, limit); });
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), runtime::SecretError::timedOut);
}
