#pragma once
// What the window asks of the device: turning the screen and sharing a file.
#include "foundation/URL.h"

class BrowserDeviceOperations {
public:
  virtual void rotateScreen() = 0;
  virtual void shareFile(const foundation::URL& file) = 0;

protected:
  ~BrowserDeviceOperations() = default;
};
