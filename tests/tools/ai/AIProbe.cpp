// Saves a provider with its key (read from standard input, never from the
// command line), reads the key back from the Secret Service and streams one
// chat from the provider's base address, printing each piece as it comes.
//
//   echo "$KEY" | talvo-ai-probe --type claude --base https://host --model m [--prompt text] [--trust-pem file]
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIStore.h"

namespace {

// Values here hold for options the command line leaves out. The base address has no default, and
// main refuses to go on while it is empty.
struct Arguments {
  TalvoAIProviderType type = TalvoAIProviderType::openAI;
  std::string base;
  std::string model;
  std::string prompt = "Hello";
  std::string trustPem;
};

int usage() {
  std::cerr
      << "usage: talvo-ai-probe --type <openAI|claude|kimi|glm4V|gemini|deepSeek|compatible> --base <https address>\n"
         "                      [--model name] [--prompt text] [--trust-pem file]   (key on standard input)\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  // Options are read as name and value pairs, so i moves by two and stops before a name without a
  // value; the count check after the loop catches that case. A repeated option overwrites the
  // earlier value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--type") {
      const auto type = talvoAIProviderTypeFromRaw(value);
      if (!type) return usage();
      arguments.type = *type;
    } else if (name == "--base") {
      arguments.base = value;
    } else if (name == "--model") {
      arguments.model = value;
    } else if (name == "--prompt") {
      arguments.prompt = value;
    } else if (name == "--trust-pem") {
      arguments.trustPem = value;
    } else {
      return usage();
    }
  }
  // argc includes the program name, so complete pairs make it odd: two options give 1 + 4 = 5. An
  // even argc means the last name has no value.
  if (arguments.base.empty() || argc % 2 == 0) return usage();
  if (arguments.model.empty()) arguments.model = TalvoAIProviderTypes::suggestedModels(arguments.type).front();

  // Takes one line without its newline, so the output of echo gives the bare key. Empty input
  // leaves the key empty, and it is still handed to the store.
  std::string key;
  std::getline(std::cin, key);

  TalvoAIClientOptions options;
  GTlsDatabase* trusted = nullptr;
  if (!arguments.trustPem.empty()) {
    GError* error = nullptr;
    trusted = g_tls_file_database_new(arguments.trustPem.c_str(), &error);
    if (!trusted) {
      std::cerr << "cannot read " << arguments.trustPem << ": " << error->message << "\n";
      g_error_free(error);
      return 2;
    }
    options.tlsDatabase = trusted;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, false);
  int status = 0;
  TalvoAIStore store(runtime::UserDefaults::standard());
  TalvoAIProvider provider{foundation::UUID::random(),
                           arguments.type,
                           TalvoAIProviderTypes::defaultProviderName(arguments.type),
                           arguments.base,
                           {arguments.model},
                           arguments.model};
  // Declared outside the callbacks because the chat goes on after the callback that starts it has
  // returned.
  std::unique_ptr<TalvoAIStream> stream;

  // Ends the run with exit status 1. Callers return right after it, so no later step of the chain
  // starts.
  const auto fail = [&](const std::string& message) {
    std::cerr << "failed: " << message << "\n";
    status = 1;
    g_main_loop_quit(loop);
  };

  // Each step starts inside the callback of the one before: save, read back, stream. The callbacks
  // hold references to main's variables, which stay alive while the loop runs.
  store.saveProvider(provider, key, [&](std::expected<void, TalvoAICredentialError> saved) {
    if (!saved) return fail("saving the key: status " + std::to_string(saved.error().status));
    std::cerr << "saved provider " << provider.id.uuidString() << "\n";
    TalvoAICredentialStore().apiKey(provider.id, [&](TalvoAICredentialStore::KeyResult stored) {
      if (!stored) return fail("reading the key: status " + std::to_string(stored.error().status));
      TalvoAIRequest request;
      request.providerType = provider.type;
      request.baseURL = provider.baseURL;
      // Two levels: a failed read has already returned above, while a read that found no key gives
      // an empty credential.
      request.credential = stored->value_or("");
      request.model = provider.selectedModel;
      request.messages.push_back({foundation::UUID::random(), TalvoAIMessage::Role::user, arguments.prompt});
      stream = TalvoAIClient::stream(std::move(request),
                                     {.onPiece = [](std::string piece) { std::cout << piece << std::flush; },
                                      .onFinish =
                                          [&](std::optional<TalvoAIStreamError> error) {
                                            std::cout << "\n" << std::flush;
                                            if (error) return fail(localizedDescription(*error));
                                            g_main_loop_quit(loop);
                                          }},
                                     options);
    });
  });

  g_main_loop_run(loop);
  // The stream goes first, since its callbacks refer to the loop that is released next.
  stream.reset();
  g_main_loop_unref(loop);
  if (trusted) g_object_unref(trusted);
  return status;
}
