#pragma once
// The text in a browser window's title bar.
#include <string>
#include <string_view>

// "<tab title> — <program>", or the program's name alone when the tab has no title.
std::string browserWindowTitle(std::string_view tabTitle, std::string_view programName);
// "<book title> — <program>" with the book's title isolated and the line set in the program
// language's direction, so that a right-to-left title leaves the separator and the program's
// name after it; the program's name alone without a title.
std::string bookWindowTitle(std::string_view bookTitle, std::string_view programName);
