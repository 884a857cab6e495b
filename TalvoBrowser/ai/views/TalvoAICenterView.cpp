/*
 * Builds the AI centre's widgets and keeps header, tabs and layers in step with the model. The
 * root overlay holds the card as its main child, with the clear question, provider editor and
 * history detail above it. Data runs one way: a tab button tells the model, the model signals a
 * change, and refresh() reads the state back into the widgets. Opening or closing a layer ends in
 * refreshLayers(), which blocks whatever lies underneath. Editor and detail exist only while open,
 * and are deleted after the current event because the click that closes them may come from inside
 * them.
 */
#include "ai/views/TalvoAICenterView.h"

#include <algorithm>

#include "ai/center/TalvoAIProviderForm.h"
#include "ai/views/TalvoAICenterStyle.h"
#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "runtime/MainLoop.h"

namespace {

// The height limit is far beyond any window, so only the margin bounds the height: an area of 1400
// by 900 gives a card of 1040 by 884.
constexpr PanelSize cardMaximum{1040, 100000};
constexpr PanelSize cardMargin{14, 8};
constexpr double cardBackdropOpacity = 0.12;
constexpr PanelSize detailMaximum{600, 640};
constexpr PanelSize detailMargin{30, 30};
constexpr double detailBackdropOpacity = 0.5;
constexpr double clearBackdropOpacity = 0.3;
constexpr int clearCardWidth = 420;
constexpr int headerHeight = 58;
constexpr int headerPaddingX = 20;
constexpr int pickerWidth = 360; // within the picker's 480 at most
// The round button's size; the cross inside it is drawn at half of this, 13 pixels.
constexpr int closeIconSize = 26;
constexpr int clearIconSize = 21;

} // namespace

