#pragma once
// Rendered page backdrops (the page colour with its picture scaled to fill)
// shared by every curl page of the process, so pages with the same background
// and size render the picture once. Keyed "id:pixelWidth:pixelHeight"; at most
// six entries and 48 MiB (four bytes a pixel), least recently used out first.
#include <gtkmm.h>

#include <cstdint>
#include <list>
#include <string>

namespace reader {

class ReaderCurlBackdropCache {
public:
  static constexpr std::size_t maximumEntries = 6;
  static constexpr std::int64_t maximumBytes = 50'331'648;

  static ReaderCurlBackdropCache& shared();
  static std::string key(const std::string& backgroundID, int pixelWidth, int pixelHeight);

  Glib::RefPtr<Gdk::Texture> find(const std::string& key);
  void insert(const std::string& key, Glib::RefPtr<Gdk::Texture> texture);
  std::size_t size() const { return entries.size(); }
  std::int64_t bytes() const { return totalBytes; }
  void clear();

private:
  struct Entry {
    std::string key;
    Glib::RefPtr<Gdk::Texture> texture;
    std::int64_t cost = 0;
  };
  std::list<Entry> entries; // most recently used first
  std::int64_t totalBytes = 0;
};

} // namespace reader
