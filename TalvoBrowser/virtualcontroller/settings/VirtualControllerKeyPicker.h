#pragma once
// Edits one binding: a typed combination, taps in the list of keys or one of
// three examples. Save hands the binding to the presenter, which closes the
// picker when the model took it; the picker never closes itself.
#include <gtkmm.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller/ControllerBinding.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/settings/VirtualControllerFormSection.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"

class VirtualControllerSessionModel;

// The presenter's answers to the picker.
class VirtualControllerKeyPickerOwner {
public:
  // For the key the picker was opened on; true when the model took the binding.
  virtual bool saveKeyBinding(const ControllerBinding& binding) = 0;
  virtual void cancelKeyPicker() = 0;

protected:
  ~VirtualControllerKeyPickerOwner() = default;
};

class VirtualControllerKeyPicker : public Gtk::Box {
public:
  // The owner outlives the picker.
  VirtualControllerKeyPicker(VirtualControllerSessionModel& model, std::string title,
                             VirtualControllerKeyPickerOwner& owner, std::string keyExpression);

  bool consoleMode() const;
  std::optional<ControllerBinding> parsedBinding() const;
  std::string keyExpression() const { return entry.get_text(); }

  Gtk::Button& cancelButton() { return cancel_; }

private:
  struct KeyRow {
    ControllerKey key;
    Gtk::Button* button = nullptr;
    Gtk::Image* checkmark = nullptr;
  };
  void update();
  void rebuildKeyRows();
  void toggle(const ControllerKey& key);
  std::vector<ControllerKey> consoleKeys() const;

  VirtualControllerSessionModel& model;
  std::string title;
  VirtualControllerKeyPickerOwner& owner;

  Gtk::Box bar{Gtk::Orientation::HORIZONTAL};
  Gtk::Button cancel_;
  Gtk::Label titleLabel;
  Gtk::Button save_;
  Gtk::ScrolledWindow scroller;
  Gtk::Box form{Gtk::Orientation::VERTICAL};
  VirtualControllerFormSection entrySection;
  Gtk::Entry entry;
  Gtk::Label entryError;
  VirtualControllerFormSection selectedSection;
  Gtk::Label selectedKeys;
  Gtk::Box examples{Gtk::Orientation::HORIZONTAL};
  std::vector<Gtk::Button*> exampleButtons;
  VirtualControllerFormSection availableSection;
  std::vector<KeyRow> keyRows;
  bool rowsInConsoleMode = false;
  VirtualControllerProfileErrorSection errorSection;
  VirtualControllerFormSection editingSection;
  Gtk::Label editingNote;
  runtime::ScopedConnection changed;
};
