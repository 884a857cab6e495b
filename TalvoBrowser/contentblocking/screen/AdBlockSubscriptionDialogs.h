#pragma once
// The two subscription dialogs of the ad-block screen, each a scrim over the
// whole screen with a fixed-width card: the delete confirmation of a list of
// the user's own, and the progress of an update run. Clicks on the scrim do
// nothing; the screen decides which dialog is shown and which is covered.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "contentblocking/AdBlockState.h"

// A full-width button at the foot of a dialog card.
class AdBlockDialogButton : public Gtk::Button {
public:
  AdBlockDialogButton(std::string key, const char* name, bool isDestructive, std::function<void()> action);
  void applyTexts();

private:
  std::string key;
  Gtk::Label text;
};

// The scrim and the card a dialog's content goes in.
class AdBlockDialogFrame : public Gtk::Box {
public:
  static constexpr int cardWidth = 284;

  explicit AdBlockDialogFrame(const char* name);
  // A dialog under another takes no input and is hidden from accessibility.
  void setCovered(bool covered);

protected:
  Gtk::Box card{Gtk::Orientation::VERTICAL};
};

class AdBlockDeleteSubscriptionDialog : public AdBlockDialogFrame {
public:
  AdBlockDeleteSubscriptionDialog(std::function<void()> confirm, std::function<void()> cancel);

  // The copy taken when the confirmation opened.
  void setSubject(const AdBlockSubscription& subscription);
  void applyTexts();
  Gtk::Button& cancelButton() { return cancel_; }

private:
  Gtk::Label title;
  Gtk::Label subject;
  AdBlockDialogButton delete_;
  AdBlockDialogButton cancel_;
};

class AdBlockUpdateProgressDialog : public AdBlockDialogFrame {
public:
  explicit AdBlockUpdateProgressDialog(std::function<void()> cancel);

  // The localised counter, "2/5".
  void setProgressText(const std::string& text);
  void applyTexts();
  Gtk::Button& cancelButton() { return cancel_; }

private:
  Gtk::Label title;
  Gtk::Label note;
  AdBlockDialogButton cancel_;
};
