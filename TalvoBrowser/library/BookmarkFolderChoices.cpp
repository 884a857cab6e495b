/*
 * Flattens the folder tree into the rows of a picker, walking from the top level down. Each step
 * gathers the children of one parent from the flat list, sorts them and descends into each, while
 * a shared set of listed ids ends cycles. Folders made in the editor join the list beforehand
 * through allFolders, and labels turn depth into indentation.
 */
#include "library/BookmarkFolderChoices.h"

#include <algorithm>
#include <optional>
#include <set>

#include "library/BookmarkOrdering.h"

namespace {

constexpr std::string_view ideographicSpace = "\u3000";

void appendFolderChoices(const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                         const std::optional<foundation::UUID>& parent, std::int64_t depth,
                         std::vector<BookmarkFolderChoice>& choices, std::set<foundation::UUID>& listed) {
  std::vector<const ostrel::BrowserBookmarkFolder*> children;
  for (const auto& folder : folders)
    if (folder.parentID == parent) children.push_back(&folder);
  // The title decides only between equal sort orders: A, C and B with orders 2, 1 and 1 come out
  // as B, C, A. Full ties keep their list order.
  std::stable_sort(children.begin(), children.end(), [](const auto* a, const auto* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return BookmarkOrdering::localizedStandardCompare(a->title, b->title) < 0;
  });
  for (const auto* folder : children) {
    // A second folder with a listed id, or a cycle back to one, is skipped with its subtree.
    if (!listed.insert(folder->id).second) continue;
    choices.push_back({*folder, depth});
    appendFolderChoices(folders, folder->id, depth + 1, choices, listed);
  }
}

} // namespace

std::vector<BookmarkFolderChoice> folderChoices(const std::vector<ostrel::BrowserBookmarkFolder>& folders) {
  std::vector<BookmarkFolderChoice> choices;
  std::set<foundation::UUID> listed;
  appendFolderChoices(folders, std::nullopt, 0, choices, listed);
  return choices;
}

std::vector<ostrel::BrowserBookmarkFolder> allFolders(const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                                      const std::vector<ostrel::BrowserBookmarkFolder>& created) {
  auto all = folders;
  for (const auto& folder : created) {
    // Where both lists hold an id, the library's copy is the one kept, with its current title and
    // parent.
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return f.id == folder.id; });
    if (!known) all.push_back(folder);
  }
  return all;
}

std::string folderChoiceLabel(const BookmarkFolderChoice& choice) {
  std::string label;
  for (std::int64_t level = 0; level < choice.depth; ++level) label += ideographicSpace;
  return label + choice.folder.title;
}
