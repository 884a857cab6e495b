// Prints what the home page would show for a TALVO_HOME: its shortcut catalog
// (limit 24) as JSON, and with --icon URL what the favicon store answers for
// that page and where the answer came from (memory, disk, network, blocked).
//
//   TALVO_HOME=/tmp/home talvo-home-probe [--language CODE] [--icon URL]...
#include <glib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "home/HomeFaviconStore.h"
#include "home/HomeShortcutCatalog.h"
#include "home/HomeShortcutStorage.h"
#include "language/AppLanguage.h"
#include "ledrum/BrowserLibraryStore.h"
#include "runtime/UserDefaults.h"

namespace {

constexpr int catalogLimit = 24;

// Gathers the reader's own shortcuts and hidden keys from the user defaults and the history from
// the browser library, then hands all three to the catalog with the current time and calendar.
nlohmann::ordered_json catalog(std::optional<std::string> languageCode) {
  auto& defaults = runtime::UserDefaults::standard();
  const auto custom =
      HomeShortcutStorage::decodeShortcuts(defaults.stringValue(HomeShortcutStorage::customShortcutsKey));
  const auto hidden =
      HomeShortcutStorage::decodeHiddenKeys(defaults.stringValue(HomeShortcutStorage::hiddenShortcutsKey));
  const auto history = ledrum::BrowserLibraryStore().load().history;
  // Made an array explicitly: a default value would print as null when no shortcut comes back,
  // where this prints [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& shortcut : HomeShortcutCatalog::shortcuts(custom, history, languageCode, foundation::Date::now(),
                                                             foundation::Calendar::current(), catalogLimit, hidden)) {
    list.push_back({{"title", shortcut.title},
                    {"input", shortcut.input},
                    {"colorHex", shortcut.colorHex},
                    {"isCustom", shortcut.isCustom},
                    {"monogram", shortcut.monogram()}});
  }
  return list;
}

// Turns the store's callback into a plain return value. An address that doesn't parse gets only
// "url" and "error", without the other keys.
nlohmann::ordered_json iconAnswer(const std::string& address) {
  nlohmann::ordered_json answer{{"url", address}};
  const auto page = foundation::URL::parse(address);
  if (!page) {
    answer["error"] = "not an address";
    return answer;
  }
  // Empty until the callback fills it. The callback holds a reference to this local, so the
  // function has to stay here until the answer is in. The loop below turns the main context for
  // that, and is skipped if the callback has already run.
  std::optional<HomeFaviconStore::Lookup> lookup;
  HomeFaviconStore::shared().lookUpFavicon(*page, [&](HomeFaviconStore::Lookup result) { lookup = std::move(result); });
  while (!lookup) g_main_context_iteration(nullptr, TRUE);
  answer["key"] = HomeFaviconStore::cacheKey(*page) ? nlohmann::ordered_json(*HomeFaviconStore::cacheKey(*page))
                                                    : nlohmann::ordered_json(nullptr);
  answer["source"] = std::string(toRaw(lookup->source));
  // Null means the store gave no icon; a number is the icon's size.
  answer["bytes"] = lookup->bytes ? nlohmann::ordered_json(lookup->bytes->size()) : nlohmann::ordered_json(nullptr);
  return answer;
}

} // namespace

int main(int argc, char** argv) {
  std::optional<std::string> languageCode;
  std::vector<std::string> icons;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option needs a value after it: with "--icon" as the last argument, i + 1 equals argc and
    // the usage text is printed instead. Taking the value with ++i keeps the for loop from reading
    // it as an option.
    if ((argument == "--icon" || argument == "--language") && i + 1 < argc) {
      (argument == "--icon" ? icons.push_back(argv[++i]) : void(languageCode = argv[++i]));
    } else {
      std::fprintf(stderr, "usage: talvo-home-probe [--language CODE] [--icon URL]...\n");
      return 2;
    }
  }
  if (!languageCode) {
    // Keeps what stands before the first hyphen, so "pt-BR" gives "pt". Without a hyphen find
    // returns npos and the whole tag stays. A code given with --language is not cut.
    const std::string tag = AppLanguage::currentTag();
    languageCode = tag.substr(0, tag.find('-'));
  }
  nlohmann::ordered_json output{{"languageCode", *languageCode}, {"shortcuts", catalog(languageCode)}};
  if (!icons.empty()) {
    output["icons"] = nlohmann::ordered_json::array();
    // Each lookup finishes before the next begins, so the answers stand in command-line order.
    for (const auto& address : icons) output["icons"].push_back(iconAnswer(address));
    // Lets the store finish writing what it downloaded.
    HomeFaviconStore::setShared(nullptr);
  }
  std::printf("%s\n", output.dump(2).c_str());
  return 0;
}
