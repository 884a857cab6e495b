// Recording a chat when the history is full: 200 entries of about 50 KB each.
// Prints the main-thread time of one recordHistory call (the window waits for
// it) and, as the peer, one atomic write of the same history bytes, with the
// ratio. Target: under 16 ms of main-thread time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <time.h>

#include "ai/TalvoAIStore.h"
#include "benchsupport/BenchTiming.h"
#include "runtime/FileStorage.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

constexpr std::size_t entryBytes = 50 * 1024;

double threadCPUMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

using benchsupport::milliseconds;

std::vector<TalvoAIMessage> chat(int index) {
  std::string answer;
  while (answer.size() < entryBytes) answer += "Answer " + std::to_string(index) + " goes on with plain words. ";
  return {{foundation::UUID::random(), TalvoAIMessage::Role::user, "Question " + std::to_string(index)},
          {foundation::UUID::random(), TalvoAIMessage::Role::assistant, answer}};
}

} // namespace

int main() {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  TalvoAIStore store(defaults);
  const TalvoAIProvider provider{foundation::UUID::random(), TalvoAIProviderType::openAI, "P", "https://p", {"m"}, "m"};
  const TalvoAIPageContext context("Page", *foundation::URL::parse("https://page.example/"));
  for (int i = 0; i < static_cast<int>(TalvoAIStore::maxHistoryEntries); ++i) {
    store.recordHistory(context, provider, std::nullopt, chat(i));
  }
  defaults.flush();

  double record = 1e9;
  double mainThread = 1e9;
  bool written = false;
  defaults.signalChanged(TalvoAIStore::historyKey).connect([&] { written = true; });
  for (int run = 0; run < 5; ++run) {
    auto messages = chat(1000 + run);
    written = false;
    const double cpuStart = threadCPUMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    store.recordHistory(context, provider, std::nullopt, std::move(messages));
    record = std::min(record, milliseconds(std::chrono::steady_clock::now() - start));
    // Until the encoded list is back and handed to the defaults: all the main thread does for it.
    testsupport::spinUntil([&] { return written; });
    mainThread = std::min(mainThread, threadCPUMilliseconds() - cpuStart);
    defaults.flush();
  }

  const auto bytes = defaults.dataValue(TalvoAIStore::historyKey).value_or("");
  double peer = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    (void)runtime::writeFileAtomically(folder.path() / "peer.json", bytes);
    peer = std::min(peer, milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::printf("history of %zu entries, %.1f MB encoded\n", store.history().size(),
              static_cast<double>(bytes.size()) / 1e6);
  std::printf("recordHistory call: %.2f ms; main-thread CPU until the write is handed off: %.2f ms "
              "(best of 5; target under 16 ms)\n",
              record, mainThread);
  std::printf("one atomic write of the same bytes: %.2f ms (best of 5)\n", peer);
  std::printf("ratio main-thread time / atomic write: %.2f\n", mainThread / peer);
  return 0;
}
