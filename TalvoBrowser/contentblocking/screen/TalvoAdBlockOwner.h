#pragma once
// What the ad-block screen asks of the window that shows it.
#include <set>
#include <string>

#include "foundation/URL.h"

// Each request is for the scope the screen was shown for.
class TalvoAdBlockOwner {
public:
  virtual void setEnabled(bool on) = 0;
  virtual void setBuiltInEnabled(bool on) = 0;
  virtual void saveCustomRules(std::string text) = 0;
  virtual void setSubscription(const std::string& id, bool on) = 0;
  virtual void updateSubscriptions(const std::set<std::string>& ids) = 0;
  virtual void cancelSubscriptionUpdates(const std::set<std::string>& ids) = 0;
  virtual void addSubscription(const std::string& title, const foundation::URL& url) = 0;
  virtual void removeSubscription(const std::string& id) = 0;
  virtual void dismiss() = 0;

protected:
  ~TalvoAdBlockOwner() = default;
};
