#pragma once
// The window overview as the window configures it: its windows and how it closes.
struct WindowOverviewConfiguration;

class BrowserOverviewSource {
public:
  virtual WindowOverviewConfiguration overviewConfiguration() = 0;

protected:
  ~BrowserOverviewSource() = default;
};
