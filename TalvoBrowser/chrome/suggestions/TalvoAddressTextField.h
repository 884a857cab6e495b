#pragma once
// The one-line field of the address input sheet: edits a text owned by the
// caller, takes the keyboard focus with its whole text selected when first
// shown and on every new focus request, and reports Return.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TalvoAddressTextField : public Gtk::Entry {
public:
  explicit TalvoAddressTextField(std::int64_t focusRequest = 0);
  ~TalvoAddressTextField() override;

  std::function<void(const std::string&)> textChanged; // every edit
  std::function<void()> submit;                        // Return, whatever the text

  // Replaces the text only when it differs, so caret and selection survive.
  void setBoundText(const std::string& text);
  // A value other than the last one acted on asks for focus and selects all.
  void setFocusRequest(std::int64_t request);
  // The placeholder and accessible label in the current app language.
  void applyTexts();

  bool hasPendingFocusRequest() const { return needsFocus; }
  // The keyboard focus is in the field (its inner text widget holds it).
  bool holdsFocus() const;

private:
  void focusIfNeeded();

  std::optional<std::int64_t> lastFocusRequest;
  bool needsFocus = true; // the field takes the focus when first shown
  bool updating = false;
};
