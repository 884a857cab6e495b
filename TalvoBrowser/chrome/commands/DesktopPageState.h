#pragma once
// What the commands read of the selected page, taken fresh whenever the page
// publishes a change.
struct DesktopPageState {
  bool canGoBack = false;
  bool canGoForward = false;
  bool isLoading = false;
  bool hasCurrentURL = false;
  double loadingProgress = 0;
  bool isNotSecure = false; // the shown page came over plain http
  // There is an address to load again: the page's own or the one that failed.
  bool canReload = false;

  bool operator==(const DesktopPageState&) const = default;
};
