/*
 * Tests whether a file is a usable font and adds font files to the process's fontconfig setup. The
 * two functions are independent: registering does not inspect the file, so a caller that needs the
 * check or the names has to inspect first.
 */
#include "reader/screen/ReaderFontFiles.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace reader {

std::optional<ReaderFontFileNames> inspectFontFile(const std::filesystem::path& file) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  FT_Face face = nullptr;
  const bool opens = FT_New_Face(library, file.c_str(), 0, &face) == 0;
  // The face belongs to the library and is released before it. It was opened only as a test; the
  // names come from fontconfig below.
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!opens) return std::nullopt;

  int count = 0;
  // Index 0 asks for the first face, so further faces in a collection are not considered.
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
  if (!pattern) return std::nullopt;
  FcChar8* postScript = nullptr;
  FcChar8* family = nullptr;
  std::optional<ReaderFontFileNames> names;
  if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &postScript) == FcResultMatch &&
      FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && postScript && *postScript && family &&
      *family)
    names = ReaderFontFileNames{reinterpret_cast<const char*>(postScript), reinterpret_cast<const char*>(family)};
  // The two strings belong to the pattern, so they had to be copied into names before this call.
  FcPatternDestroy(pattern);
  return names;
}

bool registerAppFontFile(const std::filesystem::path& file) {
  const bool added = FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file.c_str()));
  PangoFontMap* map = pango_cairo_font_map_get_default();
  // Pango caches what it learned from fontconfig and has to be told of the change before it can
  // find the new family. The type test is needed because the default map may use another backend.
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  return added;
}

} // namespace reader
