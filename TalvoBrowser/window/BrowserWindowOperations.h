#pragma once
// What the root view does for the screens it owns, besides their presentation.
#include "foundation/URL.h"

struct WindowOverviewConfiguration;

class BrowserWindowOperations {
public:
  // A screen's command changed: the window publishes its commands again.
  virtual void publishCommandContext() = 0;
  // The chrome takes commands: no panel of the shell over it.
  virtual bool acceptsCommands() = 0;
  // The selected tab shows its web page (not the home page, the bookshelf or an AI chat).
  virtual bool isWebContentActive() = 0;
  // Hides (true) or shows again the window's content under a cover: neither drawn nor read out.
  virtual void hideContent(bool hidden) = 0;
  virtual WindowOverviewConfiguration overviewConfiguration() = 0;
  virtual void rotateScreen() = 0;
  virtual void shareFile(const foundation::URL& file) = 0;

protected:
  ~BrowserWindowOperations() = default;
};
