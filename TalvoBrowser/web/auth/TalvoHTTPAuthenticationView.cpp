/*
 * Builds the sheet for one sign-in request and passes the typed answer, or the refusal, to the
 * owner's callbacks. The constructor assembles the widgets, connects keys and change signals, and
 * then applies texts, sizes and colours through three functions; the same functions run again when
 * the language, the text size or the colour scheme changes. The buttons, Return in the password
 * field and the window-wide keys end in submitCredentials or declineRequest. Both may lead to the
 * sheet's destruction, so nothing may use the sheet after them.
 */
#include "web/auth/TalvoHTTPAuthenticationView.h"

#include "app/compat/TextSize.h"
#include <fmt/format.h>
#include <glibmm/extraclassinit.h>

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "web/auth/HTTPAuthenticationText.h"

// Leaves 32 units free in each direction and never goes below zero. An area of 800 by 600 gives
// 460 by 568, while 320 by 20 gives 288 by 0.
PanelSize httpAuthenticationContainerSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - 32, 0), 460), std::max(areaHeight - 32, 0)};
}

HTTPAuthenticationMetrics HTTPAuthenticationMetrics::forTextScale(double scale) {
  // Written as a negated comparison so that NaN, like zero and negative values, falls back to 1. A
  // scale of 1.5 gives a title of 36 and fields of 84.
  if (!(scale > 0)) scale = 1;
  return HTTPAuthenticationMetrics{24 * scale, 56 * scale};
}

namespace {

// A label that assistive technologies announce as a heading (the role can
// only be chosen per class in GTK).
class HeadingInit : public Glib::ExtraClassInit {
public:
  HeadingInit() : Glib::ExtraClassInit(classInit) {}

private:
  static void classInit(void* gClass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(gClass), GTK_ACCESSIBLE_ROLE_HEADING);
  }
};

// The type name gives this label a GType of its own, so the heading role does not spread to other
// labels. HeadingInit stands before Gtk::Label because its class init has to be registered before
// the label's constructor creates the type.
class HeadingLabel : public HeadingInit, public Gtk::Label {
public:
  HeadingLabel() : Glib::ObjectBase("TalvoHeadingLabel"), HeadingInit(), Gtk::Label() {}
};

// One style sheet per display for every sheet; the colour scheme is a class
// on the sheet, so sheets need no style of their own.
void installSheetStyle() {
  auto display = Gdk::Display::get_default();
  // The data on the display marks the style as installed, so later sheets return here instead of
  // stacking another provider.
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), "talvo-signin-style")) return;
  std::string css = ".talvo-signin-card { padding: 24px 20px; border-radius: 4px; border: 1px solid; "
                    "box-shadow: 0 4px 10px rgba(0,0,0,0.2); }\n"
                    ".talvo-signin-title { font-weight: 500; }\n"
                    ".talvo-signin-host { font-weight: 600; }\n"
                    ".talvo-signin-realm { font-size: 10pt; }\n"
                    "entry.talvo-signin-field { background: none; background-color: transparent; border: 1px solid; "
                    "border-radius: 4px; box-shadow: none; padding: 0 14px; }\n"
                    "button.talvo-signin-button { background: none; border: none; box-shadow: none; padding: 0; "
                    "min-width: 88px; min-height: 44px; }\n"
                    "button.talvo-signin-button:active { opacity: 0.6; }\n";
  // Rules for both schemes are generated up front, so a later change of scheme only has to swap a
  // class on the sheet. The borders above name no colour; these rules supply it.
  for (const auto scheme : {palvik::ColorScheme::light, palvik::ColorScheme::dark}) {
    const bool dark = scheme == palvik::ColorScheme::dark;
    const std::string text = TalvoPalette::text.resolved(scheme).css();
    const std::string muted = TalvoPalette::mutedText.resolved(scheme).css();
    const char* selector = dark ? ".talvo-signin.dark" : ".talvo-signin.light";
    // Doubled braces come out as single ones, and the numbered arguments are reused: for the light
    // scheme the first rule begins ".talvo-signin.light .talvo-signin-card { background-color:
    // rgb(255,255,255);".
    css += fmt::format("{0} .talvo-signin-card {{ background-color: {1}; color: {2}; border-color: {2}; }}\n"
                       "{0} .talvo-signin-title, {0} entry.talvo-signin-field, {0} button.talvo-signin-button "
                       "{{ color: {2}; }}\n"
                       "{0} entry.talvo-signin-field {{ border-color: {2}; }}\n"
                       "{0} .talvo-signin-muted {{ color: {3}; }}\n",
                       selector, dark ? "rgb(0,0,0)" : "rgb(255,255,255)", text, muted);
  }
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Set last, once the provider is in place. The stored value is an extra reference, which
  // g_object_unref releases when the display drops its data.
  g_object_set_data_full(G_OBJECT(display->gobj()), "talvo-signin-style", g_object_ref(provider->gobj()),
                         g_object_unref);
}

