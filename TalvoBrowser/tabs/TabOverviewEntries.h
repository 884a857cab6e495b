#pragma once
// The decisions of the tab overview panel, apart from its widgets: which
// entries a section lists and in what order, what each entry shows, what
// selecting or closing it does, and how large the panel is.
#include <functional>
#include <string>
#include <vector>

#include "tabs/WindowOverviewModels.h"

// Tabs of the section's privacy that show a page, then (regular section only)
// the reader windows; newest activity first.
std::vector<WindowOverviewItem> overviewEntries(const WindowOverviewConfiguration& configuration,
                                                bool showsPrivateTabs);

enum class OverviewEntryIcon { globe, lock, book };

struct OverviewEntryPresentation {
  OverviewEntryIcon icon = OverviewEntryIcon::globe;
  std::string title;              // user data, shown verbatim
  std::string subtitle;
  std::string accessibilityLabel;
  bool isSelected = false;

  bool operator==(const OverviewEntryPresentation&) const = default;
};

// Texts in the current app language.
OverviewEntryPresentation presentation(const WindowOverviewItem& item,
                                       const WindowOverviewConfiguration& configuration);

// Tab: selectTab; reader window: selectReader unless it is already in front.
// Then closePanel in every case.
void selectEntry(const WindowOverviewItem& item, const WindowOverviewConfiguration& configuration,
                 const std::function<void()>& closePanel);
// Tab: closeTab; reader window: closeReader. The panel stays.
void closeEntry(const WindowOverviewItem& item, const WindowOverviewConfiguration& configuration);

struct OverviewPanelSize {
  int width = 0;
  int height = 0;
  bool operator==(const OverviewPanelSize&) const = default;
};

// max(0, min(W − 40, 760)) × max(0, min(H − 40, 640)).
OverviewPanelSize tabOverviewPanelSize(int areaWidth, int areaHeight);

// Whether a point of the area lies outside the centred panel.
bool isOnOverviewBackdrop(int areaWidth, int areaHeight, double x, double y);

// Black at 0.62 over dark colours, 0.42 otherwise.
double overviewBackdropOpacity(bool darkColorScheme);
