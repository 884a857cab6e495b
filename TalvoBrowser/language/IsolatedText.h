#pragma once
// A name from outside the program (a book's or a chapter's title) set among
// the program's own words keeps its own direction: a right-to-left title
// would otherwise pull the separator and the words after it to its side.
#include <string>
#include <string_view>

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE; an empty text stays empty.
std::string isolatedText(std::string_view text);
// The mark (LEFT-TO-RIGHT or RIGHT-TO-LEFT MARK) that gives a line beginning with an isolated
// text the direction of the program's language: renderers that take a line's direction from
// its first letter, window managers' title bars among them, would otherwise take the title's.
std::string_view lineDirectionMark(std::string_view languageTag);
