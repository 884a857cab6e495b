/*
 * Builds title bar text from a trimmed title and the program's name, falling back to the name
 * alone when trimming leaves nothing.
 */
#include "window/BrowserWindowTitle.h"

#include "language/AppLanguage.h"
#include "language/IsolatedText.h"

namespace {

// The result is a view into the argument. For "  A b\n" first is 2 and the last kept index 4,
// giving length 3, "A b".
std::string_view trimmedTitle(std::string_view title) {
  constexpr std::string_view blank = " \t\r\n";
  const auto first = title.find_first_not_of(blank);
  if (first == std::string_view::npos) return {};
  return title.substr(first, title.find_last_not_of(blank) - first + 1);
}

} // namespace

std::string browserWindowTitle(std::string_view tabTitle, std::string_view programName) {
  const auto title = trimmedTitle(tabTitle);
  if (title.empty()) return std::string(programName);
  return std::string(title) + " \u2014 " + std::string(programName);
}

std::string bookWindowTitle(std::string_view bookTitle, std::string_view programName) {
  const auto title = trimmedTitle(bookTitle);
  if (title.empty()) return std::string(programName);
  return std::string(lineDirectionMark(AppLanguage::currentTag())) + isolatedText(title) + " \u2014 " +
         std::string(programName);
}
