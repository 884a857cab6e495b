/*
 * Hands the parent window and the text straight on to the general share sheet.
 */
#include "web/contextmenu/WebContextShareSheet.h"

#include "export/ShareSheet.h"

void WebContextShareSheet::present(Gtk::Window& parent, const std::string& text) { ShareSheet::present(parent, text); }
