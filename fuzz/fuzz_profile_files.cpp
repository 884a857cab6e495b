// libFuzzer harness for the decoders of the files a profile keeps: the
// window session, the controller profiles, the home page's shortcut lists,
// the custom search engines, the library (bookmarks, folders, history), the
// settings file and the bookshelf index. Input: the first byte picks the
// file, the rest is its text. Aborts on a broken promise:
// - what was read is written again and reads back (the same value where the
//   encoder keeps every field);
// - the settings file is read whatever it holds, and a damaged one is set
//   aside, never left half read; its quick reading agrees with a full parse.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "controller/ControllerProfileStore.h"
#include "foundation/JsonCoding.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzStores.h"
#include "home/HomeShortcutStorage.h"
#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "ledrum/LibraryDocumentWriter.h"
#include "ledrum/StoreFile.h"
#include "reader/library/ReaderBook.h"
#include "runtime/FileStorage.h"
#include "runtime/SettingsText.h"
#include "runtime/UserDefaults.h"
#include "search/SearchEngineProfile.h"

namespace fs = std::filesystem;

namespace {

// Numbers past the double range parse as infinity, which no encoder writes.
bool hasNonFinite(const foundation::Json& json) {
  // Only a float can be infinite or NaN, so integers, strings, booleans and null fall through to
  // false.
  if (json.is_number_float()) return !std::isfinite(json.get<double>());
  // Iterating over an object visits its values, so one such number at any depth makes the whole
  // document count as non-finite.
  if (json.is_array() || json.is_object())
    for (const auto& element : json)
      if (hasNonFinite(element)) return true;
  return false;
}

// Only success is checked here, not equality: the text must decode, encode and decode again, while
// the two snapshots are not compared.
void session(std::string_view text) {
  const auto snapshot = ledrum::BrowserSessionSnapshotCodec::decodeSnapshot(text);
  if (!snapshot) return;
  const auto written = ledrum::BrowserSessionSnapshotCodec::encode(snapshot->session, snapshot->histories);
  fuzzCheck(written.has_value(), "a session that was read cannot be written");
  fuzzCheck(ledrum::BrowserSessionSnapshotCodec::decodeSnapshot(*written).has_value(),
            "a written session does not read back");
}

// Stricter than the session: the profiles read back must equal the first ones in full.
void controllerProfiles(std::string_view text) {
  const auto profiles = ControllerProfileStore::decodeSnapshot(text);
  if (!profiles) return;
  const auto written = ControllerProfileStore::encodeSnapshot(*profiles);
  fuzzCheck(written.has_value(), "controller profiles that were read cannot be written");
  const auto again = ControllerProfileStore::decodeSnapshot(*written);
  fuzzCheck(again.has_value() && *again == *profiles, "controller profiles change when written and read");
}

// The same bytes go through both decoders, and their results are used untested, so even text
// holding no list is put through the round trip.
void homeShortcuts(std::string_view text) {
  const auto shortcuts = HomeShortcutStorage::decodeShortcuts(text);
  // An encoder that returns nothing is accepted here; equality is checked only when text was
  // written.
  if (const auto written = HomeShortcutStorage::encodeShortcuts(shortcuts))
    fuzzCheck(HomeShortcutStorage::decodeShortcuts(*written) == shortcuts, "shortcuts change when written and read");
  const auto hidden = HomeShortcutStorage::decodeHiddenKeys(text);
  if (const auto written = HomeShortcutStorage::encodeHiddenKeys(hidden))
    fuzzCheck(HomeShortcutStorage::decodeHiddenKeys(*written) == hidden, "hidden keys change when written and read");
}

void searchEngines(std::string_view text) {
  const auto engines = SearchEngineProfile::decodeList(text);
  if (!engines) return;
  // The encoded text goes straight back into the decoder, so a failed write would show up as a
  // failed or different read.
  const auto again = SearchEngineProfile::decodeList(SearchEngineProfile::encodeList(*engines));
  fuzzCheck(again.has_value() && *again == *engines, "search engines change when written and read");
}

void library(std::string_view text) {
  const auto json = foundation::parseJsonText(text);
  // These guards let the check on the written text be unconditional. A non-finite number skips the
  // document even when it sits in a member none of the lists reads.
  if (!json || !json->is_object() || hasNonFinite(*json)) return;
  // What the decoder reports here is not tested: whatever lists came out of a faulty document
  // still have to be writable.
  std::string problem;
  ledrum::BrowserLibraryState state;
  state.bookmarks = ledrum::detail::decodeList<ostrel::BrowserBookmark>(*json, "bookmarks", problem);
  state.bookmarkFolders = ledrum::detail::decodeList<ostrel::BrowserBookmarkFolder>(*json, "bookmarkFolders", problem);
  state.history = ledrum::detail::decodeList<ostrel::BrowserHistoryEntry>(*json, "history", problem);
  const auto written = ledrum::detail::libraryDocumentText(state);
  fuzzCheck(written.has_value(), "a library that was read cannot be written");
  const auto reread = foundation::parseJsonText(*written);
  fuzzCheck(reread && reread->is_object(), "a written library is not a JSON object");
  std::string again;
  // Only the number of bookmarks is compared; folders and history just have to be written without
  // failure.
  fuzzCheck(ledrum::detail::decodeList<ostrel::BrowserBookmark>(*reread, "bookmarks", again).size() ==
                state.bookmarks.size(),
            "bookmarks lost when written and read");
}

void bookshelfIndex(std::string_view text) {
  const auto json = foundation::parseJsonText(text);
  if (!json || !json->is_object() || hasNonFinite(*json)) return;
  const auto list = json->find("books");
  if (list == json->end()) return;
  // Reading, writing and rereading must share this coding, or the dates would be taken in another
  // form than they were written.
  const foundation::CodingOptions coding{foundation::DateCoding::millisecondsSince1970};
  const auto books = foundation::decodeFromJson<std::vector<ReaderBook>>(*list, coding);
  if (!books) return;
  const auto written = foundation::encodeToJson(*books, coding);
  fuzzCheck(written.has_value(), "a bookshelf that was read cannot be written");
  // Going through text, not just the Json value, puts the serialiser and the parser into the round
  // trip too.
  const auto again = foundation::decodeFromJsonText<std::vector<ReaderBook>>(foundation::jsonText(*written), coding);
  fuzzCheck(again.has_value() && again->size() == books->size(), "books lost when written and read");
}

const fs::path& settingsFolder() {
  // Created by the first settings input and kept until the process ends, so the returned reference
  // stays valid between runs.
  static const FuzzFolder folder("talvo-fuzz-settings");
  return folder.path();
}

// The quick reading of the settings file agrees with a full parse wherever
// it answers, with every value kept as text and with none.
void settingsMembers(std::string_view text) {
  // No value is longer than the text around it, so the second limit is one that none exceeds:
  // {"a":12} has 8 bytes and its value 2.
  for (const std::size_t longValueBytes : {std::size_t{0}, text.size()}) {
    const auto members = runtime::readSettingsMembers(text, longValueBytes);
    // The quick reading may decline a text; there is then nothing to compare, and the other limit
    // is still tried.
    if (!members) continue;
    nlohmann::json whole;
    try {
      whole = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
      fuzzCheck(false, "the quick reading took text the full parse refuses");
    }
    // A member missing from both maps makes the sum fall short. The full parse keeps the last of
    // repeated keys, so {"a":1,"a":2} must count as one member with the value 2.
    fuzzCheck(whole.is_object() && whole.size() == members->values.size() + members->longValues.size(),
              "the quick reading found other members");
    // contains comes first because operator[] on a non-const json object inserts a null for a
    // missing key.
    for (const auto& [key, value] : members->values.items())
      fuzzCheck(whole.contains(key) && whole[key] == value, "a value reads otherwise");
    for (const auto& [key, kept] : members->longValues) {
      nlohmann::json parsed;
      try {
        // Parsed before comparing, so spacing does not matter: [1, 2] kept as text equals [1,2].
        parsed = nlohmann::json::parse(*kept);
      } catch (const nlohmann::json::exception&) {
        fuzzCheck(false, "a value kept as text does not parse");
      }
      fuzzCheck(whole.contains(key) && whole[key] == parsed, "a value kept as text reads otherwise");
    }
  }
}

void settings(std::string_view text) {
  settingsMembers(text);
  const fs::path file = settingsFolder() / runtime::UserDefaults::fileName;
  fuzzCheck(static_cast<bool>(runtime::writeFileAtomically(file, text)), "the settings file cannot be written");
  {
    // The block destroys the defaults before the stores are settled and the folder is emptied.
    runtime::UserDefaults defaults(file);
    (void)defaults.integerValue("talvo.fuzz.integer", 1);
    (void)defaults.doubleValue("talvo.fuzz.double", 1);
    (void)defaults.stringValue("talvo.fuzz.text", "x");
    (void)defaults.boolValue("talvo.fuzz.flag", false);
  }
  settleStores();
  // libFuzzer runs many inputs in one process; a file left behind would make a result depend on
  // earlier inputs.
  clearFuzzFolder(settingsFolder());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without this, size - 1 below would wrap around to a huge length.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder gives every byte value a decoder: 0 and 7 both pick the session, 255 the search
  // engines. A new case needs a larger modulus, which also changes what saved inputs select.
  switch (data[0] % 7) {
  case 0: session(text); break;
  case 1: controllerProfiles(text); break;
  case 2: homeShortcuts(text); break;
  case 3: searchEngines(text); break;
  case 4: library(text); break;
  case 5: settings(text); break;
  case 6: bookshelfIndex(text); break;
  }
  return 0;
}
