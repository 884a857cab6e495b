/*
 * Draws the script manager as a panel over a backdrop, with a fixed header, one replaceable
 * content area and an uninstall confirmation on top. Clicks and keys go to sheet_, which holds the
 * state; its signals come back to render() or refreshEditorState(), which redraw from that state.
 * The header widgets live as long as the view, while the content is rebuilt unless the editor or
 * an unchanged source is already showing. Raw pointers such as scroller refer to widgets inside
 * the content and are cleared whenever it is emptied.
 */
#include "userscripts/views/TalvoScriptsView.h"

#include "app/compat/TextSize.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"
#include "runtime/MainLoop.h"
#include "userscripts/views/TalvoScriptsParts.h"
#include "userscripts/views/TalvoScriptsStyle.h"
#include "userscripts/views/UserScriptSourceTextView.h"

using namespace scriptsparts;

namespace {

constexpr int panelMargin = 32;
constexpr int panelMaximumWidth = 840;
constexpr int cardSideRoom = 32;
constexpr int cardMaximumWidth = 430;
constexpr int headerIconSize = 22;
constexpr int headerButtonSize = 48;
// Backdrops: the sheet's own, darker at night; the confirmation's, the same in both.
constexpr double dayBackdrop = 0.4;
constexpr double nightBackdrop = 0.6;
constexpr double confirmationBackdrop = 0.58;

// The tint class goes on the icon, not the button, so the button keeps its own background rule.
// Serves both the header buttons and the close button of the confirmation card.
void setIconButton(Gtk::Button& button, TalvoIconAsset asset, const char* tint, const char* name) {
  auto* icon = Gtk::make_managed<TalvoIcon>(asset, headerIconSize);
  icon->add_css_class(tint);
  icon->set_halign(Gtk::Align::CENTER);
  icon->set_valign(Gtk::Align::CENTER);
  button.set_child(*icon);
  button.add_css_class("ts-icon-button");
  button.set_size_request(headerButtonSize, headerButtonSize);
  button.set_valign(Gtk::Align::CENTER);
  button.set_name(name);
}

} // namespace

// The margin is the total for both sides, and only the width is capped. An area of 1000 × 700
// gives 840 × 668; one of 600 × 20 gives 568 × 0, as negative sizes are cut to zero.
PanelSize scriptsPanelSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - panelMargin, 0), panelMaximumWidth),
                   std::max(areaHeight - panelMargin, 0)};
}

// Keeps 32 free on each side up to the maximum: an area of 400 gives 336, one of 600 gives 430,
// and one of 50 gives 0.
int uninstallCardWidth(int areaWidth) { return std::max(0, std::min(areaWidth - 2 * cardSideRoom, cardMaximumWidth)); }

