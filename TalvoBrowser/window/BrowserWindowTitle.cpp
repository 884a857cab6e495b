#include "window/BrowserWindowTitle.h"

std::string browserWindowTitle(std::string_view tabTitle, std::string_view programName) {
  constexpr std::string_view blank = " \t\r\n";
  const auto first = tabTitle.find_first_not_of(blank);
  if (first == std::string_view::npos) return std::string(programName);
  const auto title = tabTitle.substr(first, tabTitle.find_last_not_of(blank) - first + 1);
  return std::string(title) + " \u2014 " + std::string(programName);
}
