#pragma once
// The form for a custom search engine: a name and a URL template with "%s"
// where the search terms go. The template is checked as it is typed; Save is
// enabled only for input the engine catalogue accepts and hands both texts
// on exactly as typed. The form stores nothing itself.
#include <gtkmm.h>

#include <string>

#include "runtime/ScopedConnection.h"

// The search settings' answers to the form.
class TalvoAddSearchEngineOwner {
public:
  // Back: the form closes without saving.
  virtual void leaveAddForm() = 0;
  // Both texts exactly as typed, once the input can be saved.
  virtual void saveCustomEngine(const std::string& name, const std::string& templateText) = 0;

protected:
  ~TalvoAddSearchEngineOwner() = default;
};

class TalvoAddSearchEngineView : public Gtk::Box {
public:
  enum class Field { name, templateText };

  // The owner outlives the form.
  explicit TalvoAddSearchEngineView(TalvoAddSearchEngineOwner& owner);
  ~TalvoAddSearchEngineView() override;

  // The checks, from the texts alone.
  static bool showsTemplateError(const std::string& templateText);
  static bool canSave(const std::string& name, const std::string& templateText);

  std::string name() const;
  std::string templateText() const;
  bool canSave() const { return canSave(name(), templateText()); }
  bool showsTemplateError() const { return showsTemplateError(templateText()); }
  // Asks the owner to save when the input can be saved (Save, Return); otherwise nothing.
  void submit();

private:
  void refreshChecks();
  void applyTexts();

  TalvoAddSearchEngineOwner& owner;

  Gtk::ScrolledWindow form;
  Gtk::Box sections{Gtk::Orientation::VERTICAL, 24};
  Gtk::Box nameSection{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label nameCaption;
  Gtk::Entry nameEntry;
  Gtk::Box templateSection{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label templateCaption;
  Gtk::Overlay templateFrame;
  Gtk::ScrolledWindow templateScroller;
  Gtk::TextView templateView;
  Gtk::Label templatePlaceholder;
  Gtk::Label hintLabel;
  Gtk::Label errorLabel;
  Gtk::Box footer{Gtk::Orientation::HORIZONTAL};
  Gtk::Button back;
  Gtk::Button save;
  runtime::ScopedConnection languageConnection;
};
