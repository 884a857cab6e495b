#pragma once
// The window's content under a cover, for a screen that takes the whole window.
class BrowserContentCover {
public:
  // Hides (true) or shows again the window's content: neither drawn nor read out.
  virtual void hideContent(bool hidden) = 0;

protected:
  ~BrowserContentCover() = default;
};
