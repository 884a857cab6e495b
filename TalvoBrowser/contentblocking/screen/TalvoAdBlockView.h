#pragma once
// The ad-block settings screen, laid over the window: a centred panel with one
// page at a time (the settings, the custom rules, the subscriptions and the
// form for a new one), its dialogs above it (rule syntax help < delete
// confirmation < update progress) and a toast at the bottom. It owns no model: it shows the values the
// window passes and reports every change through the actions; what it keeps
// is view state (the page, the unsaved rule text, the open dialog, the toast
// and the update run).
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/panels/PanelLayer.h"
#include "contentblocking/AdBlockScreenLayout.h"
#include "contentblocking/AdBlockState.h"
#include "contentblocking/AdBlockUpdateRun.h"
#include "contentblocking/screen/AdBlockPageRequests.h"
#include "contentblocking/screen/AdBlockScreenStyle.h"
#include "contentblocking/screen/TalvoAdBlockOwner.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class AdBlockSettingsPage;
class AdBlockCustomRulesPage;
class AdBlockRuleHelpDialog;
class AdBlockSubscriptionsPage;
class AdBlockNewSubscriptionPage;
class AdBlockDeleteSubscriptionDialog;
class AdBlockUpdateProgressDialog;

enum class AdBlockScreen { settings, customRules, subscriptions, newSubscription };

struct TalvoAdBlockValues {
  AdBlockState state;
  AdBlockSelection selection;
  std::optional<AdBlockScope> scope; // absent: the global settings
  std::set<std::string> downloadingIDs;
};

class TalvoAdBlockView : public Gtk::Box, private AdBlockPageRequests {
public:
  // Room left around the panel for its shadow.
  static constexpr int shadowRoom = 30;

  // The owner outlives the screen.
  TalvoAdBlockView(TalvoAdBlockValues values, TalvoAdBlockOwner& owner);
  ~TalvoAdBlockView() override;

  // New values from the window; the view state stays as it is.
  void update(TalvoAdBlockValues values);
  // Shows an already localised text for 2 s; a newer text replaces it at once.
  void showToast(const std::string& text);

  const std::optional<AdBlockScope>& scope() const { return values.scope; }
  AdBlockScreen screen() const { return screen_; }
  bool showsHelp() const { return showsHelp_; }
  const std::optional<AdBlockSubscription>& deleteCandidate() const { return deleteCandidate_; }
  bool isUpdating() const { return updateRun.isActive(); }
  bool isDialogPresented() const;
  const std::optional<std::string>& toastMessage() const { return toast; }
  std::string rulesDraft() const;
  AdBlockPanelSize panelSize() const;
  const AdBlockFontSizes& fontSizes() const { return fonts; }

  // Escape: acts on the topmost dialog (progress, delete, help), else goes
  // back a page, else closes the screen.
  void cancel();

private:
  void setScreen(AdBlockScreen screen);
  void setShowsHelp(bool shows);
  // What the pages ask for.
  void setEnabled(bool on) override;
  void setBuiltInEnabled(bool on) override;
  void openCustomRules() override;
  void showSubscriptions() override;
  void dismiss() override;
  void showSettings() override;
  void showRuleHelp() override;
  void saveCustomRules(std::string text) override;
  void updateSubscriptions() override;
  void openNewSubscription() override;
  void setSubscription(const std::string& id, bool on) override;
  void downloadIfMissing(const AdBlockSubscription& subscription) override;
  void askDelete(const AdBlockSubscription& subscription) override;
  void addSubscription(const std::string& title, const foundation::URL& url) override;
  void setDeleteCandidate(std::optional<AdBlockSubscription> candidate);
  void confirmDeleteSubscription();
  // Shows, covers and focuses the dialogs after any change of the three.
  void refreshDialogs();
  void applyTexts();
  void applyLook();

  TalvoAdBlockValues values;
  TalvoAdBlockOwner& actions;
  AdBlockScreen screen_ = AdBlockScreen::settings;
  bool showsHelp_ = false;
  std::optional<AdBlockSubscription> deleteCandidate_;
  std::optional<std::string> toast;
  AdBlockFontSizes fonts;
  AdBlockScreenStyle style;
  AdBlockUpdateRun updateRun;

  Gtk::Overlay root;
  Gtk::Box panelFrame;
  Gtk::Stack pages;
  std::unique_ptr<AdBlockSettingsPage> settingsPage;
  std::unique_ptr<AdBlockCustomRulesPage> customRulesPage;
  std::unique_ptr<AdBlockSubscriptionsPage> subscriptionsPage;
  std::unique_ptr<AdBlockNewSubscriptionPage> newSubscriptionPage;
  std::unique_ptr<AdBlockRuleHelpDialog> helpDialog;
  std::unique_ptr<AdBlockDeleteSubscriptionDialog> deleteDialog;
  std::unique_ptr<AdBlockUpdateProgressDialog> progressDialog;
  // The dialog on top when last shown, so focus moves only when that changes.
  Gtk::Widget* topDialog = nullptr;
  Gtk::Label toastLabel;
  std::unique_ptr<PanelLayer> layer;
  runtime::SourceGroup toastExpiries;
  runtime::ConnectionSet connections;
};
