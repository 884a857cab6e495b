#pragma once
// What the stick and the action buttons share: a round, focusable widget hit
// only inside its circle, that plays while input is enabled and hands its
// pointer, keys and activation to the layout editor while editing.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "virtualcontroller/views/VirtualControllerPointerInput.h"

class VirtualControllerControlView : public Gtk::Widget {
public:
  // While editing: the editor gets the pointer, keys and activation.
  std::function<bool(const VirtualControllerPointerEvent&)> onEditorPointer;
  std::function<bool(guint keyval, Gdk::ModifierType state)> onEditorKey;
  std::function<bool()> onEditorActivate;
  // A right click or the menu key while editing, at a point of the widget.
  std::function<void(double x, double y)> onContextMenu;

  bool inputEnabled() const { return inputEnabled_; }
  bool isEditing() const { return isEditing_; }
  bool isSelected() const { return isSelected_; }
  double visualOpacity() const { return visualOpacity_; }
  void setInputEnabled(bool enabled);
  void setEditing(bool editing);
  void setSelected(bool selected);
  void setVisualOpacity(double opacity);

  // Return while playing (a short press or push) or while editing (select or ask for the mapping).
  virtual bool accessibilityActivate() = 0;

protected:
  explicit VirtualControllerControlView(const char* typeName);
  ~VirtualControllerControlView() override;

  // Playing input from the pointer and the keyboard.
  virtual bool playPointer(const VirtualControllerPointerEvent& event) = 0;
  virtual bool playKey(guint keyval) = 0;
  // Input was turned off: drop what is held.
  virtual void inputDisabled() = 0;
  virtual void stateChanged();

  bool contains_vfunc(double x, double y) const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;

private:
  bool handlePointer(const VirtualControllerPointerEvent& event);
  bool handleKey(guint keyval, Gdk::ModifierType state);

  bool inputEnabled_ = true;
  bool isEditing_ = false;
  bool isSelected_ = false;
  double visualOpacity_ = 0.55;
};