// Builds the lasting widgets, then connects the signals, then draws. The initial install comes
// last so that any change it causes meets a connected view that has already been drawn.
TalvoScriptsView::TalvoScriptsView(TalvoScriptsInputs inputs, TalvoScriptsOwner& actions)
    : sheet_(std::move(inputs), actions),
      panelLayer(
          panelBox, [](int w, int h) { return scriptsPanelSize(w, h); }, palvik::Rgba{0, 0, 0, dayBackdrop}) {
  installScriptsStyle();
  set_name("user-scripts");
  set_hexpand(true);
  set_vexpand(true);
  stack.set_child(panelLayer);
  stack.set_hexpand(true);
  stack.set_vexpand(true);
  append(stack);

  panelBox.add_css_class("ts-panel");
  panelBox.set_name("user-scripts-panel");
  // Tells assistive technology that the panel is modal; it does not block input by itself.
  setAccessibleModal(panelBox, true);
  header.set_margin_top(18);
  header.set_margin_end(16);
  header.set_margin_start(24);
  backButton.set_name("user-scripts-back");
  backButton.add_css_class("ts-plain");
  backButton.add_css_class("ts-back");
  backButton.add_css_class("ts-accent");
  // The target can be fixed because renderHeader() shows this button only on the source screen.
  backButton.signal_clicked().connect([this] { sheet_.navigate(ScriptsScreen::detail); });
  title.set_name("user-scripts-title");
  title.add_css_class("ts-title");
  title.add_css_class("ts-text");
  title.set_xalign(0);
  title.set_hexpand(true);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  saveButton.set_name("user-scripts-save");
  saveButton.add_css_class("ts-text-button");
  saveButton.set_valign(Gtk::Align::CENTER);
  saveButton.signal_clicked().connect([this] { sheet_.saveEditorDraft(); });
  setIconButton(editButton, TalvoIconAsset::vConsole, "ts-icon", "user-scripts-edit");
  editButton.signal_clicked().connect([this] { sheet_.editDisplayedScript(); });
  setIconButton(addButton, TalvoIconAsset::plus, "ts-danger", "user-scripts-add");
  addButton.signal_clicked().connect([this] { sheet_.showAddMethod(); });
  setIconButton(closeButton, TalvoIconAsset::close, "ts-icon", "user-scripts-close");
  closeButton.signal_clicked().connect([this] { sheet_.closeOrGoBack(); });
  // The order here is the order on screen. All six stay in the header for good, and renderHeader()
  // shows or hides those that depend on the screen.
  for (Gtk::Widget* item :
       std::initializer_list<Gtk::Widget*>{&backButton, &title, &saveButton, &editButton, &addButton, &closeButton})
    header.append(*item);
  panelBox.append(header);
  content.set_vexpand(true);
  content.set_margin_top(16);
  panelBox.append(content);

  // Window-wide, like the other panels: the keys reach the manager wherever the focus is.
  auto keys = Gtk::ShortcutController::create();
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  // Each shortcut hands handleKey() the pair it was registered with, not the raw event. A false
  // result leaves the key to whatever else wants it.
  for (const auto& [keyval, modifiers] :
       {std::pair{GDK_KEY_Escape, Gdk::ModifierType{}}, std::pair{GDK_KEY_s, Gdk::ModifierType::CONTROL_MASK}}) {
    keys->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(keyval, modifiers),
        Gtk::CallbackAction::create([this, keyval, modifiers](Gtk::Widget&, const Glib::VariantBase&) {
          return handleKey(keyval, modifiers);
        })));
  }
  add_controller(keys);

  auto& monitor = palvik::ColorSchemeMonitor::shared();
  connections.add(monitor.signalChanged().connect([this](palvik::ColorScheme scheme) { applyScheme(scheme); }));
  // Forgetting the drawn screen is what forces the rebuild: renderContent() would otherwise keep
  // an open editor or source view with its texts in the old language.
  connections.add(AppLanguage::signalChanged().connect([this] {
    drawnScreen.reset();
    render();
  }));
  connections.add(sheet_.changed.connect([this] { render(); }));
  // Draft edits refresh only the editor's state and leave the header, content and dialog passes
  // alone.
  connections.add(sheet_.draftChanged.connect([this] { refreshEditorState(); }));
  applyScheme(monitor.current());
  render();
  // The address the window opened the manager with is fetched once.
  sheet_.startInitialInstallIfNeeded();
}

// Signals are cut first so that none can call into a view being torn down. The dialog layer is not
// a managed widget, so it is taken out of the stack before its owner destroys it.
TalvoScriptsView::~TalvoScriptsView() {
  connections.reset();
  if (fileChooser) fileChooser->hide();
  if (dialogLayer) stack.remove_overlay(*dialogLayer);
}

// The view keeps no copy of the inputs; the screens read them back through sheet_.inputs().
void TalvoScriptsView::update(TalvoScriptsInputs inputs) { sheet_.update(std::move(inputs)); }

// The opposite class has to go, since with both present the two colour sets would match at once.
// Widgets recolour through CSS without a rebuild, but the backdrop is a plain colour value and
// must be set here.
void TalvoScriptsView::applyScheme(palvik::ColorScheme scheme) {
  const bool night = scheme == palvik::ColorScheme::dark;
  remove_css_class(night ? "ts-day" : "ts-night");
  add_css_class(night ? "ts-night" : "ts-day");
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, night ? nightBackdrop : dayBackdrop});
}

