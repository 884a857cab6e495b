/*
 * Builds the panel's widgets once, then recomputes what they show from the configuration and the
 * chosen section. A new configuration or a section change passes through refresh() to
 * rebuildRows(), which hands the list its entries and picks the list or the empty page. Clicks go
 * the other way, from rows and buttons to the configuration's closures or to closePanel, copied
 * first because the call may destroy the panel. Language and colour scheme signals redo only
 * texts, rows or backdrop.
 */
#include "tabs/TabOverviewView.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <vector>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "tabs/TabOverviewStyle.h"

namespace {

// The card's shadow reaches this far; the layer keeps it inside its clip.
constexpr int shadowRoom = 24;

// Adds the shadow's room on both sides of each dimension: a panel of 600 by 500 needs a layer of
// 648 by 548.
PanelSize layerSize(int areaWidth, int areaHeight) {
  const OverviewPanelSize panel = tabOverviewPanelSize(areaWidth, areaHeight);
  return PanelSize{panel.width + 2 * shadowRoom, panel.height + 2 * shadowRoom};
}

} // namespace

TabOverviewView::TabOverviewView(WindowOverviewConfiguration configuration_, std::function<void()> closePanel_)
    : configuration(std::move(configuration_)), closePanel(std::move(closePanel_)),
      entryRows([this](const WindowOverviewItem& chosen) { selectEntry(chosen); },
                [this](const WindowOverviewItem& chosen) { closeEntry(chosen); }),
      panelLayer(cardFrame, layerSize, palvik::Rgba{0, 0, 0, overviewBackdropOpacity(false)}) {
  // The style goes in before the widgets are built. The section is settled next, because
  // applyTexts() and refresh() both choose the new-tab label by it.
  installTabOverviewStyle(Gdk::Display::get_default());
  // Each showing starts in the section of the selected tab.
  privateSection = configuration.selectedTabIsPrivate();
  build();
  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    // Every row's texts and menu are in the new language.
    entryRows.applyLanguage();
    // The list keeps the presentations it was given, so they are computed again for any localized
    // text they hold.
    rebuildRows();
  });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyBackdrop(); });
  // The layer was constructed with the light opacity; this puts in the one for the current scheme.
  applyBackdrop();
  applyTexts();
  refresh();
}

TabOverviewView::~TabOverviewView() = default;

