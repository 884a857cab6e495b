#pragma once
// What the ad-block screen's pages and rows ask of the screen that holds
// them, by name: the pages show what they are given and change nothing
// themselves.
#include <string>

#include "contentblocking/AdBlockState.h"
#include "foundation/URL.h"

class AdBlockPageRequests {
public:
  // The settings page.
  virtual void setEnabled(bool on) = 0;
  virtual void setBuiltInEnabled(bool on) = 0;
  virtual void openCustomRules() = 0;
  virtual void showSubscriptions() = 0;
  virtual void dismiss() = 0;
  // Back from the custom rules or the subscriptions.
  virtual void showSettings() = 0;
  // The custom rules page: the text is handed on unchanged.
  virtual void showRuleHelp() = 0;
  virtual void saveCustomRules(std::string text) = 0;
  // The subscriptions page and its rows.
  virtual void updateSubscriptions() = 0;
  virtual void openNewSubscription() = 0;
  virtual void setSubscription(const std::string& id, bool on) = 0;
  virtual void downloadIfMissing(const AdBlockSubscription& subscription) = 0;
  virtual void askDelete(const AdBlockSubscription& subscription) = 0;
  // The new subscription's form: the trimmed title and the address.
  virtual void addSubscription(const std::string& title, const foundation::URL& url) = 0;

protected:
  ~AdBlockPageRequests() = default;
};
