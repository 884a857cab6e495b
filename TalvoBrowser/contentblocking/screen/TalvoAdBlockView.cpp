/*
 * Builds the widgets once, then keeps them in step with new values from the window, requests from
 * the pages, and changes of language, colour scheme or text size. A page request either changes
 * view state here or goes on to the owner; the displayed values themselves change only when
 * update() brings new ones. Help, the delete candidate and the update run are the three dialog
 * conditions, and refreshDialogs() derives visibility, input and focus from them. The constructor
 * fills pages and dialogs before it connects signals, and the destructor disconnects before it
 * takes the widgets apart.
 */
#include "contentblocking/screen/TalvoAdBlockView.h"

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/screen/AdBlockCustomRulesPage.h"
#include "contentblocking/screen/AdBlockNewSubscriptionPage.h"
#include "contentblocking/screen/AdBlockRuleHelpDialog.h"
#include "contentblocking/screen/AdBlockSettingsPage.h"
#include "contentblocking/screen/AdBlockSubscriptionDialogs.h"
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"
#include "contentblocking/screen/AdBlockSubscriptionsPage.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

namespace {

constexpr double nightBackdrop = 0.62;
constexpr double dayBackdrop = 0.24;
constexpr int toastBottom = 42;
constexpr const char* settingsPageName = "settings";
constexpr const char* customRulesPageName = "customRules";
constexpr const char* subscriptionsPageName = "subscriptions";
constexpr const char* newSubscriptionPageName = "newSubscription";

// These names must be the ones under which the constructor adds the pages, because the stack finds
// its child by name. A value outside the enumeration falls through the switch and gives the
// settings page.
const char* pageName(AdBlockScreen screen) {
  switch (screen) {
  case AdBlockScreen::settings: return settingsPageName;
  case AdBlockScreen::customRules: return customRulesPageName;
  case AdBlockScreen::subscriptions: return subscriptionsPageName;
  case AdBlockScreen::newSubscription: return newSubscriptionPageName;
  }
  return settingsPageName;
}

// Adds the shadow room on both sides, so a 400 by 500 panel needs a 460 by 560 layer. If either
// panel dimension is zero the result is a default size, since adding the margins would turn an
// empty panel into a 60 pixel layer.
PanelSize layerSize(int areaWidth, int areaHeight) {
  const AdBlockPanelSize panel = adBlockPanelSize(areaWidth, areaHeight);
  if (panel.width == 0 || panel.height == 0) return {};
  return {panel.width + 2 * TalvoAdBlockView::shadowRoom, panel.height + 2 * TalvoAdBlockView::shadowRoom};
}

} // namespace

