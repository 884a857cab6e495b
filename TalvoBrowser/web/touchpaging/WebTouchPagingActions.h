#pragma once
// What paging by clicks does to one page. The window binds them to the page
// and applies the direction switch; the long press asks for the page's
// context menu at a point of the page view and learns whether one was shown.
#include <functional>

struct WebTouchPagingActions {
  std::function<void()> pageUp;
  std::function<void()> pageDown;
  std::function<void()> jumpToTop;
  std::function<void()> jumpToBottom;
  std::function<void(double x, double y, std::function<void(bool shown)> answer)> requestContextMenu;
};
