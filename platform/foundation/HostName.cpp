/*
 * Converts host names in both directions with one ICU converter, opened on first use and then
 * kept. Both public functions pass their ICU call to the same routine, which grows the buffer and
 * decides which label errors count.
 */
#include "foundation/HostName.h"

#include <unicode/uidna.h>

#include <memory>

namespace foundation {
namespace {

struct IdnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

const UIDNA* idna() {
  // If opening fails, the null result stays and each later conversion returns nullopt.
  static const std::unique_ptr<UIDNA, IdnaClose> converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaClose> made(uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
        &status));
    return U_FAILURE(status) ? nullptr : std::move(made);
  }();
  return converter.get();
}

constexpr std::uint32_t ignoredErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);

std::optional<std::string> converted(std::string_view host, Convert convert) {
  const UIDNA* converter = idna();
  // The length cap keeps the int32_t casts in range and the first buffer at no more than 4096 * 4
  // + 64 = 16448 bytes.
  if (!converter || host.empty() || host.size() > 4096) return std::nullopt;
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(converter, host.data(), static_cast<int32_t>(host.size()), out.data(),
                           static_cast<int32_t>(out.size()), &info, &status);
  // On overflow ICU returns the length it needs, so one retry at that size is enough; info and
  // status must start fresh.
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    out.assign(static_cast<std::size_t>(length), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = convert(converter, host.data(), static_cast<int32_t>(host.size()), out.data(),
                     static_cast<int32_t>(out.size()), &info, &status);
  }
  // ICU reports bad labels in info.errors while status can still read success, so both are tested.
  if (U_FAILURE(status) || (info.errors & ~ignoredErrors) != 0 || length <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

} // namespace

std::optional<std::string> asciiHostName(std::string_view host) { return converted(host, uidna_nameToASCII_UTF8); }

std::optional<std::string> unicodeHostName(std::string_view host) { return converted(host, uidna_nameToUnicodeUTF8); }

} // namespace foundation
