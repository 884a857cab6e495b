#pragma once
// Three-way merge of record lists, so a window that saves its whole list keeps
// what other windows saved since it loaded. `base` is what this window last
// loaded or saved, `ours` what it saves now, `theirs` what the file holds now.
//
// Per identity: a record this window changed (or added) wins; one it left as
// it was takes the file's version, or goes when another window removed it; one
// this window removed stays removed; one another window added is kept, next to
// its neighbours in the file's order.
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ledrum::detail {

template <class T, class IdOf>
std::vector<T> mergeByIdentity(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs,
                               IdOf idOf) {
  using Key = std::decay_t<decltype(idOf(std::declval<const T&>()))>;
  std::unordered_map<Key, const T*> baseByKey;
  std::unordered_map<Key, const T*> theirsByKey;
  for (const T& item : base) baseByKey.try_emplace(idOf(item), &item);
  for (const T& item : theirs) theirsByKey.try_emplace(idOf(item), &item);

  std::vector<T> kept;
  std::unordered_set<Key> keptKeys;
  std::unordered_set<Key> ourKeys;
  for (const T& item : ours) {
    const Key key = idOf(item);
    ourKeys.insert(key);
    const auto inBase = baseByKey.find(key);
    const bool unchangedHere = inBase != baseByKey.end() && *inBase->second == item;
    const auto inTheirs = theirsByKey.find(key);
    if (inTheirs != theirsByKey.end()) {
      kept.push_back(unchangedHere ? *inTheirs->second : item);
    } else if (unchangedHere) {
      continue;  // removed by another window
    } else {
      kept.push_back(item);
    }
    keptKeys.insert(key);
  }

  // Records added elsewhere, each placed after the nearest record before it in
  // the file that is also in the result (or first, when there is none).
  std::vector<T> leading;
  std::unordered_map<Key, std::vector<T>> after;
  std::optional<Key> anchor;
  for (const T& item : theirs) {
    const Key key = idOf(item);
    if (keptKeys.contains(key)) {
      anchor = key;
      continue;
    }
    if (ourKeys.contains(key) || baseByKey.contains(key)) continue;  // removed here, or gone elsewhere
    if (anchor) after[*anchor].push_back(item);
    else leading.push_back(item);
  }
  if (leading.empty() && after.empty()) return kept;

  std::vector<T> result = std::move(leading);
  result.reserve(result.size() + kept.size());
  for (T& item : kept) {
    const Key key = idOf(item);
    result.push_back(std::move(item));
    if (auto it = after.find(key); it != after.end()) {
      for (T& added : it->second) result.push_back(std::move(added));
      after.erase(it);
    }
  }
  return result;
}

// A single value: this window's change wins, otherwise the file's value.
template <class T>
T mergeValue(const T& base, const T& ours, const T& theirs) {
  return ours == base ? theirs : ours;
}

} // namespace ledrum::detail
