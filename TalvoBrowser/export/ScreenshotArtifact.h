#pragma once
// The results of a screenshot: a captured PNG to preview, or a file to share.
#include <gdkmm/texture.h>

#include <filesystem>

#include "foundation/UUID.h"

struct ScreenshotArtifact {
  foundation::UUID id;                // new for each capture
  Glib::RefPtr<Gdk::Texture> image;   // the captured picture
  std::filesystem::path fileURL;      // its PNG, written whole before the artifact is made
};

struct ScreenshotSharePayload {
  foundation::UUID id;                // new for each request
  std::filesystem::path fileURL;
};
