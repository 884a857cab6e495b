// libFuzzer harness for the list of open windows ("window-scenes.json"), read
// at every start to reopen them. Input: the file's bytes. Aborts on a broken
// promise:
// - only well-formed window ids come back, each once, in canonical form;
// - a file that is not such a list is set aside (kept for the person), never
//   left to be written over, and gives back only windows it names whole;
// - the list read is written and reads back the same.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/scene/WindowSceneList.h"
#include "foundation/UUID.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzStores.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/FileStorage.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scenesFolder() {
  static const FuzzFolder folder("talvo-fuzz-scenes");
  return folder.path();
}

std::string lowercased(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = scenesFolder() / "window-scenes.json";
  fuzzCheck(static_cast<bool>(runtime::writeFileAtomically(file, bytes)), "the list cannot be placed");
  {
    WindowSceneList list(file);
    const auto identifiers = list.load();
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
      const auto parsed = foundation::UUID::parse(identifiers[i]);
      fuzzCheck(parsed && parsed->uuidString() == identifiers[i], "a window id that is not canonical");
      fuzzCheck(std::find(identifiers.begin() + static_cast<std::ptrdiff_t>(i) + 1, identifiers.end(),
                          identifiers[i]) == identifiers.end(),
                "a window id twice");
    }
    if (list.movedAsidePath()) {
      // A damaged list still reopens the windows it names whole (ids written
      // with escapes are not looked for).
      const std::string held = lowercased(bytes);
      for (const auto& identifier : identifiers)
        fuzzCheck(held.find('\\') != std::string::npos || held.find(lowercased(identifier)) != std::string::npos,
                  "a list set aside gave a window it does not name");
      fuzzCheck(runtime::readWholeFile(*list.movedAsidePath()) == std::string(bytes),
                "a list set aside does not keep what it held");
    } else {
      fuzzCheck(fs::exists(file), "the list went without being set aside");
      list.save(identifiers);
      ledrum::detail::FileSlot::flushAll();
      fuzzCheck(WindowSceneList(file).load() == identifiers, "windows change when written and read");
    }
  }
  settleStores();
  clearFuzzFolder(scenesFolder());
  return 0;
}
