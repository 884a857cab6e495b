#pragma once
// The text in a browser window's title bar.
#include <string>
#include <string_view>

// "<tab title> — <program>", or the program's name alone when the tab has no title.
std::string browserWindowTitle(std::string_view tabTitle, std::string_view programName);
