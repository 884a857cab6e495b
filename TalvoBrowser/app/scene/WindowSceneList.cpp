#include "app/scene/WindowSceneList.h"

#include <nlohmann/json.hpp>

#include "foundation/UUID.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"

WindowSceneList::WindowSceneList(std::filesystem::path path) : file(std::move(path)) {}

std::filesystem::path WindowSceneList::defaultPath() { return runtime::AppFolders::data() / "window-scenes.json"; }

std::vector<std::string> WindowSceneList::load() {
  std::vector<std::string> identifiers;
  auto bytes = runtime::readWholeFile(file, 1 << 20);
  if (!bytes) {
    if (bytes.error() != runtime::FileError::notFound) {
      setAside();
    }
    return identifiers;
  }
  const auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (!json.is_object() || !json.contains("scenes") || !json["scenes"].is_array()) {
    setAside();
    return identifiers;
  }
  for (const auto& item : json["scenes"]) {
    if (!item.is_string()) continue;
    if (auto uuid = foundation::UUID::parse(item.get<std::string>())) {
      const std::string text = uuid->uuidString();
      if (std::find(identifiers.begin(), identifiers.end(), text) == identifiers.end()) identifiers.push_back(text);
    }
  }
  return identifiers;
}

bool WindowSceneList::save(const std::vector<std::string>& identifiers) {
  nlohmann::ordered_json json;
  json["scenes"] = identifiers;
  const std::string bytes = json.dump(2);
  // Every start saves the list it reopened: leave the file alone when it holds
  // that list already (a write costs a disk flush before the first page loads).
  if (auto current = runtime::readWholeFile(file, 1 << 20); current && *current == bytes) return true;
  const auto written = runtime::writeFileAtomically(file, bytes);
  if (!written) {
    runtime::reportStoreNotSaved(runtime::StoredData::openWindows, written.error());
    return false;
  }
  runtime::reportStoreWritten(runtime::StoredData::openWindows);
  return true;
}

void WindowSceneList::setAside() {
  auto moved = runtime::moveAsideUnreadable(file);
  if (!moved) return;
  movedAside = *moved;
  runtime::reportStoreSetAside(runtime::StoredData::openWindows, std::move(*moved));
}