// A Gtk::Entry passes focus to an inner text widget, so comparing with the entry alone would miss
// it; the ancestor test covers that. A widget outside a window has no root and holds no focus.
bool holdsFocus(const Gtk::Widget& widget) {
  auto* root = const_cast<Gtk::Widget&>(widget).get_root();
  const Gtk::Widget* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == &widget || focus->is_ancestor(const_cast<Gtk::Widget&>(widget)));
}

void styleField(Gtk::Entry& field, const char* name) {
  field.set_name(name);
  field.add_css_class("talvo-signin-field");
  field.add_css_class("body");
  field.set_hexpand(true);
  field.set_halign(Gtk::Align::FILL);
  // Narrow windows: let the card decide the width, not a default character count.
  field.set_width_chars(4);
}

void styleButton(Gtk::Button& button, const char* name) {
  button.set_name(name);
  button.add_css_class("talvo-signin-button");
  button.add_css_class("body");
  button.set_has_frame(false);
}

// The label fills the row, and the alignment of 0 then puts its text at the leading edge; GTK
// mirrors this for right-to-left layouts.
void setLeadingLabel(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_halign(Gtk::Align::FILL);
}

} // namespace

// Members are initialised in the order of their declaration, so container already exists when
// panelLayer receives it. The body reads shownRequest, because request has been moved from by
// then.
TalvoHTTPAuthenticationView::TalvoHTTPAuthenticationView(
    nembra::WebHTTPAuthenticationRequest request, std::function<void()> cancelCallback,
    std::function<void(const std::string&, const std::string&)> submitCallback)
    : Glib::ObjectBase("TalvoHTTPAuthenticationView"), ModalFocus(), shownRequest(std::move(request)),
      cancelAction(std::move(cancelCallback)), submitAction(std::move(submitCallback)),
      scheme(palvik::ColorSchemeMonitor::shared().current()),
      panelLayer(container, httpAuthenticationContainerSize, palvik::Rgba{0, 0, 0, 0.22}) {
  installSheetStyle();
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-signin");
  setAccessibleModal(*this, true);
  append(panelLayer);

  // A card that fits is shown centred; a taller one scrolls inside the container.
  container.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  container.set_has_frame(false);
  container.set_child(cardBox);
  cardBox.set_valign(Gtk::Align::CENTER);
  cardBox.set_name("authentication.card");
  cardBox.add_css_class("talvo-signin-card");

  // HeadingLabel is local to this source, so the class can hold it only as a Gtk::Label pointer
  // and creates it here.
  title = Gtk::make_managed<HeadingLabel>();
  title->set_name("authentication.title");
  title->add_css_class("talvo-signin-title");
  title->set_wrap(true);
  title->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  title->set_halign(Gtk::Align::CENTER);
  title->set_justify(Gtk::Justification::LEFT);
  cardBox.append(*title);

  websiteCaption.set_name("authentication.websiteCaption");
  websiteCaption.add_css_class("caption");
  websiteCaption.add_css_class("talvo-signin-muted");
  setLeadingLabel(websiteCaption);
  host.set_name("authentication.host");
  host.add_css_class("body");
  host.add_css_class("talvo-signin-host");
  setLeadingLabel(host);
  host.set_wrap(true);
  // A host has no spaces to break at, so wrapping must be allowed inside a word as well.
  host.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // The line limit works only with wrapping and ellipsizing both on. The ellipsis goes in the
  // middle so that the end of a long host, where its domain stands, stays visible; the realm below
  // loses its tail instead.
  host.set_lines(2);
  host.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  host.set_selectable(true);
  host.set_text(shownRequest.host); // exactly as received
  realmCaption.set_name("authentication.realmCaption");
  realmCaption.add_css_class("caption");
  realmCaption.add_css_class("talvo-signin-muted");
  setLeadingLabel(realmCaption);
  realm.set_name("authentication.realm");
  realm.add_css_class("talvo-signin-realm");
  setLeadingLabel(realm);
  realm.set_wrap(true);
  realm.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  realm.set_lines(2);
  realm.set_ellipsize(Pango::EllipsizeMode::END);
  realm.set_selectable(true);
  siteBlock.set_hexpand(true);
  siteBlock.set_halign(Gtk::Align::FILL);
  siteBlock.append(websiteCaption);
  siteBlock.append(host);
  // Without a displayable realm neither the caption nor the value joins the card. Both remain
  // members, so applyTexts can still set the caption.
  if (auto shownRealm = httpAuthenticationDisplayRealm(shownRequest.realm)) {
    realm.set_text(*shownRealm);
    siteBlock.append(realmCaption);
    siteBlock.append(realm);
  }
  cardBox.append(siteBlock);

  // On a retry the previous answer was refused: say so, or the fresh empty
  // sheet looks as if nothing happened.
  if (shownRequest.retry) {
    retryNotice.set_name("authentication.retry");
    retryNotice.add_css_class("body");
    setLeadingLabel(retryNotice);
    retryNotice.set_wrap(true);
    retryNotice.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    cardBox.append(retryNotice);
  }

  styleField(username, "authentication.username");
  username.set_input_purpose(Gtk::InputPurpose::FREE_FORM);
  username.set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
  // Return in the user name moves on to the password; it submits nothing.
  username.signal_activate().connect(sigc::track_obj([this] { password.grab_focus(); }, *this));
  cardBox.append(username);

  // The engine's password buffer keeps the text in memory that is wiped when freed.
  password.set_buffer(Glib::wrap(gtk_password_entry_buffer_new()));
  styleField(password, "authentication.password");
  password.set_visibility(false);
  password.set_input_purpose(Gtk::InputPurpose::PASSWORD);
  password.set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
  // track_obj ties the slot to the sheet's lifetime, so it is disconnected when the sheet goes
  // away.
  password.signal_activate().connect(sigc::track_obj([this] { submitCredentials(); }, *this));
  cardBox.append(password);

  styleButton(cancel, "authentication.cancel");
  styleButton(confirm, "authentication.confirm");
  cancel.signal_clicked().connect([this] { declineRequest(); });
  confirm.signal_clicked().connect([this] { submitCredentials(); });
  buttonRow.set_halign(Gtk::Align::CENTER);
  buttonRow.set_valign(Gtk::Align::CENTER);
  buttonRow.append(cancel);
  buttonRow.append(confirm);
  cardBox.append(buttonRow);

  // The window's keys while the sheet is up: Escape declines, Return answers
  // (a focused field or button handles Return first).
  dismissOnEscape(*this, [this] { declineRequest(); });
  auto defaultAction = Gtk::ShortcutController::create();
  // Global scope lets these keys work wherever the focus is in the window, not just inside the
  // sheet.
  defaultAction->set_scope(Gtk::ShortcutScope::GLOBAL);
  // The keypad's Enter has a key value of its own and needs its own shortcut.
  for (const guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    defaultAction->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(key), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
          // The owner may have destroyed the sheet when this returns, so the result that marks the
          // key as handled is a constant and reads no member.
          submitCredentials();
          return true;
        })));
  }
  add_controller(defaultAction);

  // Focus is taken on mapping, since during construction the sheet is not yet in a window.
  signal_map().connect([this] { focusUsernameWhenShown(); });

  // The language, scheme and settings signals come from objects the sheet does not own, and their
  // lambdas capture this. The connections are therefore kept in members, which the destructor
  // resets.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme next) { setColorScheme(next); });
  // Without default settings there is no signal to follow, and the sheet keeps the text size read
  // below.
  if (auto settings = Gtk::Settings::get_default()) {
    textScaleConnection = settings->property_gtk_xft_dpi().signal_changed().connect([this] { applyMetrics(); });
  }
  applyTexts();
  applyMetrics();
  // The sheet has neither scheme class so far, and the colour rules match only with one of them,
  // so the stored scheme has to be applied once even though it does not change.
  setColorScheme(scheme);
}

