#pragma once
// What the parts that run or publish commands ask of the window: the commands
// it publishes and whether it takes them now.
class BrowserCommandContextHost {
public:
  // A part's command changed: the window publishes its commands again.
  virtual void publishCommandContext() = 0;
  // The chrome takes commands: no panel of the shell over it.
  virtual bool acceptsCommands() = 0;
  // The selected tab shows its web page (not the home page, the bookshelf or an AI chat).
  virtual bool isWebContentActive() = 0;

protected:
  ~BrowserCommandContextHost() = default;
};
