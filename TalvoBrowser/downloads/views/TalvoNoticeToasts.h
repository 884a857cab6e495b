#pragma once
// The capsule notices over the window: the application icon and one message
// of at most two lines. The failure toast always says "download.invalidLink";
// the confirmation toast shows whatever key the window gives it. They keep no
// state and no timers: the window shows them while their state is set.
#include <gtkmm.h>

#include <string>

#include "runtime/ScopedConnection.h"

class TalvoToastCapsule : public Gtk::Box {
public:
  TalvoToastCapsule(std::string messageKey, const char* accessibilityIdentifier);
  ~TalvoToastCapsule() override;

  void setMessageKey(std::string messageKey);
  const std::string& messageKey() const { return key; }
  std::string text() const { return label.get_text(); }

private:
  void applyTexts();

  std::string key;
  Gtk::Picture icon;
  Gtk::Label label;
  runtime::ScopedConnection languageConnection;
};

class TalvoConfirmationToast : public TalvoToastCapsule {
public:
  explicit TalvoConfirmationToast(std::string messageKey);
};

class TalvoDownloadFailureToast : public TalvoToastCapsule {
public:
  TalvoDownloadFailureToast();
};