TalvoHTTPAuthenticationView::~TalvoHTTPAuthenticationView() {
  // Outside signals are cut first, so that none can call into a sheet that is being taken apart.
  languageConnection.reset();
  schemeConnection.reset();
  textScaleConnection.reset();
  // Wipe the typed password now rather than whenever the buffer is freed.
  password.get_buffer()->delete_text(0, -1);
}

// The owner may destroy the sheet from inside an action, so each action runs
// from a copy and nothing of the sheet is touched afterwards.
void TalvoHTTPAuthenticationView::submitCredentials() {
  // Exactly as typed: blank or padded names go to the server unchanged.
  const auto action = submitAction;
  // Both texts are temporaries that live until the call returns, so the callback can go on reading
  // them after it has destroyed the sheet.
  if (action) action(username.get_text(), password.get_text());
}

void TalvoHTTPAuthenticationView::declineRequest() {
  const auto action = cancelAction;
  // Calling an empty std::function throws, so a missing callback makes this do nothing.
  if (action) action();
}

// Gives nullopt when the focus is on a button, on a selectable label or outside the sheet.
std::optional<TalvoHTTPAuthenticationView::Field> TalvoHTTPAuthenticationView::focusedField() const {
  if (holdsFocus(username)) return Field::username;
  if (holdsFocus(password)) return Field::password;
  return std::nullopt;
}

