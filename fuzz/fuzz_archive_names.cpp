// libFuzzer harness for what book archives say about themselves: ZIP entry
// names (UTF-8, the detected encoding, GB 18030, then the archive's own encoding), entry titles, and
// the main header of a RAR file. Aborts on a broken promise: a decoded name is
// valid UTF-8, and a title is a piece of the path or the path itself.
#include "reader/formats/ArchiveEntryName.h"
#include "reader/formats/RarArchiveFlags.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define NAME_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The input stands for every name of an archive, and for one of them.
  const auto detected = reader::detectedZipNameEncoding({bytes.substr(0, bytes.size() / 2), bytes});
  const auto name = reader::decodeZipEntryName(bytes, detected, [] { return std::string("fallback"); });
  NAME_FUZZ_CHECK(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr), "name is not UTF-8");
  const auto title = reader::archiveEntryDisplayName(name);
  NAME_FUZZ_CHECK(name.find(title) != std::string::npos, "title is not part of the path");
  (void)reader::isTextEntryName(name);
  const auto flags = reader::rarArchiveFlags(bytes);
  NAME_FUZZ_CHECK(flags.isRar || (!flags.isSolid && !flags.isVolume && !flags.hasEncryptedHeaders),
                  "flags of something that is not RAR");
  return 0;
}
