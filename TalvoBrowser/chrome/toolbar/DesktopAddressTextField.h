#pragma once
// The desktop address field: edits a text owned by the caller, reports Return
// and Escape, and takes the keyboard focus (selecting the whole address) when
// the caller raises its focus counter. It neither resolves nor loads anything.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/ScopedConnection.h"

class DesktopAddressTextField : public Gtk::Entry {
public:
  DesktopAddressTextField();
  ~DesktopAddressTextField() override;

  std::function<void(const std::string&)> textChanged; // every edit, written back to the caller
  std::function<void()> submit;                        // Return
  std::function<void()> cancel;                        // Escape

  // The placeholder and the accessible label in the current app language.
  void applyTexts();
  // Replaces the text only when it differs, so caret and selection survive.
  void setBoundText(const std::string& text);
  // Replaces the text as an edit of the person's (reported through textChanged), caret at its end.
  void pasteText(const std::string& text);
  // A value other than the last one acted on asks for focus. A request while
  // the field is disabled is consumed without effect.
  void setFocusRequest(std::int64_t request);
  void setFieldEnabled(bool enabled);

  bool holdsFocus() const;
  // A focus request waits for the field's window (for tests).
  bool hasPendingFocusRequest() const { return needsFocus; }

private:
  void focusIfNeeded();

  std::optional<std::int64_t> lastFocusRequest;
  bool needsFocus = false;
  bool updating = false;
  runtime::ScopedConnection activeWatch;
};
