#pragma once
// The AI centre: a card with a header (the provider and model menus on the
// chat tab, a title elsewhere, the history's clear button, the close button),
// the tab picker and the tab's content; over it, as modal layers, the
// provider editor, a chat's detail and the clear-history question. The same
// view serves the centre over the page and the AI tab. It owns its model;
// closing the view stops a running answer.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "ai/center/TalvoAICenterModel.h"
#include "ai/views/TalvoAICenterParts.h"
#include "ai/views/TalvoAIChatView.h"
#include "ai/views/TalvoAIHistoryView.h"
#include "ai/views/TalvoAIProviderEditor.h"
#include "ai/views/TalvoAISettingsView.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

struct TalvoAICenterViewInputs {
  std::function<void()> dismiss;
  std::function<void(const foundation::URL&)> openURL;
  bool showsCloseButton = true;
  bool isModalPresentation = true;
};

class TalvoAICenterView : public Gtk::Box {
public:
  TalvoAICenterView(std::unique_ptr<TalvoAICenterModel> model, TalvoAICenterViewInputs inputs);
  ~TalvoAICenterView() override;

  TalvoAICenterModel& model() { return *model_; }
  const TalvoAICenterModel& model() const { return *model_; }
  // Runs the initial action or prompt once the view is on screen.
  void start() { model_->start(); }

  // Settings: the editor for a stored provider, or for a new one.
  void editProvider(const TalvoAIProvider& provider);
  void startAddingProvider();
  void closeEditor();
  void showHistoryDetail(const TalvoAIHistoryEntry& entry);
  void closeHistoryDetail();
  void openHistoryPage(const TalvoAIHistoryEntry& entry);
  // Escape closes the topmost layer, or the centre when it has a close button.
  void escape();

  bool isOverlayPresented() const;
  TalvoAIProviderEditor* editor() { return editor_.get(); }
  TalvoAIHistoryDetail* historyDetail() { return detail ? &detail->panel : nullptr; }
  TalvoAIChatView& chat() { return chatView; }
  TalvoAISettingsView& settings() { return settingsView; }
  TalvoAIHistoryView& history() { return historyView; }

private:
  void refresh();
  void refreshLayers();
  void applyTexts();
  void showClearConfirmation(bool shown);

  std::unique_ptr<TalvoAICenterModel> model_;
  TalvoAICenterViewInputs inputs;
  Gtk::Overlay root;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 0};
  TalvoAILayer cardLayer;
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 16};
  TalvoAIProviderMenus menus;
  Gtk::Label title;
  Gtk::Box headerSpacer;
  Gtk::Button clearButton, closeButton;
  Gtk::Box tabPicker{Gtk::Orientation::HORIZONTAL, 0};
  std::vector<std::pair<TalvoAICenterTab, Gtk::ToggleButton*>> tabButtons;
  Gtk::Separator divider;
  Gtk::Stack content;
  TalvoAISettingsView settingsView;
  TalvoAIHistoryView historyView;
  TalvoAIChatView chatView;

  std::unique_ptr<TalvoAIProviderEditor> editor_;
  // The detail panel and its layer live and go together.
  struct DetailLayer {
    DetailLayer(TalvoAIHistoryEntry entry, std::function<void()> openPage, std::function<void()> close,
                PanelLayer::SizeRule rule, double backdropOpacity)
        : panel(std::move(entry), std::move(openPage), close), layer(panel, std::move(rule), backdropOpacity, close) {}
    TalvoAIHistoryDetail panel;
    TalvoAILayer layer;
  };
  std::unique_ptr<DetailLayer> detail;
  TalvoAIConfirmCard clearCard;
  TalvoAILayer clearLayer;
  bool syncingTabs = false;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
