#pragma once
// Builds synthetic book texts with lines at chosen UTF-16 offsets.
#include "foundation/Utf16.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace readertest {

class BookBuilder {
public:
  // Appends a line (a line feed is added).
  BookBuilder& line(std::string_view text) {
    body += text;
    body += '\n';
    return *this;
  }
  // Pads with filler lines of ASCII text so the next line starts at `offset`
  // (UTF-16 units); a gap shorter than two units is filled with line feeds.
  BookBuilder& padTo(std::int64_t offset, std::int64_t fillerLength = 70) {
    std::int64_t now = length();
    while (now < offset) {
      const std::int64_t gap = offset - now;
      if (gap >= 2) {
        const std::int64_t n = std::min<std::int64_t>(gap - 1, fillerLength);
        body += std::string(static_cast<std::size_t>(n), 'w');
        body += '\n';
        now += n + 1;
      } else {
        body += '\n';
        ++now;
      }
    }
    return *this;
  }
  std::int64_t length() const { return static_cast<std::int64_t>(foundation::utf16Length(body)); }
  const std::string& text() const { return body; }

private:
  std::string body;
};

inline std::string chineseNumber(int n) {
  static const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (n < 10) return digits[n];
  if (n < 20) return std::string("十") + (n % 10 ? digits[n % 10] : "");
  if (n < 100) return std::string(digits[n / 10]) + "十" + (n % 10 ? digits[n % 10] : "");
  return std::to_string(n);
}

} // namespace readertest
