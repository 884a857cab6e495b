#pragma once
// The favicon files: one per host, named by the store, written atomically.
// Reads and writes run in order on one worker thread, so a read never sees
// an older file than the last write asked for, and the main thread never
// waits on the disk. The thread is one of the program's own
// (runtime::startBackgroundThread), so quitting waits for its step even for
// the shared store, which is never destroyed.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/LifetimeToken.h"

class HomeFaviconDiskCache {
public:
  explicit HomeFaviconDiskCache(std::filesystem::path folder);
  // Waits for the queued writes; reads still queued answer no one.
  ~HomeFaviconDiskCache();
  HomeFaviconDiskCache(const HomeFaviconDiskCache&) = delete;
  HomeFaviconDiskCache& operator=(const HomeFaviconDiskCache&) = delete;

  const std::filesystem::path& folder() const { return root; }
  std::filesystem::path fileFor(const std::string& key) const;

  // The file's bytes when it is at most the icon cap and an image; nothing
  // for a missing, unreadable, oversize or undecodable file. The completion
  // runs on the main loop.
  void read(const std::string& key, std::function<void(std::optional<std::string>)> completion);
  // Errors are ignored: the icon then lives in memory only.
  void write(const std::string& key, std::string bytes);

private:
  void enqueue(std::function<void()> job);

  struct Queue;
  std::filesystem::path root;
  std::shared_ptr<Queue> queue;
  runtime::LifetimeToken lifetime;
};
