/*
 * Builds the form for adding a custom search engine and decides when it may be saved. Edits to
 * either field run refreshChecks(), which shows or hides the error and the placeholder and
 * switches Save on or off. The Save button and the Return keys meet in submit(), which tests the
 * input again and passes both texts to the owner unchanged. The form does not close itself:
 * leaving and saving are calls to the owner, which must outlive it. Its labels are set by
 * applyTexts(), at construction and again after a language change.
 */
#include "search/settings/TalvoAddSearchEngineView.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "search/SearchEngineProfile.h"
#include "search/settings/SearchSettingsStyle.h"

namespace {

// The multi-line template input shows 3 to 6 lines before it scrolls.
constexpr int minTemplateLines = 3;
constexpr int maxTemplateLines = 6;

} // namespace

// An empty template shows no error, so a freshly opened form does not complain, yet canSave()
// still refuses it. Other text counts as wrong when normalizedTemplate() returns no value.
bool TalvoAddSearchEngineView::showsTemplateError(const std::string& templateText) {
  return !templateText.empty() && !SearchEngineProfile::normalizedTemplate(templateText);
}

// The name is trimmed for this test alone: "   " is refused, while " Foo " passes and is later
// handed on with its spaces.
bool TalvoAddSearchEngineView::canSave(const std::string& name, const std::string& templateText) {
  return !ostrel::text::trimmingWhiteSpace(name).empty() &&
         SearchEngineProfile::normalizedTemplate(templateText).has_value();
}

TalvoAddSearchEngineView::TalvoAddSearchEngineView(TalvoAddSearchEngineOwner& formOwner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), owner(formOwner) {
  installSearchSettingsStyle();
  set_vexpand(true);

  // With horizontal scrolling off, the content has to fit the width, so the long labels wrap; only
  // the height scrolls.
  form.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  form.set_overlay_scrolling(false);
  form.set_vexpand(true);
  form.set_child(sections);
  sections.set_margin(20);

  nameCaption.add_css_class("search-caption");
  nameCaption.set_xalign(0);
  nameEntry.set_name("searchSettings.customName");
  // Both fields open empty and show their placeholders: text already in a
  // field reads as something the user typed.
  nameEntry.set_hexpand(true);
  // No submit of its own: Return reaches the form's default action below.
  nameEntry.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  nameSection.append(nameCaption);
  nameSection.append(nameEntry);
  sections.append(nameSection);

  templateCaption.add_css_class("search-caption");
  templateCaption.set_xalign(0);
  templateView.set_name("searchSettings.customTemplate");
  templateView.add_css_class("search-template-input");
  templateView.set_monospace(true);
  // A URL has few or no spaces to break at, so lines may break between any two characters.
  templateView.set_wrap_mode(Gtk::WrapMode::CHAR);
  // Tab moves the focus on to the next widget instead of entering a tab character into the URL.
  templateView.set_accepts_tab(false);
  templateView.set_input_purpose(Gtk::InputPurpose::URL);
  templateView.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE | Gtk::InputHints::NO_EMOJI);
  templateView.set_top_margin(6);
  templateView.set_bottom_margin(6);
  templateView.set_left_margin(8);
  templateView.set_right_margin(8);
  // A template never holds a line break, so Return saves instead.
  auto keys = Gtk::EventControllerKey::create();
  // The capture phase runs before the text view's own key handling, which would otherwise insert a
  // line break.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(sigc::track_obj(
                                         [this](guint keyval, guint, Gdk::ModifierType) {
                                           // Return on the main block, on the keypad and the ISO
                                           // variant arrive as different key values, so each one
                                           // is tested.
                                           if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter &&
                                               keyval != GDK_KEY_ISO_Enter)
                                             return false;
                                           submit();
                                           // The key is consumed even when submit() refuses the
                                           // input; otherwise Return in an incomplete form would
                                           // add a line break.
                                           return true;
                                         },
                                         *this),
                                     false);
  templateView.add_controller(keys);
  templateScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // Passes the text's height on to the layout, so the input grows with its lines between the
  // minimum and maximum heights set further down.
  templateScroller.set_propagate_natural_height(true);
  templateScroller.set_has_frame(true);
  templateScroller.set_child(templateView);
  templatePlaceholder.add_css_class("search-placeholder");
  templatePlaceholder.set_halign(Gtk::Align::START);
  templatePlaceholder.set_valign(Gtk::Align::START);
  // A text view has no placeholder of its own, so this label is laid over it. Its offsets of 9 and
  // 7 are one more than the text margins of 8 and 6, which puts it about where typing starts.
  templatePlaceholder.set_margin_start(9);
  templatePlaceholder.set_margin_top(7);
  // Clicks pass through the label to the text view beneath, so clicking the placeholder still
  // focuses the input.
  templatePlaceholder.set_can_target(false);
  templateFrame.set_child(templateScroller);
  templateFrame.add_overlay(templatePlaceholder);
  hintLabel.add_css_class("search-caption");
  hintLabel.set_xalign(0);
  hintLabel.set_wrap(true);
  errorLabel.set_name("searchSettings.templateError");
  errorLabel.add_css_class("search-error");
  errorLabel.set_xalign(0);
  errorLabel.set_wrap(true);
  templateSection.append(templateCaption);
  templateSection.append(templateFrame);
  templateSection.append(hintLabel);
  templateSection.append(errorLabel);
  sections.append(templateSection);
  append(form);

  // Lines of the monospaced body font, so the input fits 3 to 6 of them.
  // Through Pango itself: the C++ wrapper keeps an extra reference to the metrics it returns.
  PangoContext* context = templateView.get_pango_context()->gobj();
  PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  // Pango reports ascent and descent in units of 1/PANGO_SCALE. With a scale of 1024, a sum of
  // 20480 gives a line height of 20; the lower bound of 1 keeps the heights below sensible for a
  // font that reports nothing.
  const int lineHeight =
      std::max(1, (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  // The extra 12 is the text view's top and bottom margin of 6 each. A line height of 20 gives 3 *
  // 20 + 12 = 72 here and 6 * 20 + 12 = 132 for the maximum.
  templateScroller.set_min_content_height(minTemplateLines * lineHeight + 12);
  templateScroller.set_max_content_height(maxTemplateLines * lineHeight + 12);

  append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  footer.set_margin(18);
  back.set_name("searchSettings.back");
  back.signal_clicked().connect([this] { owner.leaveAddForm(); });
  save.set_name("searchSettings.saveCustomEngine");
  save.add_css_class("suggested-action");
  save.signal_clicked().connect([this] { submit(); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  // The expanding empty box takes up the free width and so pushes Save to the far end from Back.
  spacer->set_hexpand(true);
  footer.append(back);
  footer.append(*spacer);
  footer.append(save);
  append(footer);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope hands these shortcuts to the window, so Return can also submit while the focus is
  // outside the two text fields.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(key), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
          submit();
          return true;
        })));
  }
  add_controller(shortcuts);

  nameEntry.signal_changed().connect(sigc::track_obj([this] { refreshChecks(); }, *this));
  templateView.get_buffer()->signal_changed().connect(sigc::track_obj([this] { refreshChecks(); }, *this));
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // No change signal has fired for the empty fields yet, so the first state is set by hand:
  // refreshChecks() hides the error, shows the placeholder and disables Save.
  applyTexts();
  refreshChecks();
}

