#pragma once
// The provider editor: type, name, service address, API key and model of one
// provider, checked when saved, with a confirmed delete for a stored one. It
// edits its own copy; the presenter stores it. The stored key is never
// shown: the key field starts empty and only its placeholder says a key is
// stored. The typed key leaves the field when the editor closes.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/TalvoAIModels.h"
#include "ai/views/TalvoAICenterParts.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

struct TalvoAIProviderEditorInputs {
  using Outcome = std::function<void(std::optional<std::string> error)>; // none: done
  TalvoAIProvider provider;
  bool isExisting = false;
  // The provider as checked and the new key (none keeps the stored one).
  std::function<void(TalvoAIProvider, std::optional<std::string>, Outcome)> save;
  // Empty: no delete button.
  std::function<void(Outcome)> remove;
  std::function<void()> dismiss;
};

class TalvoAIProviderEditor : public Gtk::Overlay {
public:
  explicit TalvoAIProviderEditor(TalvoAIProviderEditorInputs inputs);
  ~TalvoAIProviderEditor() override;

  // The keyring answered whether a key is stored.
  void setHasStoredCredential(bool stored);
  // Escape: the delete question goes first, then the editor.
  void escape();

  const TalvoAIProvider& provider() const { return edited; }

private:
  void selectType(TalvoAIProviderType type);
  void submit();
  void performDelete();
  void showError(const std::string& message);
  void syncFields();
  void refreshKeyField();
  void applyTexts();
  Gtk::Box& labeledField(Gtk::Label& caption, Gtk::Widget& field);
  void close();

  TalvoAIProviderEditorInputs inputs;
  TalvoAIProvider edited;
  bool hasStoredCredential = false;
  bool isCredentialVisible = false;
  bool working = false; // a save or delete waits for the keyring
  bool syncing = false;

  Gtk::Box panel{Gtk::Orientation::VERTICAL, 0};
  TalvoAILayer layer;
  Gtk::ScrolledWindow scroller;
  Gtk::Box form{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label title, typeCaption, nameCaption, baseCaption, keyCaption, modelCaption, errorLine;
  Gtk::Grid typeGrid;
  std::vector<std::pair<TalvoAIProviderType, Gtk::Button*>> typeChips;
  Gtk::Entry name, baseURL, key, model;
  Gtk::Box keyRow{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button showKey;
  Gtk::Separator divider;
  Gtk::Box footer{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button deleteButton, cancelButton, saveButton;
  TalvoAIConfirmCard deleteCard;
  TalvoAILayer deleteLayer;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageConnection;
};
