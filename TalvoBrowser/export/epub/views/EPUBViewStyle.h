#pragma once
// The look shared by the EPUB sheet, forms and progress card.
#include <gtkmm.h>

#include <string_view>

namespace epubviews {

void installStyle(const Glib::RefPtr<Gdk::Display>& display);

// Not empty once white space and line breaks are trimmed from both ends.
bool isValidName(std::string_view name);

} // namespace epubviews