// The callbacks capture this while members declared after updateRun, such as toastLabel, do not
// exist yet. They may therefore run only after construction, not from within the constructor of
// the run.
TalvoAdBlockView::TalvoAdBlockView(TalvoAdBlockValues values_, TalvoAdBlockOwner& owner)
    : values(std::move(values_)), actions(owner),
      updateRun(AdBlockUpdateRun::Callbacks{
          .updateSubscriptions = [this](const AdBlockUpdateRun::IDs& ids) { actions.updateSubscriptions(ids); },
          .cancelSubscriptionUpdates =
              [this](const AdBlockUpdateRun::IDs& ids) { actions.cancelSubscriptionUpdates(ids); },
          .showToast = [this](const std::string& text) { showToast(text); },
      }) {
  set_name("ad-block-screen");
  set_hexpand(true);
  set_vexpand(true);

  // The base class is private, so make_unique could not convert *this by itself. Converting here,
  // where the base is accessible, gives the pages the request interface without exposing it to
  // other callers.
  AdBlockPageRequests& requests = *this;
  settingsPage = std::make_unique<AdBlockSettingsPage>(values.selection, values.scope, requests);
  customRulesPage = std::make_unique<AdBlockCustomRulesPage>(requests);
  subscriptionsPage = std::make_unique<AdBlockSubscriptionsPage>(requests);
  newSubscriptionPage = std::make_unique<AdBlockNewSubscriptionPage>(requests);
  helpDialog = std::make_unique<AdBlockRuleHelpDialog>([this] { setShowsHelp(false); });
  deleteDialog = std::make_unique<AdBlockDeleteSubscriptionDialog>([this] { confirmDeleteSubscription(); },
                                                                   [this] { setDeleteCandidate(std::nullopt); });
  progressDialog = std::make_unique<AdBlockUpdateProgressDialog>([this] { updateRun.cancelUpdateRun(); });

  pages.set_transition_type(Gtk::StackTransitionType::NONE);
  pages.add(*settingsPage, settingsPageName);
  pages.add(*customRulesPage, customRulesPageName);
  pages.add(*subscriptionsPage, subscriptionsPageName);
  pages.add(*newSubscriptionPage, newSubscriptionPageName);
  subscriptionsPage->show(values.state.subscriptions, values.selection, values.downloadingIDs,
                          values.scope.has_value());
  // update() hands the run a download set only when it differs from the previous one, so the
  // initial set has to be given here.
  updateRun.setDownloadingIDs(values.downloadingIDs);
  pages.set_visible_child(settingsPageName);
  pages.set_name("ad-block-panel");
  pages.add_css_class("talvo-adblock-panel");
  // Clips the pages to the panel's box. The shadow's room is the margin of panelFrame, which lies
  // outside this clip.
  pages.set_overflow(Gtk::Overflow::HIDDEN);
  pages.set_hexpand(true);
  pages.set_vexpand(true);
  setAccessibleModal(pages, true);
  panelFrame.set_margin(shadowRoom);
  panelFrame.append(pages);
  // The day shade is only a starting value; applyLook() sets the one for the current scheme at the
  // end of the constructor.
  layer = std::make_unique<PanelLayer>(panelFrame, layerSize, palvik::Rgba{0, 0, 0, dayBackdrop});

  toastLabel.set_name("ad-block-toast");
  toastLabel.add_css_class("talvo-adblock-toast");
  toastLabel.set_halign(Gtk::Align::CENTER);
  toastLabel.set_valign(Gtk::Align::END);
  toastLabel.set_margin_bottom(toastBottom);
  // The toast is the uppermost overlay, so as a target it would take clicks meant for the dialog
  // or page beneath it.
  toastLabel.set_can_target(false);
  toastLabel.set_visible(false);
  helpDialog->set_visible(false);
  deleteDialog->set_visible(false);
  progressDialog->set_visible(false);

  root.set_hexpand(true);
  root.set_vexpand(true);
  root.set_child(*layer);
  // Later overlays lie above earlier ones: help < delete < progress.
  root.add_overlay(*helpDialog);
  root.add_overlay(*deleteDialog);
  root.add_overlay(*progressDialog);
  root.add_overlay(toastLabel);
  append(root);

  dismissOnEscape(*this, [this] { cancel(); });
  // Starting and cancelling a run are not followed by a refresh of their own; the progress dialog
  // opens and closes through this signal.
  connections.add(updateRun.signalChanged().connect([this] { refreshDialogs(); }));
  connections.add(AppLanguage::signalChanged().connect([this] { applyTexts(); }));
  connections.add(
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyLook(); }));
  // There are no default settings without a display, hence the test. The text scale is read again
  // in applyLook(), so a change of font resolution has to trigger it just as a change of scheme
  // does.
  if (auto settings = Gtk::Settings::get_default())
    connections.add(settings->property_gtk_xft_dpi().signal_changed().connect([this] { applyLook(); }));
  applyLook();
}

// Members are destroyed in reverse order of declaration, so the page objects would go while the
// stack, declared before them, still had them as children. Signals are cut first so that none can
// refresh a view that is partly taken apart.
TalvoAdBlockView::~TalvoAdBlockView() {
  connections.reset();
  // The layer holds the panel as its child: let go of it before the pages go.
  pages.remove(*settingsPage);
  pages.remove(*customRulesPage);
  pages.remove(*subscriptionsPage);
  pages.remove(*newSubscriptionPage);
  root.unset_child();
  layer.reset();
}

// The new values are in place before anything is told of them, because refreshDialogs() reads the
// download set from values and may run while the update run takes in the new set. The rule editor
// is left alone, so an unsaved draft survives an update.
void TalvoAdBlockView::update(TalvoAdBlockValues next) {
  TalvoAdBlockValues previous = std::exchange(values, std::move(next));
  settingsPage->update(values.selection, values.scope);
  subscriptionsPage->show(values.state.subscriptions, values.selection, values.downloadingIDs,
                          values.scope.has_value());
  if (previous.downloadingIDs != values.downloadingIDs) updateRun.setDownloadingIDs(values.downloadingIDs);
  // The message belongs to the step from the old list to the new one, so an update that leaves the
  // subscriptions unchanged does not raise it again.
  if (previous.state.subscriptions != values.state.subscriptions &&
      hasNewlyFailedSubscription(previous.state.subscriptions, values.state.subscriptions)) {
    showToast(AppLanguage::localized("adBlock.updateFailedDisabled"));
  }
}

