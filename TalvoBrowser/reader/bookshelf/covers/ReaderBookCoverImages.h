#pragma once
// The cover pictures books keep (an EPUB's own cover), decoded for drawing.
// One cache for the process: the shelf of every window and the read-aloud
// panel draw the same pictures. Decoding runs on a worker thread, scaled down
// to the largest size a cover is drawn at; the main loop only wraps the
// pixels. Main thread.
#include <gtkmm.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

class ReaderBookCoverImages {
public:
  // Taller pictures are scaled down to this height as they are decoded.
  static constexpr int maximumPixelHeight = 720;
  // Pictures declaring more than this many pixels are not decoded at all.
  static constexpr std::int64_t maximumSourcePixels = 40'000'000;
  // Larger files are not read.
  static constexpr std::uintmax_t maximumSourceBytes = 32 * 1024 * 1024;

  static ReaderBookCoverImages& shared();

  // The decoded picture; none while it is decoded (loaded follows) or when
  // the file is missing or no picture.
  Glib::RefPtr<Gdk::Texture> image(const std::filesystem::path& file);
  // Whether the file was decoded (with or without a picture).
  bool isSettled(const std::filesystem::path& file) const { return settled.contains(file.string()); }
  // After a picture was decoded (or found missing), with its file.
  sigc::signal<void(const std::string&)> loaded;

private:
  std::map<std::string, Glib::RefPtr<Gdk::Texture>> settled;
  std::set<std::string> decoding;
};