TalvoAddSearchEngineView::~TalvoAddSearchEngineView() = default;

std::string TalvoAddSearchEngineView::name() const { return nameEntry.get_text(); }

std::string TalvoAddSearchEngineView::templateText() const { return templateView.get_buffer()->get_text(); }

// Return gets here even while the Save button is insensitive, so the check is repeated instead of
// relying on the button's state.
void TalvoAddSearchEngineView::submit() {
  if (!canSave()) return;
  // Copies: an accepted save may close the screen that owns this form.
  const std::string typedName = name();
  const std::string typedTemplate = templateText();
  owner.saveCustomEngine(typedName, typedTemplate);
}

// Reads the template once so that the three results agree. For an empty template the error is
// hidden, the placeholder shown and Save disabled; for a rejected one the error appears and the
// placeholder goes.
void TalvoAddSearchEngineView::refreshChecks() {
  const std::string text = templateText();
  errorLabel.set_visible(showsTemplateError(text));
  templatePlaceholder.set_visible(text.empty());
  save.set_sensitive(canSave(name(), text));
}

// Changes wording only, never visibility, so a language change leaves the typed texts and a shown
// error in place. The URL text also becomes the text view's accessible label, since the caption is
// a separate widget.
void TalvoAddSearchEngineView::applyTexts() {
  const std::string nameText = AppLanguage::localized("searchSettings.name");
  const std::string urlText = AppLanguage::localized("searchSettings.url");
  nameCaption.set_text(nameText);
  nameEntry.set_placeholder_text(nameText);
  templateCaption.set_text(urlText);
  templatePlaceholder.set_text(urlText);
  setAccessibleLabel(templateView, urlText);
  hintLabel.set_text(AppLanguage::localized("searchSettings.templateHint"));
  errorLabel.set_text(AppLanguage::localized("searchSettings.templateError"));
  back.set_label(AppLanguage::localized("common.back"));
  save.set_label(AppLanguage::localized("common.save"));
}