// The uninstall confirmation comes first: while it is open, Escape only cancels it and Ctrl+S does
// nothing. Returns true when the key was used.
bool TalvoScriptsView::handleKey(guint keyval, Gdk::ModifierType state) {
  const auto& s = sheet_.state();
  if (keyval == GDK_KEY_Escape) {
    if (s.deleteCandidate) {
      sheet_.cancelUninstall();
      return true;
    }
    // A stray Escape never throws typed text away: with changes only the close button leaves.
    if (s.screen == ScriptsScreen::editor && sheet_.hasEditedDraft()) return false;
    sheet_.closeOrGoBack();
    return true;
  }
  // Compares only the Control bit, so other modifiers held at the same time do not matter.
  const bool control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  if (control && (keyval == GDK_KEY_s || keyval == GDK_KEY_S) && s.screen == ScriptsScreen::editor &&
      !s.deleteCandidate) {
    sheet_.saveEditorDraft();
    return true;
  }
  return false;
}

// Safe to repeat, because each pass works from the current state. The check on fileChooser keeps a
// redraw from opening a second chooser while one is up.
void TalvoScriptsView::render() {
  renderHeader();
  renderContent();
  renderDialog();
  if (sheet_.state().isImportingFile && !fileChooser) openFileChooser();
}

// Sets texts as well as visibility on every pass, which is how a language change reaches the
// lasting header widgets.
void TalvoScriptsView::renderHeader() {
  const auto& s = sheet_.state();
  title.set_text(sheet_.screenTitle());
  // Large text sizes get a second line before the title is cut.
  const bool largeText = isAccessibilitySize(currentDynamicTypeSize());
  title.set_wrap(largeText);
  title.set_lines(largeText ? 2 : 1);
  backButton.set_visible(s.screen == ScriptsScreen::source);
  backButton.set_label(AppLanguage::localized("common.back"));
  saveButton.set_visible(s.screen == ScriptsScreen::editor);
  saveButton.set_label(AppLanguage::localized("common.save"));
  // Save stays disabled while the current draft does not yield a record.
  saveButton.set_sensitive(sheet_.editorDraftRecord().has_value());
  // The detail screen can also be showing an install candidate, and editing is withheld then.
  editButton.set_visible(s.screen == ScriptsScreen::detail && !s.installCandidate);
  setAccessibleLabel(editButton, AppLanguage::localized("script.edit"));
  palvik::setTooltip(editButton, AppLanguage::localized("script.edit"));
  addButton.set_visible(s.screen == ScriptsScreen::manager);
  setAccessibleLabel(addButton, AppLanguage::localized("script.add"));
  setAccessibleLabel(closeButton, AppLanguage::localized("common.close"));
  // The same button serves every screen, so the tooltip left by another screen has to be switched
  // off explicitly in the editor.
  if (s.screen == ScriptsScreen::editor)
    closeButton.set_has_tooltip(false);
  else
    palvik::setTooltip(closeButton, AppLanguage::localized("common.close"));
}

// With horizontal scrolling off, the child must fit the window's width, which makes long labels
// wrap or shorten. The window is also remembered in scroller, so a screen should call this only
// for the area whose position is to be kept.
Gtk::Widget& TalvoScriptsView::scrolled(Gtk::Widget& child) {
  auto& window = *Gtk::make_managed<Gtk::ScrolledWindow>();
  window.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  window.set_overlay_scrolling(false);
  window.set_vexpand(true);
  window.set_child(child);
  scroller = &window;
  return window;
}

