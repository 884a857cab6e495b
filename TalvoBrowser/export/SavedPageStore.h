#pragma once
// The window's saved pages: the list newest first, and the save and delete
// that change it. The file work runs on worker threads through one queue per
// store folder for the whole process, and each step reads the index as it is
// on disk, so two quick saves or two windows never drop each other's entries.
// Every store of that folder takes the list a step wrote. Main thread only.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include <sigc++/sigc++.h>

#include "export/SavedPageDiskStore.h"
#include "runtime/LifetimeToken.h"

class SavedPageStore : public sigc::trackable {
public:
  using Completion = std::function<void(std::expected<void, SavedPageStoreError>)>;

  // Loads the list at once, on the calling thread.
  explicit SavedPageStore(SavedPageDiskStore diskStore = {});

  const std::vector<SavedPageRecord>& pages() const { return pages_; }
  const SavedPageDiskStore& diskStore() const { return diskStore_; }
  // The archive to open, or none when it is gone.
  std::optional<std::filesystem::path> archivePath(const SavedPageRecord& record) const {
    return diskStore_.archivePath(record);
  }

  // title as the page reports it (may be empty). The completion runs once,
  // on the main thread, after pages changed; not after the store is gone.
  void savePage(const std::string& title, const foundation::URL& sourceURL, std::string archiveData,
                Completion completion);
  // An id that is not in pages changes nothing and succeeds at once.
  void deletePage(const foundation::UUID& id, Completion completion);

  sigc::signal<void()> pagesChanged;

private:
  void take(std::vector<SavedPageRecord> pages);

  SavedPageDiskStore diskStore_;
  std::vector<SavedPageRecord> pages_;
  runtime::LifetimeToken lifetime;
};