// An override set here lasts until the monitor next signals a change, because that handler calls
// this function too.
void TalvoHTTPAuthenticationView::setColorScheme(palvik::ColorScheme next) {
  scheme = next;
  const bool dark = scheme == palvik::ColorScheme::dark;
  // The two classes must exclude each other: with both present both sets of rules would match, and
  // the dark ones, added later with equal weight, would win.
  if (dark) {
    remove_css_class("light");
    add_css_class("dark");
  } else {
    remove_css_class("dark");
    add_css_class("light");
  }
}

bool TalvoHTTPAuthenticationView::isCardScrollable() const {
  auto adjustment = const_cast<Gtk::ScrolledWindow&>(container).get_vadjustment();
  // The difference is the distance the card can scroll: 700 of content in a page of 568 leaves
  // 132, so true. The half unit keeps rounding in the layout from counting as overflow. The answer
  // means something only after the sheet has been laid out.
  return adjustment->get_upper() - adjustment->get_page_size() > 0.5;
}

void TalvoHTTPAuthenticationView::focusUsernameWhenShown() {
  // Mapping happens each time the sheet is shown again. The flag keeps a later showing from
  // pulling the focus away from the field the user was in.
  if (focusedOnce) return;
  focusedOnce = true;
  username.grab_focus();
}

void TalvoHTTPAuthenticationView::applyTexts() {
  title->set_text(AppLanguage::localized(l10nKey("authentication.title")));
  // Set on every call, though the label is part of the card only on a retry.
  retryNotice.set_text(AppLanguage::localized(l10nKey("authentication.retry")));
  // These two captions follow the system's language, while the other texts follow the language
  // chosen in the program. They are looked up again only when the latter changes.
  websiteCaption.set_text(systemLanguageText(l10nKey("desktop.authentication.website"), "Website"));
  realmCaption.set_text(systemLanguageText(l10nKey("desktop.authentication.realm"), "Realm"));
  const std::string usernamePlaceholder = AppLanguage::localized(l10nKey("authentication.username"));
  const std::string passwordPlaceholder = AppLanguage::localized(l10nKey("authentication.password"));
  username.set_placeholder_text(usernamePlaceholder);
  password.set_placeholder_text(passwordPlaceholder);
  // A placeholder disappears once something is typed, so the same text also serves as the field's
  // accessible name.
  setAccessibleLabel(username, usernamePlaceholder);
  setAccessibleLabel(password, passwordPlaceholder);
  // Reads the text back from the label, so it has to come after the notice has been set above. It
  // lets assistive technologies announce the refusal with the field.
  if (shownRequest.retry) setAccessibleDescription(username, retryNotice.get_text());
  cancel.set_label(AppLanguage::localized(l10nKey("common.cancel")));
  confirm.set_label(AppLanguage::localized(l10nKey("common.confirm")));
}

void TalvoHTTPAuthenticationView::applyMetrics() {
  currentMetrics = HTTPAuthenticationMetrics::forTextScale(currentTextScale());
  auto attributes = Pango::AttrList();
  // An absolute size is not multiplied by the font resolution, so the text scale counts once.
  // Pango takes it in units of 1/1024: a scale of 1.25 gives a title of 30, passed as 30720.
  auto size = Pango::Attribute::create_attr_size_absolute(
      static_cast<int>(std::lround(currentMetrics.titleSize * PANGO_SCALE)));
  attributes.insert(size);
  title->set_attributes(attributes);
  const int fieldHeight = static_cast<int>(std::lround(currentMetrics.fieldHeight));
  // The -1 leaves the width to the layout; only the minimum height is fixed, 70 at a scale of
  // 1.25.
  username.set_size_request(-1, fieldHeight);
  password.set_size_request(-1, fieldHeight);
}
