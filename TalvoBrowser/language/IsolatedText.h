#pragma once
// A name from outside the program (a book's, a chapter's or a page's title) set
// among the program's own words keeps its own direction: a right-to-left title
// would otherwise pull the separator and the words after it to its side.
#include <string>
#include <string_view>

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE; an empty text stays empty.
std::string isolatedText(std::string_view text);
