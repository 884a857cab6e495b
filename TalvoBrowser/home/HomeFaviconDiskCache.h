#pragma once
// The favicon files: one per host, named by the store, written atomically.
// Reads and writes run in order on a serial queue, so a read never sees an
// older file than the last write asked for, and the main thread never waits
// on the disk. Its thread is one of the program's own, so quitting waits for
// the queued writes even for the shared store, which is never destroyed.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/LifetimeToken.h"
#include "runtime/SerialQueue.h"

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
  std::filesystem::path root;
  runtime::LifetimeToken lifetime;
  runtime::SerialQueue queue{"favicon-disk"}; // last: it goes first, waiting for the writes
};