void TabOverviewView::build() {
  set_hexpand(true);
  set_vexpand(true);
  // Fades in when shown; fading out is the presenter's (it removes the panel).
  add_css_class("talvo-tabs-overview");
  append(root);
  root.set_hexpand(true);
  root.set_vexpand(true);
  root.set_child(panelLayer);
  // The confirmation lies beside the layer in the overlay, not inside the card, so it still
  // answers while setConfirming() has the card insensitive.
  root.add_overlay(alertArea);

  frameCard(cardFrame, card, shadowRoom, "tabs.desktop.overview", {"talvo-tabs-card", "talvo-bg-panel"});
  heading.set_name("tabs.heading");
  heading.add_css_class("talvo-tabs-heading");
  heading.add_css_class("talvo-fg-text");
  close.set_name("tabs.close");
  close.signal_clicked().connect([this] { requestClose(); });

  privateButton.set_group(regularButton);
  regularButton.set_hexpand(true);
  privateButton.set_hexpand(true);
  regularButton.set_name("tabs.regular");
  privateButton.set_name("tabs.private");
  // Switching sections emits toggled on both grouped buttons, also on the one going off; the
  // active check lets only the chosen one through.
  regularButton.signal_toggled().connect([this] {
    if (regularButton.get_active()) setShowsPrivateTabs(false);
  });
  privateButton.signal_toggled().connect([this] {
    if (privateButton.get_active()) setShowsPrivateTabs(true);
  });
  picker.add_css_class("linked");
  picker.append(regularButton);
  picker.append(privateButton);
  picker.set_margin_start(16);
  picker.set_margin_end(16);
  picker.set_margin_bottom(12);
  // The picker sits between the header and its rule.
  card.insert_child_after(picker, card.header());

  entryRows.set_name("tabs.list");
  entryRows.add_css_class("talvo-tabs-list");
  // The scroller gives this same adjustment to the viewport when that becomes its child, so a
  // value the list sets for a focused entry really scrolls the view.
  entryRows.follow(scroller.get_vadjustment());
  viewport.set_scroll_to_focus(false);
  viewport.set_child(entryRows);
  scroller.set_child(viewport);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  // The page names here and below are the ones rebuildRows() switches between, so they must change
  // together.
  content.add(scroller, "list");

  emptyIcon.add_css_class("talvo-fg-mutedText");
  emptyIcon.set_halign(Gtk::Align::CENTER);
  emptyIcon.set_margin_bottom(14);
  hideFromAccessibility(emptyIcon);
  emptyTitle.add_css_class("talvo-tabs-empty-title");
  emptyTitle.add_css_class("talvo-fg-text");
  emptyTitle.set_margin_bottom(8);
  emptyTitle.set_wrap(true);
  emptyTitle.set_justify(Gtk::Justification::CENTER);
  emptyDescription.add_css_class("talvo-tabs-empty-description");
  emptyDescription.add_css_class("talvo-fg-mutedText");
  emptyDescription.set_wrap(true);
  emptyDescription.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  emptyDescription.set_justify(Gtk::Justification::CENTER);
  emptyState.append(emptyIcon);
  emptyState.append(emptyTitle);
  emptyState.append(emptyDescription);
  emptyState.set_valign(Gtk::Align::CENTER);
  emptyState.set_margin_start(48);
  emptyState.set_margin_end(48);
  emptyState.set_name("tabs.privateEmpty");
  content.add(emptyState, "privateEmpty");
  content.set_vexpand(true);
  card.append(content);
  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  newTab.set_name("tabs.new");
  newTab.signal_clicked().connect([this] { openNewTab(); });
  closeAll.set_name("tabs.closeAll");
  closeAll.add_css_class("talvo-tabs-close-all");
  // This button only asks; the windows are closed by confirmCloseAll() once the confirmation is
  // accepted.
  closeAll.signal_clicked().connect([this] { setConfirming(true); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  footer.append(newTab);
  footer.append(*spacer);
  footer.append(closeAll);
  footer.set_margin(16);
  card.append(footer);

  alertTitle.add_css_class("talvo-tabs-alert-title");
  alertTitle.add_css_class("talvo-fg-text");
  alertTitle.set_wrap(true);
  alertTitle.set_justify(Gtk::Justification::CENTER);
  cancelButton.set_name("tabs.closeAll.cancel");
  cancelButton.set_hexpand(true);
  cancelButton.signal_clicked().connect([this] { setConfirming(false); });
  confirmButton.set_name("tabs.closeAll.confirm");
  confirmButton.set_hexpand(true);
  confirmButton.add_css_class("destructive-action");
  confirmButton.signal_clicked().connect([this] { confirmCloseAll(); });
  alertButtons.set_homogeneous(true);
  alertButtons.append(cancelButton);
  alertButtons.append(confirmButton);
  alert.append(alertTitle);
  alert.append(alertButtons);
  alert.add_css_class("talvo-tabs-alert");
  alert.add_css_class("talvo-bg-panel");
  alert.set_size_request(300, -1);
  alert.set_halign(Gtk::Align::CENTER);
  alert.set_valign(Gtk::Align::CENTER);
  setAccessibleModal(alert, true);
  alertArea.append(alert);
  alertArea.set_hexpand(true);
  alertArea.set_vexpand(true);
  alertArea.set_valign(Gtk::Align::FILL);
  // A vertical box gives a child just its natural height unless it expands. Taking the full height
  // is what lets the centred alignment place the alert in the middle.
  alert.set_vexpand(true);
  alertArea.set_visible(false);

  // A single click on the dimmed area around the panel closes it. The layer
  // claims the press for itself, so this runs in the capture phase and the
  // closing waits for the main loop (the presenter may drop the panel).
  auto backdropClick = Gtk::GestureClick::create();
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // Only the first press counts, so a double click does not queue a second closing. The
    // coordinates are relative to the layer, which is why its own size is passed with them.
    if (presses != 1 || !isOnOverviewBackdrop(panelLayer.get_width(), panelLayer.get_height(), x, y)) return;
    // track_obj ties the queued call to this panel: if the panel is destroyed before the main loop
    // gets there, the call is dropped instead of using a dead object.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestClose(); }, *this));
  });
  panelLayer.add_controller(backdropClick);
  setAccessibleLabel(panelLayer, AppLanguage::localized("tabs.closePanel"));

  // Escape answers the confirmation first, then closes the panel.
  dismissOnEscape(*this, [this] {
    if (confirming) {
      setConfirming(false);
    } else {
      requestClose();
    }
  });
}

