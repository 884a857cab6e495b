/*
 * Scales row height with the title: size 20 gives 54, size 17 stays at 52.
 */
#include "web/contextmenu/WebContextMenuLayout.h"

#include <algorithm>

namespace webcontextmenu {

double rowMinimumHeight(double itemFontSize) { return std::max(2.7 * itemFontSize, 52.0); }

} // namespace webcontextmenu