// Members are initialised in the order the header declares them, not the order written here: the
// model comes before the views that take a reference to it, and each panel before the layer that
// holds it. The callbacks capture this but use the other members only when they run later.
TalvoAICenterView::TalvoAICenterView(std::unique_ptr<TalvoAICenterModel> model, TalvoAICenterViewInputs in)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(std::move(model)), inputs(std::move(in)),
      cardLayer(card, [](int w, int h) { return talvoAIPanelSize(w, h, cardMaximum, cardMargin); },
                cardBackdropOpacity),
      menus(model_->store(), [this] { startAddingProvider(); }),
      settingsView(*model_, TalvoAISettingsActions{
                                .editProvider = [this](const TalvoAIProvider& provider) { editProvider(provider); },
                                .addProvider = [this] { startAddingProvider(); },
                            }),
      historyView(*model_, [this](const TalvoAIHistoryEntry& entry) { showHistoryDetail(entry); }),
      chatView(*model_),
      clearCard(
          "ai.history.clearConfirmation",
          [this] {
            // Closing comes second and still works on the emptied history, since
            // showClearConfirmation() checks for an empty one only when showing.
            model_->store().clearHistory();
            showClearConfirmation(false);
          },
          [this] { showClearConfirmation(false); }),
      clearLayer(
          clearCard,
          [this](int w, int h) {
            // The question's height follows from its text, so it is measured at the width it will
            // get: an area 400 wide gives 360, one 1000 wide gives the full 420. Both baselines go
            // into the same unused variable.
            int minimum = 0, natural = 0, ignored = 0;
            const int width = std::min(w - 40, clearCardWidth);
            clearCard.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
            return PanelSize{width, std::min(natural, h)};
          },
          clearBackdropOpacity, [this] { showClearConfirmation(false); }) {
  installTalvoAICenterStyle();
  set_name("ai.center");
  set_hexpand(true);
  set_vexpand(true);

  card.add_css_class("ai-card");
  card.set_name("ai.center.card");
  // Assistive technology hears of a modal dialog only when the centre is presented as one;
  // otherwise the card is ordinary content.
  if (inputs.isModalPresentation) {
    card.property_accessible_role() = Gtk::Accessible::Role::DIALOG;
    setAccessibleModal(card, true);
  }

  header.set_margin_start(headerPaddingX);
  header.set_margin_end(headerPaddingX);
  header.set_size_request(-1, headerHeight);
  title.add_css_class("ai-title");
  title.set_xalign(0);
  title.property_accessible_role() = Gtk::Accessible::Role::HEADING;
  headerSpacer.set_hexpand(true);
  clearButton.set_name("ai.history.clear");
  clearButton.add_css_class("ai-plain");
  clearButton.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::delete_, clearIconSize));
  clearButton.set_valign(Gtk::Align::CENTER);
  clearButton.signal_clicked().connect([this] { showClearConfirmation(true); });
  closeButton.set_name("ai.center.close");
  closeButton.add_css_class("ai-round");
  auto* closeIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, closeIconSize / 2);
  closeIcon->set_halign(Gtk::Align::CENTER);
  closeIcon->set_valign(Gtk::Align::CENTER);
  closeButton.set_child(*closeIcon);
  closeButton.set_size_request(closeIconSize, closeIconSize);
  closeButton.set_valign(Gtk::Align::CENTER);
  closeButton.set_visible(inputs.showsCloseButton);
  closeButton.signal_clicked().connect([this] {
    // Called through a copy, because dismissing may destroy this view and with it the function
    // stored in inputs.
    if (auto dismiss = inputs.dismiss) dismiss();
  });
  header.append(menus);
  header.append(title);
  header.append(headerSpacer);
  header.append(clearButton);
  header.append(closeButton);
  card.append(header);

  // Linked toggle buttons: exactly one tab is chosen.
  tabPicker.add_css_class("linked");
  tabPicker.add_css_class("ai-tabs");
  tabPicker.set_halign(Gtk::Align::CENTER);
  tabPicker.set_margin_start(headerPaddingX);
  tabPicker.set_margin_end(headerPaddingX);
  tabPicker.set_margin_bottom(12);
  Gtk::ToggleButton* first = nullptr;
  for (const auto tab : allTalvoAICenterTabs) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>();
    button->set_name("ai.tab." + std::string(toRaw(tab)));
    // A long name shortens rather than widening the three equal tabs past a narrow window.
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_ellipsize(Pango::EllipsizeMode::END);
    button->set_child(*name);
    // Joining the first button's group makes the buttons exclude one another.
    if (first) button->set_group(*first);
    else first = button;
    // A switch emits this signal twice, once for the tab going off and once for the one coming on;
    // only the latter selects. The flag keeps out the changes refresh() makes itself.
    button->signal_toggled().connect([this, tab, button] {
      if (!syncingTabs && button->get_active()) model_->selectTab(tab);
    });
    tabPicker.append(*button);
    tabButtons.emplace_back(tab, button);
  }
  tabPicker.set_homogeneous(true);
  tabPicker.set_size_request(pickerWidth, -1);
  card.append(tabPicker);
  card.append(divider);
  // Pages are named by the tab's raw string, the same one refresh() uses to choose the visible
  // page, so the two must match.
  content.add(settingsView, std::string(toRaw(TalvoAICenterTab::settings)));
  content.add(historyView, std::string(toRaw(TalvoAICenterTab::history)));
  content.add(chatView, std::string(toRaw(TalvoAICenterTab::chat)));
  content.set_vexpand(true);
  card.append(content);

  root.set_child(cardLayer);
  root.add_overlay(clearLayer);
  // Unlike the editor and the detail, this layer stays in the overlay for the view's whole life
  // and is only shown or hidden.
  clearLayer.set_visible(false);
  root.set_hexpand(true);
  root.set_vexpand(true);
  append(root);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, even outside the centre.
  // Returning false passes the key on to other handlers.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // A hidden AI tab's centre leaves the key to the one shown.
        if (!get_mapped()) return false;
        // Beside a page with nothing over it, the key is the window's (cards over the split).
        if (!inputs.showsCloseButton && !isOverlayPresented()) return false;
        // This may dismiss the centre, so no member is used after it.
        escape();
        return true;
      })));
  add_controller(shortcuts);

  connections.add(model_->stateChanged.connect([this] { refresh(); }));
  connections.add(model_->store().signalHistoryChanged().connect([this] { refresh(); }));
  connections.add(AppLanguage::signalChanged().connect([this] { applyTexts(); }));
  // Ends in refresh(), so this one call also sets the first tab, title and layer state.
  applyTexts();
}