// Returns early when the widgets on screen can stay. Otherwise it notes the scroll position,
// empties the content, builds the current screen and restores the position if the screen is the
// same as before.
void TalvoScriptsView::renderContent() {
  const auto screen = sheet_.state().screen;
  // The editor keeps its text widget (and the caret) while it is shown; the
  // source keeps its selection while the code stays the same.
  if (drawnScreen == screen && screen == ScriptsScreen::editor) {
    refreshEditorState();
    return;
  }
  if (drawnScreen == screen && screen == ScriptsScreen::source && sourceView) {
    // Only the code is compared, so a change to the script's other fields does not disturb the
    // selection.
    const auto script = sheet_.displayedScript();
    if (script && sourceView->code() == script->code) return;
  }
  // Switching a script keeps the list where it was scrolled to.
  std::optional<double> keptScroll;
  if (drawnScreen == screen && scroller) keptScroll = scroller->get_vadjustment()->get_value();
  while (auto* child = content.get_first_child()) content.remove(*child);
  // These point at managed widgets that went away with the removed children. They must be cleared
  // before the switch, because the screen builders fill them in again.
  editorText = nullptr;
  editorName = nullptr;
  editorValidation = nullptr;
  editorSave = nullptr;
  editorSaveTitle = nullptr;
  sourceView = nullptr;
  scroller = nullptr;
  drawnScreen = screen;
  switch (screen) {
  // Appended without scrolled(), since managerScreen() wraps its list itself and leaves the empty
  // state unscrolled.
  case ScriptsScreen::manager: content.append(managerScreen()); break;
  case ScriptsScreen::addMethod: content.append(scrolled(addMethodScreen())); break;
  case ScriptsScreen::detail: content.append(detailScreen()); break;
  case ScriptsScreen::editor: content.append(editorScreen()); break;
  case ScriptsScreen::source: content.append(sourceScreen()); break;
  case ScriptsScreen::installing: content.append(installingScreen()); break;
  }
  // The scroller can be missing even on the same screen: once the last script is gone, the manager
  // shows its empty state.
  if (keptScroll && scroller) {
    auto adjustment = scroller->get_vadjustment();
    // The new window has no size yet, and an adjustment clamps its value to its range, so setting
    // it now would lose the position. Tracking this view drops the idle call if the view is
    // destroyed first.
    Glib::signal_idle().connect_once(
        sigc::track_obj([adjustment, value = *keptScroll] { adjustment->set_value(value); }, *this));
  }
}

// Brings the confirmation in line with the state: no candidate removes the layer, a new candidate
// builds one, and a layer already up is left untouched.
void TalvoScriptsView::renderDialog() {
  const auto& candidate = sheet_.state().deleteCandidate;
  // Nothing under the card reacts while it asks.
  panelBox.set_sensitive(!candidate);
  panelBox.set_can_focus(!candidate);
  if (!candidate) {
    if (dialogLayer) {
      stack.remove_overlay(*dialogLayer);
      // The card's own button may be running the handler that got here.
      runtime::postToMainLoop([layer = dialogLayer.release(), card = dialogCard.release()] {
        delete layer;
        delete card;
      });
    }
    return;
  }
  if (dialogLayer) return;
  // Owned by the view rather than managed, because the layer and its sizing function refer to the
  // card for as long as they live.
  dialogCard = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
  dialogCard->append(uninstallCard(*candidate));
  auto* card = dialogCard.get();
  dialogLayer = std::make_unique<PanelLayer>(
      *dialogCard,
      [card](int w, int) {
        const int width = uninstallCardWidth(w);
        int minimum = 0, natural = 0, ignored = 0;
        // The message wraps, so its height depends on the width and has to be measured for it. An
        // area 500 wide gives a card of 430, and the natural height at 430 becomes the panel's
        // height.
        card->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
        return PanelSize{width, natural};
      },
      palvik::Rgba{0, 0, 0, confirmationBackdrop});
  dialogLayer->set_name("user-script-uninstall-layer");
  stack.add_overlay(*dialogLayer);
}

