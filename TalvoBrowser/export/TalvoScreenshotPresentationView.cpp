/*
 * Stacks three layers in one overlay: the base with the preview, the progress layer above it and
 * the error alert on top. update() takes a complete set of values and derives from it which layers
 * show and whether the preview is kept, replaced or dropped; the constructor ends with the same
 * call. What the user does leaves through the callbacks in actions. Closing the alert or the
 * preview changes nothing here by itself, so the owner has to answer with another update().
 */
#include "export/TalvoScreenshotPresentationView.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr int progressInset = 24;
constexpr int errorCardWidth = 300;

} // namespace

TalvoScreenshotPresentationView::TalvoScreenshotPresentationView(TalvoScreenshotPresentationValues values_,
                                                                 TalvoScreenshotPresentationActions actions_)
    : Gtk::Box(Gtk::Orientation::VERTICAL), actions(std::move(actions_)) {
  set_hexpand(true);
  set_vexpand(true);
  set_name("screenshot.presentation");
  append(layer);
  layer.set_hexpand(true);
  layer.set_vexpand(true);
  layer.set_child(base);
  layer.set_can_target(true);

  // Blocks the window below while a capture runs.
  progressLayer.add_css_class("talvo-shot-progress");
  progressLayer.set_name("screenshot.progress");
  progressLayer.append(progressCard);
  progressCard.set_halign(Gtk::Align::CENTER);
  progressCard.set_valign(Gtk::Align::CENTER);
  // Expanding gives the card the full height of the vertical box, and the centre alignment then
  // places it in the middle. Without it the card would sit at the top edge.
  progressCard.set_vexpand(true);
  progressCard.add_css_class("talvo-shot-progress-card");
  progressSpinner.set_size_request(32, 32);
  progressCard.append(progressSpinner);
  progressCard.append(progressLabel);
  layer.add_overlay(progressLayer);

  errorLayer.add_css_class("talvo-shot-backdrop");
  errorLayer.append(errorCard);
  errorCard.set_halign(Gtk::Align::CENTER);
  errorCard.set_valign(Gtk::Align::CENTER);
  errorCard.set_vexpand(true);
  errorCard.set_size_request(errorCardWidth, -1);
  errorCard.add_css_class("talvo-shot-alert");
  errorCard.set_name("screenshot.error");
  setAccessibleModal(errorCard, true);
  errorTitle.add_css_class("title-4");
  errorTitle.set_wrap(true);
  errorMessage.set_wrap(true);
  errorMessage.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  errorMessage.set_name("screenshot.error.message");
  errorDone.set_name("screenshot.error.done");
  errorDone.add_css_class("suggested-action");
  errorDone.signal_clicked().connect([this] {
    if (actions.closeError) actions.closeError();
  });
  errorCard.append(errorTitle);
  errorCard.append(errorMessage);
  errorCard.append(errorDone);
  // Added after progressLayer, so the alert is drawn above it when both are visible.
  layer.add_overlay(errorLayer);

  // The alert takes Escape first; the preview has its own.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  // The capture phase runs before the bubble phase that the preview's own controller keeps by
  // default, so an open alert gets Escape ahead of the preview.
  shortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // Returning false passes Escape on to the preview. With an alert open the key is consumed
        // even if no closeError is set, so the preview below does not close.
        if (!values.errorMessage) return false;
        if (actions.closeError) actions.closeError();
        return true;
      })));
  add_controller(shortcuts);

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  // fmt turns each doubled brace into a single CSS brace; {0} is the panel colour, {1} the text
  // colour and {2} the inset.
  const std::string css = fmt::format(
      ".talvo-shot-progress {{ background-color: rgba(0,0,0,0.38); }}\n"
      ".talvo-shot-progress-card {{ background-color: {0}; color: {1}; border-radius: 22px; padding: {2}px; }}\n"
      ".talvo-shot-backdrop {{ background-color: rgba(0,0,0,0.3); }}\n"
      ".talvo-shot-alert {{ background-color: {0}; color: {1}; border-radius: 14px; padding: 20px; "
      "box-shadow: 0 8px 22px rgba(0,0,0,0.3); }}\n",
      TalvoPalette::panel.resolved(scheme).css(), TalvoPalette::text.resolved(scheme).css(), progressInset);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{&progressLayer, &progressCard, &errorLayer, &errorCard})
    applyWidgetCss(*widget, css);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  update(std::move(values_));
}

TalvoScreenshotPresentationView::~TalvoScreenshotPresentationView() {
  languageConnection.reset();
  // base holds the preview as a child but preview_ owns it, and preview_ is destroyed before base.
  // Taking it out first keeps base from holding a destroyed child.
  if (preview_) base.remove(*preview_);
}

void TalvoScreenshotPresentationView::applyTexts() {
  progressLabel.set_text(AppLanguage::localized("screenshot.processing"));
  errorTitle.set_text(AppLanguage::localized("screenshot.errorTitle"));
  errorDone.set_label(AppLanguage::localized("common.done"));
}

void TalvoScreenshotPresentationView::update(TalvoScreenshotPresentationValues next) {
  // Stored first, because the Escape handler reads values.errorMessage and the preview below is
  // built from values.artifact.
  values = std::move(next);
  // A new artifact replaces the preview.
  const bool samePreview = preview_ && values.artifact && preview_->artifact().id == values.artifact->id;
  // The id decides, not the content: an update that repeats the id keeps the widget with its
  // scroll position and any open notice, while a new id or no artifact removes it.
  if (preview_ && !samePreview) {
    base.remove(*preview_);
    preview_.reset();
  }
  if (values.artifact && !preview_) {
    // A copy, since actions.preview is needed again for the next artifact. Its dismiss is
    // overwritten, so whatever the caller put there is not used.
    auto previewActions = actions.preview;
    previewActions.dismiss = actions.closeArtifact;
    preview_ = std::make_unique<TalvoScreenshotPreviewView>(*values.artifact, std::move(previewActions));
    base.append(*preview_);
  }
  progressLayer.set_visible(values.isCapturing);
  progressSpinner.set_spinning(values.isCapturing);
  errorLayer.set_visible(values.errorMessage.has_value());
  errorMessage.set_text(values.errorMessage.value_or(""));
  // Nothing but the alert: the window below stays visible, as under the choices.
  base.set_visible(preview_ != nullptr);
  // Comes after errorLayer was made visible, so the focus goes to a button that is on screen.
  if (values.errorMessage) errorDone.grab_focus();
}