// Late callbacks and signals are cut off first, so none runs on a half-destroyed view. The
// overlays are then taken out of root while they still exist, and the members go in reverse order
// of declaration, which leaves the model until last.
TalvoAICenterView::~TalvoAICenterView() {
  lifetime.end();
  connections.reset();
  // The model (and a running answer) goes with the view; its views first.
  if (editor_) root.remove_overlay(*editor_);
  if (detail) root.remove_overlay(detail->layer);
}

bool TalvoAICenterView::isOverlayPresented() const {
  return editor_ != nullptr || detail != nullptr || clearLayer.get_visible();
}

// Copies the model's state into the widgets and can be run at any time, as it starts from the
// model and not from what was shown before.
void TalvoAICenterView::refresh() {
  const auto tab = model_->selectedTab();
  // set_active() emits the toggled signal, which would otherwise send the selection back to the
  // model in the middle of this update.
  syncingTabs = true;
  for (auto& [each, button] : tabButtons) button->set_active(each == tab);
  syncingTabs = false;
  content.set_visible_child(std::string(toRaw(tab)));
  const bool onChat = tab == TalvoAICenterTab::chat;
  // On the chat tab the menus take the place of the title and the spacer.
  menus.set_visible(onChat);
  title.set_visible(!onChat);
  headerSpacer.set_visible(!onChat);
  if (!onChat) title.set_text(AppLanguage::localized(labelKey(tab)));
  clearButton.set_visible(tab == TalvoAICenterTab::history && !model_->store().history().empty());
  if (clearLayer.get_visible() && model_->store().history().empty() && tab != TalvoAICenterTab::history)
    showClearConfirmation(false);
  refreshLayers();
}

// Anything under an open layer takes no input and is hidden from assistive technology. With a
// detail and the editor both open, the card and the detail are blocked and only the editor
// responds.
void TalvoAICenterView::refreshLayers() {
  const bool covered = isOverlayPresented();
  card.set_sensitive(!covered);
  setAccessibleHidden(card, covered);
  if (detail) {
    detail->layer.set_sensitive(!editor_);
    setAccessibleHidden(detail->layer, editor_ != nullptr);
  }
}

// Runs at construction and on each language change. The title is left to refresh(), since its text
// depends on the tab.
void TalvoAICenterView::applyTexts() {
  for (auto& [tab, button] : tabButtons) {
    const auto text = AppLanguage::localized(labelKey(tab));
    // The cast holds because the constructor gives each tab button a plain label as its child. The
    // tooltip below carries the full name when the label is shortened.
    static_cast<Gtk::Label*>(button->get_child())->set_text(text);
    palvik::setTooltip(*button, text);
  }
  const std::string closeText = AppLanguage::localized("common.close");
  setAccessibleLabel(closeButton, closeText);
  palvik::setTooltip(closeButton, closeText);
  const std::string clearText = AppLanguage::localized("ai.history.clearTitle");
  setAccessibleLabel(clearButton, clearText);
  palvik::setTooltip(clearButton, clearText);
  setAccessibleLabel(card, AppLanguage::localized("site.ai"));
  clearCard.setTexts(clearText, {}, AppLanguage::localized("ai.history.clearAll"),
                     AppLanguage::localized("common.cancel"));
  refresh();
}