// A new text does not cancel the timers of earlier ones. Each expiry therefore passes on the text
// it was started for together with the one now stored, and the label stays visible if a text is
// left after that.
void TalvoAdBlockView::showToast(const std::string& text) {
  toast = text;
  toastLabel.set_text(text);
  toastLabel.set_visible(true);
  toastExpiries.add(runtime::runAfter(adBlockToastDuration, [this, text] {
    toast = adBlockToastAfterExpiry(toast, text);
    toastLabel.set_visible(toast.has_value());
  }));
}

bool TalvoAdBlockView::isDialogPresented() const {
  return showsHelp_ || deleteCandidate_.has_value() || updateRun.isActive();
}

std::string TalvoAdBlockView::rulesDraft() const { return customRulesPage->draft(); }

AdBlockPanelSize TalvoAdBlockView::panelSize() const { return {pages.get_width(), pages.get_height()}; }

// Tests the dialogs from the top of the stack down, and each call undoes one step. With a delete
// confirmation open over the subscriptions page, the first call clears the candidate, the second
// goes back to the settings and the third asks the owner to dismiss the screen.
void TalvoAdBlockView::cancel() {
  if (updateRun.isActive()) {
    updateRun.cancelUpdateRun();
    return;
  }
  if (deleteCandidate_) {
    setDeleteCandidate(std::nullopt);
    return;
  }
  if (showsHelp_) {
    setShowsHelp(false);
    return;
  }
  switch (screen_) {
  case AdBlockScreen::settings: actions.dismiss(); return;
  case AdBlockScreen::customRules:
  case AdBlockScreen::subscriptions: setScreen(AdBlockScreen::settings); return;
  case AdBlockScreen::newSubscription: setScreen(AdBlockScreen::subscriptions); return;
  }
}

void TalvoAdBlockView::setScreen(AdBlockScreen next) {
  screen_ = next;
  pages.set_visible_child(pageName(next));
  if (next == AdBlockScreen::newSubscription) newSubscriptionPage->titleField().grab_focus();
}

void TalvoAdBlockView::setShowsHelp(bool shows) {
  showsHelp_ = shows;
  refreshDialogs();
}

void TalvoAdBlockView::setEnabled(bool on) { actions.setEnabled(on); }

void TalvoAdBlockView::setBuiltInEnabled(bool on) { actions.setBuiltInEnabled(on); }

void TalvoAdBlockView::showSubscriptions() { setScreen(AdBlockScreen::subscriptions); }

void TalvoAdBlockView::dismiss() { actions.dismiss(); }

void TalvoAdBlockView::showSettings() { setScreen(AdBlockScreen::settings); }

void TalvoAdBlockView::showRuleHelp() { setShowsHelp(true); }

void TalvoAdBlockView::saveCustomRules(std::string text) { actions.saveCustomRules(std::move(text)); }

// The owner is not called here. It receives the ids from the run, through the callback set in the
// constructor.
void TalvoAdBlockView::updateSubscriptions() { updateRun.startUpdateRun(values.selection); }

void TalvoAdBlockView::openNewSubscription() { setScreen(AdBlockScreen::newSubscription); }

void TalvoAdBlockView::setSubscription(const std::string& id, bool on) { actions.setSubscription(id, on); }

void TalvoAdBlockView::askDelete(const AdBlockSubscription& subscription) { setDeleteCandidate(subscription); }

void TalvoAdBlockView::addSubscription(const std::string& title, const foundation::URL& url) {
  actions.addSubscription(title, url);
}

// The request goes out as switching the subscription on, the same owner call that
// setSubscription() makes. If rules are cached, nothing is sent.
void TalvoAdBlockView::downloadIfMissing(const AdBlockSubscription& subscription) {
  // A file check only: a cached list can be 25 MB, too much to read on a click.
  if (!AdBlockRuleCache::hasCachedRules(subscription.id)) actions.setSubscription(subscription.id, true);
}

