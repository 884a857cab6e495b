// Loading the profile file at its limits: 32 profiles of 12 buttons each,
// padded to exactly 256 KiB. Target: read, decode and validate under 20 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fmt/core.h>

#include "controller/ControllerProfileStore.h"

namespace {

ControllerProfile largestProfile(int index) {
  auto profile = ControllerProfile::builtInDefaults().front();
  profile.id = foundation::UUID::random();
  // The name is filled with zeros on the right to 60 characters.
  profile.name = fmt::format("{:0<60}", fmt::format("Profile {} ", index));
  profile.matchRule = ControllerMatchRule{fmt::format("https://games{}.example", index), "/arcade/level"};
  // The built-in profile brings its own buttons and positions; all three containers are emptied so
  // that just the 12 made here remain.
  profile.buttons.clear();
  profile.portrait.buttons.clear();
  profile.landscape.buttons.clear();
  for (int b = 0; b < 12; ++b) {
    ControllerButtonProfile button;
    // The id has 7 + 2 + 1 + 33 = 43 characters and is also the key in both layout maps.
    button.id = fmt::format("button-{:02}-{:0<33}", b, "");
    button.displayName = fmt::format("Button {:02} name", b);
    button.binding = ControllerBinding::fromExpression("shift+ctrl+" + std::string(1, static_cast<char>('a' + b))).value();
    button.turboEnabled = b % 2 == 0;
    profile.buttons.push_back(button);
    // The varying coordinate ends at 0.05 + 11 * 0.07 = 0.82, so it stays below 1.
    profile.portrait.buttons[button.id] = {0.05 + b * 0.07, 0.5, 60};
    profile.landscape.buttons[button.id] = {0.5, 0.05 + b * 0.07, 60};
  }
  return profile;
}

struct LargeFile {
  std::filesystem::path directory;
  std::size_t bytes = 0;

  LargeFile() {
    // The process id keeps benchmarks running at the same time out of each other's directory.
    directory = std::filesystem::temp_directory_path() / fmt::format("controller-bench-{}", ::getpid());
    std::vector<ControllerProfile> profiles;
    for (int i = 0; i < 32; ++i) profiles.push_back(largestProfile(i));
    auto text = ControllerProfileStore::encodeSnapshot(profiles).value();
    // Unknown keys are ignored when reading: pad the first profile up to the size limit.
    const std::string padKey = R"({"aPadding":")";
    // This relies on the encoder writing "adapter" as the first key of an object; without a match,
    // replace would throw std::out_of_range.
    const std::size_t at = text.find(R"({"adapter")");
    const std::size_t pad = ControllerProfileStore::maximumSnapshotBytes - text.size() - padKey.size() - 2;
    // The matched opening brace is replaced because padKey brings its own, and the comma joins the
    // padding to the "adapter" key.
    text.replace(at, 1, padKey + std::string(pad, 'p') + "\",");
    bytes = text.size();
    std::filesystem::create_directories(directory);
    (void)runtime::writeFileAtomically(directory / ControllerProfileStore::fileName, text);
  }
  ~LargeFile() { std::filesystem::remove_all(directory); }
};

void BM_Load256KiBOf32Profiles(benchmark::State& state) {
  // Static, because the library may call this function several times: the file is built once,
  // outside the timed loop, and removed when the process exits.
  static const LargeFile file;
  for (auto _ : state) {
    // A new store in each iteration makes every load start without profiles from the one before.
    ControllerProfileStore store(file.directory);
    const auto loaded = store.loadNormalProfiles();
    // Checking the count keeps a partial load from being timed as a full one. SkipWithError does
    // not leave the loop by itself, hence the break.
    if (!loaded || store.normalProfiles().size() != 32) {
      state.SkipWithError("the file did not load");
      break;
    }
  }
  state.counters["fileBytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(BM_Load256KiBOf32Profiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
