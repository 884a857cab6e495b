/*
 * Keeps the window identifiers as a JSON object with a "scenes" array, read and written through a
 * file slot looked up by path. load() returns the entries that parse as UUIDs, in file order and
 * without duplicates, and has a damaged file moved aside. save() compares the new text with the
 * current content before it queues a write.
 */
#include "app/scene/WindowSceneList.h"

#include <nlohmann/json.hpp>

#include "foundation/JsonSalvage.h"
#include "foundation/UUID.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"

WindowSceneList::WindowSceneList(std::filesystem::path path)
    : file(std::move(path)), slot(ledrum::detail::FileSlot::forPath(file)) {
  slot->describe(runtime::StoredData::openWindows);
}

std::filesystem::path WindowSceneList::defaultPath() { return runtime::AppFolders::data() / "window-scenes.json"; }

std::vector<std::string> WindowSceneList::load() {
  std::vector<std::string> identifiers;
  auto bytes = slot->read(1 << 20);
  if (!bytes) {
    if (bytes.error() != runtime::FileError::notFound) {
      // A missing file just gives an empty list; any other read error moves the file aside as
      // well.
      setAside();
    }
    return identifiers;
  }
  // A damaged list keeps every window it still names whole.
  const auto salvaged = foundation::salvageJsonObject(**bytes);
  // The default iterator is only a placeholder: the next line tests salvaged before it looks at
  // scenes.
  const auto scenes = salvaged ? salvaged->document.find("scenes") : foundation::Json::const_iterator{};
  const bool readable = salvaged && scenes != salvaged->document.end() && scenes->is_array();
  if (readable) {
    for (const auto& item : *scenes) {
      if (!item.is_string()) continue;
      if (auto uuid = foundation::UUID::parse(item.get<std::string>())) {
        const std::string text = uuid->uuidString();
        // Compares the text the parsed UUID gives back, not the spelling found in the file.
        if (std::find(identifiers.begin(), identifiers.end(), text) == identifiers.end()) identifiers.push_back(text);
      }
    }
  }
  if (!readable || !salvaged->complete) setAside(identifiers.size());
  return identifiers;
}

void WindowSceneList::save(const std::vector<std::string>& identifiers) {
  nlohmann::ordered_json json;
  json["scenes"] = identifiers;
  auto bytes = std::make_shared<const std::string>(json.dump(2));
  // Every start saves the list it reopened: leave the file alone when it holds
  // that list already.
  if (auto current = slot->read(1 << 20); current && **current == *bytes) return;
  // Off the main thread: the write ends in a disk flush while the first page loads.
  slot->writeInBackground(std::move(bytes));
}

void WindowSceneList::setAside(std::size_t kept) {
  auto moved = runtime::moveAsideUnreadable(file);
  // When the move fails, nothing is recorded or reported.
  if (!moved) return;
  // Copied before the report below takes the path by move.
  movedAside = *moved;
  // Zero kept windows are reported as no count at all; 3 are reported as 3.
  runtime::reportStoreSetAside(runtime::StoredData::openWindows, std::move(*moved), runtime::FileError::ioFailure,
                               kept > 0 ? std::optional(kept) : std::nullopt);
}