// The chooser is not a child of any widget, so the member keeps it alive while it is open and also
// tells render() that one is up. Without a root window it is shown with no parent.
void TalvoScriptsView::openFileChooser() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  fileChooser = Gtk::FileChooserNative::create(AppLanguage::localized("script.chooseFile"),
                                               Gtk::FileChooser::Action::OPEN, "", "");
  if (window) fileChooser->set_transient_for(*window);
  fileChooser->set_modal(true);
  fileChooser->set_select_multiple(false);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(AppLanguage::localized("script.fileTypes"));
  // Plain text and source code, and scripts by their extension.
  filter->add_mime_type("text/*");
  // A file is offered when it matches any one of the filter's rules, so the suffix rule still
  // admits scripts whose type is reported differently.
  filter->add_mime_type("application/javascript");
  filter->add_mime_type("application/x-javascript");
  filter->add_suffix("js");
  fileChooser->add_filter(filter);
  fileChooser->signal_response().connect(sigc::track_obj(
      [this](int response) {
        // Empties the member before the sheet is told, so a redraw it causes no longer sees the
        // old chooser, while the local pointer keeps the object alive to the end of the handler.
        auto chooser = std::move(fileChooser);
        // Stays empty on cancel. A chosen file without a local path gives an empty path, which is
        // treated as a cancel too.
        std::optional<std::filesystem::path> chosen;
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT))
          if (auto file = chooser->get_file()) chosen = file->get_path();
        chooser->hide();
        if (chosen && !chosen->empty())
          sheet_.importScriptFile(*chosen);
        else
          sheet_.fileChooserClosed();
      },
      *this));
  fileChooser->show();
}

// No button here removes the card. Close and cancel both clear the request through the sheet, and
// renderDialog() takes the layer down once the candidate is gone.
Gtk::Widget& TalvoScriptsView::uninstallCard(const UserScriptRecord& record) {
  auto& card = box(Gtk::Orientation::VERTICAL, 0, {"ts-dialog"});
  card.set_name("user-script-uninstall");
  setAccessibleModal(card, true);
  card.set_margin_start(0);
  auto& inner = box(Gtk::Orientation::VERTICAL, 0);
  inner.set_margin_start(22);
  inner.set_margin_end(22);
  inner.set_margin_top(12);
  inner.set_margin_bottom(22);
  card.append(inner);

  auto& closeRow = box(Gtk::Orientation::HORIZONTAL, 0);
  auto& close = *Gtk::make_managed<Gtk::Button>();
  setIconButton(close, TalvoIconAsset::close, "ts-icon", "user-script-uninstall-close");
  // Together with the horizontal expand, this pushes the button to the trailing edge of its row.
  close.set_halign(Gtk::Align::END);
  close.set_hexpand(true);
  close.signal_clicked().connect([this] { sheet_.cancelUninstall(); });
  closeRow.append(close);
  inner.append(closeRow);

  auto& heading = label(AppLanguage::localized("script.uninstallConfirm"), {"ts-dialog-title", "ts-text"}, 0.5);
  inner.append(heading);
  auto& message = label(AppLanguage::localized("script.uninstallMessage", AppLanguage::localized(record.name)),
                        {"ts-body", "ts-muted"}, 0.5);
  message.set_justify(Gtk::Justification::CENTER);
  message.set_margin_top(12);
  inner.append(message);

  auto& buttons = box(Gtk::Orientation::HORIZONTAL, 14);
  // Both buttons get the same width whatever their texts: in a card of 430, the margins leave 386,
  // and the gap of 14 leaves 186 for each.
  buttons.set_homogeneous(true);
  buttons.set_margin_top(24);
  auto dialogButton = [](const char* key, const char* colour, const char* name) -> Gtk::Button& {
    auto& button = *Gtk::make_managed<Gtk::Button>(AppLanguage::localized(key));
    button.add_css_class("ts-dialog-button");
    button.add_css_class(colour);
    button.set_hexpand(true);
    button.set_name(name);
    return button;
  };
  auto& cancel = dialogButton("common.cancel", "ts-text", "user-script-uninstall-cancel");
  cancel.signal_clicked().connect([this] { sheet_.cancelUninstall(); });
  auto& confirm = dialogButton("script.uninstall", "ts-danger", "user-script-uninstall-confirm");
  confirm.signal_clicked().connect([this] { sheet_.confirmUninstall(); });
  buttons.append(cancel);
  buttons.append(confirm);
  inner.append(buttons);
  return card;
}
