// Times decoding of a 32 MiB GB 18030 book: once as it comes (UTF-8 fails,
// GB 18030 wins), once with a last byte that no multi-byte candidate accepts,
// so every candidate converts the data and Latin-1 finally fails the
// readability test.
#include "SyntheticBooks.h"
#include "reader/formats/ReaderDocument.h"

#include <unicode/ucnv.h>

#include <chrono>
#include <cstdio>

namespace {

std::string toGb18030(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(utf8.size() + 16, '\0');
  const int32_t n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                 static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "conversion failed: %s\n", u_errorName(status));
    std::exit(1);
  }
  out.resize(static_cast<std::size_t>(n));
  return out;
}

double bestSeconds(const std::string& data, const char* label) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = reader::ReaderDocument::decodeText(data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    if (run == 0)
      std::printf("%-34s %s\n", label,
                  result ? "decoded" : std::string(reader::localizationKey(result.error())).c_str());
  }
  return best;
}

} // namespace

int main() {
  constexpr std::size_t limit = 33'554'432; // a long novel, as the figures below have always been taken
  std::string gb = toGb18030(readerbench::novel(limit * 2, 2000));
  gb.resize(limit - 1);
  // Cut on a character boundary: drop a trailing lead byte if one was split.
  while (!gb.empty() && static_cast<unsigned char>(gb.back()) >= 0x81) gb.pop_back();
  gb.resize(limit - 1, ' ');
  gb.push_back('\n');
  std::printf("input: %zu bytes of GB 18030\n", gb.size());
  const double valid = bestSeconds(gb, "GB 18030 book:");
  std::string worst = gb;
  worst.back() = static_cast<char>(0xFF);
  const double allCandidates = bestSeconds(worst, "bad last byte (Latin-1 after all):");
  std::printf("decode 32 MiB GB 18030: %.3f s\n", valid);
  std::printf("decode 32 MiB, every candidate tried: %.3f s (target < 1.5 s)\n", allCandidates);
  return 0;
}