void TabOverviewView::applyTexts() {
  heading.set_text(AppLanguage::localized("reader.windows"));
  close.set_label(AppLanguage::localized("common.close"));
  setAccessibleLabel(close, AppLanguage::localized("tabs.closePanel"));
  setAccessibleLabel(panelLayer, AppLanguage::localized("tabs.closePanel"));
  setAccessibleLabel(picker, AppLanguage::localized("toolbar.tabs"));
  regularButton.set_label(AppLanguage::localized("tabs.regular"));
  privateButton.set_label(AppLanguage::localized("tabs.private"));
  emptyTitle.set_text(AppLanguage::localized("tabs.privateTitle"));
  emptyDescription.set_text(AppLanguage::localized("tabs.privateDescription"));
  // The box carries title and description as one label, so the empty state can be announced as a
  // whole.
  setAccessibleLabel(emptyState, AppLanguage::localized("tabs.privateTitle") + "\n" +
                                     AppLanguage::localized("tabs.privateDescription"));
  newTab.set_label(AppLanguage::localized(privateSection ? l10nKey("tabs.newPrivate") : l10nKey("tabs.newRegular")));
  closeAll.set_label(AppLanguage::localized("tabs.closeAll"));
  alertTitle.set_text(AppLanguage::localized("tabs.closeAllTitle"));
  cancelButton.set_label(AppLanguage::localized("common.cancel"));
  confirmButton.set_label(AppLanguage::localized("common.confirm"));
}

void TabOverviewView::applyBackdrop() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, overviewBackdropOpacity(dark)});
}

// A different selected tab in the new configuration does not switch the section, which is taken
// from the selection only at construction.
void TabOverviewView::update(WindowOverviewConfiguration next) {
  configuration = std::move(next);
  refresh();
}

void TabOverviewView::setShowsPrivateTabs(bool showsPrivate) {
  // refresh() activates the section's button, whose toggled signal calls back here. By then flag
  // and button agree, so the inner call returns and the recursion ends. If the flag matches but
  // the button is not yet active, the work goes on and activates it.
  if (privateSection == showsPrivate && (showsPrivate ? privateButton : regularButton).get_active()) return;
  privateSection = showsPrivate;
  refresh();
}

void TabOverviewView::refresh() {
  (privateSection ? privateButton : regularButton).set_active(true);
  newTab.set_label(AppLanguage::localized(privateSection ? l10nKey("tabs.newPrivate") : l10nKey("tabs.newRegular")));
  // Home-page tabs do not count as windows, so the button can be insensitive while the list still
  // has entries.
  closeAll.set_sensitive(configuration.windowCount() > 0);
  rebuildRows();
}

void TabOverviewView::rebuildRows() {
  // Entries and presentations are paired by position, so both are made from this one list in its
  // order. It is also kept here because the empty-state check below reads it and must see the new
  // entries.
  shownEntries = overviewEntries(configuration, privateSection);
  std::vector<OverviewEntryPresentation> presentations;
  presentations.reserve(shownEntries.size());
  for (const auto& item : shownEntries) presentations.push_back(presentation(item, configuration));
  entryRows.show(shownEntries, std::move(presentations));
  // Only the private section has an empty state; an empty regular list stays a list.
  content.set_visible_child(isShowingPrivateEmptyState() ? "privateEmpty" : "list");
}

bool TabOverviewView::isShowingPrivateEmptyState() const { return privateSection && shownEntries.empty(); }

// The closures may hand this panel a new configuration or drop it: each runs
// from local copies and nothing of the panel is touched after it.
void TabOverviewView::selectEntry(const WindowOverviewItem& item) {
  // The copy keeps the closures alive while one of them runs, even if update() replaces the member
  // meanwhile.
  const WindowOverviewConfiguration current = configuration;
  const auto close = closePanel;
  ::selectEntry(item, current, close);
}

// Unlike selectEntry(), this does not pass closePanel on, so closing several entries in a row is
// possible unless a closure itself ends the panel. The leading :: picks the free function; the
// bare name would mean this method.
void TabOverviewView::closeEntry(const WindowOverviewItem& item) {
  const WindowOverviewConfiguration current = configuration;
  ::closeEntry(item, current);
}

void TabOverviewView::openNewTab() {
  // Copied out because update() could otherwise assign over the function while it is running. The
  // call is unchecked: the configuration's defaults do nothing, but an empty std::function put in
  // their place would throw.
  const auto action = privateSection ? configuration.newPrivateTab : configuration.newTab;
  action();
}

// The alert is made visible before the focus moves, since a hidden button cannot take it. Focus
// goes to Cancel, so a stray Enter does not close everything.
void TabOverviewView::setConfirming(bool showing) {
  confirming = showing;
  alertArea.set_visible(showing);
  card.set_sensitive(!showing);
  if (showing) cancelButton.grab_focus();
}

void TabOverviewView::confirmCloseAll() {
  // The alert is taken down first, as the action may destroy the panel and no member may be
  // touched after it.
  setConfirming(false);
  const auto action = configuration.closeAllWindows;
  action();
}

void TabOverviewView::requestClose() {
  // The local copy outlives the panel, which the presenter may drop during the call.
  const auto close = closePanel;
  close();
}