// Closes an open editor first, so there is one at most. The new one works on its own copy of the
// provider, and changes reach the store only through the save and remove callbacks.
void TalvoAICenterView::editProvider(const TalvoAIProvider& provider) {
  closeEditor();
  // Copied because the callbacks run after this call, when the caller's provider may be gone.
  const auto providerID = provider.id;
  TalvoAIProviderEditorInputs editorInputs{
      .provider = provider,
      .isExisting = true,
      .save = [this](TalvoAIProvider edited, std::optional<std::string> key, TalvoAIProviderEditorInputs::Outcome done) {
        // The editor gets nothing on success and the error's text on failure. The inner callback
        // holds only the editor's own function, not this view.
        model_->store().saveProvider(std::move(edited), std::move(key), [done](auto result) {
          done(result ? std::nullopt : std::optional(result.error().localizedDescription()));
        });
      },
      .remove = [this, providerID](TalvoAIProviderEditorInputs::Outcome done) {
        model_->store().deleteProvider(providerID, [done](auto result) {
          done(result ? std::nullopt : std::optional(result.error().localizedDescription()));
        });
      },
      .dismiss = [this] { closeEditor(); },
  };
  editor_ = std::make_unique<TalvoAIProviderEditor>(std::move(editorInputs));
  root.add_overlay(*editor_);
  // The keyring answers later; the placeholder follows then.
  model_->store().hasAPIKey(providerID, lifetime.guard([this, editor = editor_.get()](bool stored) {
    if (editor_.get() == editor) editor_->setHasStoredCredential(stored);
  }));
  refreshLayers();
}

// Like editProvider(), but starts from a fresh provider: there is nothing stored to remove, so
// that callback is empty, and no key is looked up.
void TalvoAICenterView::startAddingProvider() {
  closeEditor();
  TalvoAIProviderEditorInputs editorInputs{
      .provider = TalvoAIProviderForm::newProvider(),
      .isExisting = false,
      .save = [this](TalvoAIProvider edited, std::optional<std::string> key, TalvoAIProviderEditorInputs::Outcome done) {
        model_->store().saveProvider(std::move(edited), std::move(key), [done](auto result) {
          done(result ? std::nullopt : std::optional(result.error().localizedDescription()));
        });
      },
      .remove = {},
      .dismiss = [this] { closeEditor(); },
  };
  editor_ = std::make_unique<TalvoAIProviderEditor>(std::move(editorInputs));
  root.add_overlay(*editor_);
  refreshLayers();
}

void TalvoAICenterView::closeEditor() {
  if (!editor_) return;
  root.remove_overlay(*editor_);
  // Its own button may have closed it: the widget goes once that click is over.
  runtime::deleteWhenIdle(editor_.release());
  // Must follow the release above: isOverlayPresented() goes by the pointer, and the card would
  // stay blocked if it were still set.
  refreshLayers();
}

void TalvoAICenterView::showHistoryDetail(const TalvoAIHistoryEntry& entry) {
  closeHistoryDetail();
  // A copy: later changes of the history leave an open detail as it is.
  detail = std::make_unique<DetailLayer>(
      entry, [this, entry] { openHistoryPage(entry); }, [this] { closeHistoryDetail(); },
      [](int w, int h) { return talvoAIPanelSize(w, h, detailMaximum, detailMargin); }, detailBackdropOpacity);
  root.add_overlay(detail->layer);
  refreshLayers();
}

void TalvoAICenterView::closeHistoryDetail() {
  if (!detail) return;
  root.remove_overlay(detail->layer);
  // Its own button may have closed it: it goes once that click is over.
  runtime::deleteWhenIdle(detail.release());
  refreshLayers();
}

void TalvoAICenterView::openHistoryPage(const TalvoAIHistoryEntry& entry) {
  // The address is parsed and the opener copied before the detail closes, so opening the page
  // needs neither the entry nor this view.
  const auto url = foundation::URL::parse(entry.pageURL);
  auto open = inputs.openURL;
  closeHistoryDetail();
  // The opener may close this centre: nothing of it is touched afterwards.
  if (url && open) open(*url);
}

// Asking makes no sense with nothing to clear, so showing is refused on an empty history; hiding
// goes through regardless.
void TalvoAICenterView::showClearConfirmation(bool shown) {
  if (shown && model_->store().history().empty()) return;
  clearLayer.set_visible(shown);
  refreshLayers();
}

// One press closes one thing. The editor comes first and handles the key itself, then the clear
// question, then the detail. Only with none of them open does the centre close, and only if it has
// a close button.
void TalvoAICenterView::escape() {
  if (editor_) return editor_->escape();
  if (clearLayer.get_visible()) return showClearConfirmation(false);
  if (detail) return closeHistoryDetail();
  if (!inputs.showsCloseButton) return;
  // A copy again, as the call may destroy this view.
  if (auto dismiss = inputs.dismiss) dismiss();
}