// An empty candidate closes the dialog. A present one is given to the dialog before the refresh,
// so the dialog never appears with the previous subject.
void TalvoAdBlockView::setDeleteCandidate(std::optional<AdBlockSubscription> candidate) {
  deleteCandidate_ = std::move(candidate);
  if (deleteCandidate_) deleteDialog->setSubject(*deleteCandidate_);
  refreshDialogs();
}

void TalvoAdBlockView::confirmDeleteSubscription() {
  if (!deleteCandidate_) return;
  // Copied so that the id does not depend on deleteCandidate_ staying set during the owner's call.
  const std::string id = deleteCandidate_->id;
  actions.removeSubscription(id);
  setDeleteCandidate(std::nullopt);
}

// Works everything out afresh from the three conditions, so it may be called after any change and
// more than once. A covered dialog stays visible but takes no input: if a run starts while help is
// open, focus goes to the progress dialog's cancel button, and when the run ends help becomes
// sensitive again and its done button gets the focus.
void TalvoAdBlockView::refreshDialogs() {
  const bool updating = updateRun.isActive();
  const bool deleting = deleteCandidate_.has_value();
  helpDialog->set_visible(showsHelp_);
  helpDialog->set_sensitive(!deleting && !updating);
  setAccessibleHidden(*helpDialog, deleting || updating);
  deleteDialog->set_visible(deleting);
  deleteDialog->setCovered(updating);
  progressDialog->set_visible(updating);
  if (updating)
    progressDialog->setProgressText(adBlockUpdateProgressTitle(
        adBlockUpdateProgress(updateRun.total(), updateRun.runIDs(), values.downloadingIDs)));
  const bool dialog = isDialogPresented();
  // This has to precede the focus changes below, because GTK gives no focus to an insensitive
  // widget and the rule editor could not get it back when the last dialog closes.
  pages.set_sensitive(!dialog);
  setAccessibleHidden(pages, dialog);

  // Focus follows the topmost dialog's backing-out button, and returns to the page when the last one goes.
  Gtk::Widget* top = updating     ? static_cast<Gtk::Widget*>(progressDialog.get())
                     : deleting   ? static_cast<Gtk::Widget*>(deleteDialog.get())
                     : showsHelp_ ? static_cast<Gtk::Widget*>(helpDialog.get())
                                  : nullptr;
  if (top == topDialog) return;
  topDialog = top;
  if (updating)
    progressDialog->cancelButton().grab_focus();
  else if (deleting)
    deleteDialog->cancelButton().grab_focus();
  else if (showsHelp_)
    helpDialog->doneButton().grab_focus();
  else if (screen_ == AdBlockScreen::customRules)
    customRulesPage->editor().grab_focus();
}

void TalvoAdBlockView::openCustomRules() {
  // Every visit starts from the saved text; abandoned edits go.
  customRulesPage->setDraft(values.state.customRules, values.state.customRulesUnreadable);
  setScreen(AdBlockScreen::customRules);
  // The page is shown first, so that focus lands in an editor the user can see.
  customRulesPage->editor().grab_focus();
}

// The refresh comes last because the progress text is composed there, not by the dialog. A toast
// on show keeps its language, since only the finished text is stored.
void TalvoAdBlockView::applyTexts() {
  settingsPage->applyTexts();
  customRulesPage->applyTexts();
  helpDialog->applyTexts();
  subscriptionsPage->applyTexts();
  newSubscriptionPage->applyTexts();
  deleteDialog->applyTexts();
  progressDialog->applyTexts();
  refreshDialogs();
}

// Font sizes come before the style and the headers because both depend on them. The four headers
// share one height, so the title bar does not jump when the page changes.
void TalvoAdBlockView::applyLook() {
  const auto& colors = TalvoAdBlockColors::forScheme(palvik::ColorSchemeMonitor::shared().current());
  fonts = AdBlockFontSizes::scaled(currentTextScale());
  style.apply(colors, fonts);
  layer->setBackdrop(palvik::Rgba{0, 0, 0, colors.isNight ? nightBackdrop : dayBackdrop});
  const double headerHeight = adBlockHeaderHeight(fonts.title);
  settingsPage->header().setHeight(headerHeight);
  customRulesPage->header().setHeight(headerHeight);
  subscriptionsPage->header().setHeight(headerHeight);
  newSubscriptionPage->header().setHeight(headerHeight);
  const bool largeText = isAccessibilitySize(currentDynamicTypeSize());
  settingsPage->setAccessibilityTextSize(largeText);
  subscriptionsPage->setAccessibilityTextSize(largeText);
}
