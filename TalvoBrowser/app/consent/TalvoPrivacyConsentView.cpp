/*
 * Builds the whole page once, in the constructor, as a scrolling column, and afterwards changes
 * only its texts and what lies above it. Every text on the page is set by applyTexts, which runs
 * at the end of construction and again at each language change. A legal document covers the page
 * as an overlay child, while the decline notice is a modal dialog of its own; each lives as long
 * as its unique_ptr is set. Both are closed from an idle callback, since the request comes out of
 * a callback of the very object to be deleted.
 */
#include "app/consent/TalvoPrivacyConsentView.h"

#include <fmt/format.h>

#include "app/compat/TextSize.h"
#include "app/consent/ConsentGate.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/LocaleIdentifier.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"
#include "resources/TalvoResources.h"

namespace {

// The page's own colours by day; by night the palette's, so the first page a
// person sees follows the desktop's dark style like every later one.
struct ConsentColors {
  palvik::Rgba background;
  palvik::Rgba text;
  palvik::Rgba link;
  palvik::Rgba agree;
  palvik::Rgba agreeHover;
  palvik::Rgba agreePressed;
  palvik::Rgba decline;
};

ConsentColors consentColors(palvik::ColorScheme scheme) {
  // The night colours come from the palette except the agree button's hover and pressed shades,
  // which are given here. A change to the palette's accentFill therefore needs these two checked
  // against it.
  if (scheme == palvik::ColorScheme::dark)
    return {.background = TalvoPalette::canvas.night,
            .text = TalvoPalette::text.night,
            .link = TalvoPalette::accent.night,
            .agree = TalvoPalette::accentFill.night,
            .agreeHover = palvik::Rgba{30, 88, 190},
            .agreePressed = palvik::Rgba{26, 76, 166},
            .decline = TalvoPalette::mutedText.night};
  return {.background = palvik::Rgba{255, 255, 255},
          .text = palvik::Rgba{37, 37, 37},
          .link = palvik::Rgba{70, 96, 210},
          .agree = palvik::Rgba{70, 96, 210},
          .agreeHover = palvik::Rgba{60, 84, 190},
          .agreePressed = palvik::Rgba{50, 72, 170},
          .decline = palvik::Rgba{115, 115, 115}};
}

std::string consentCss(palvik::ColorScheme scheme) {
  const ConsentColors colors = consentColors(scheme);
  // Doubled braces are fmt's way to write a literal CSS brace, and single ones hold the named
  // arguments. A rule added with single braces would be taken for an argument and fail to format.
  return fmt::format(R"css(
.talvo-consent {{ background-color: {background}; }}
.talvo-consent scrolledwindow, .talvo-consent viewport {{ background: none; }}
.talvo-consent-logo {{ border-radius: 27px; }}
.talvo-consent-welcome {{ color: {text}; font-size: 25px; font-weight: 500; }}
.talvo-consent-intro {{ color: {text}; font-size: 16px; line-height: 1.56; }}
.talvo-consent-and {{ color: {text}; font-size: 16px; }}
button.talvo-consent-link {{ background: none; border: none; box-shadow: none; padding: 0; min-height: 0; }}
.talvo-consent-link label {{ color: {link}; font-size: 16px; text-decoration-line: underline; }}
button.talvo-consent-agree {{ background-color: {agree}; background-image: none; border-radius: 9999px; border: none; box-shadow: none; min-height: 54px; }}
button.talvo-consent-agree:hover {{ background-color: {agreeHover}; }}
button.talvo-consent-agree:active {{ background-color: {agreePressed}; }}
.talvo-consent-agree label {{ color: rgb(255,255,255); font-size: 17px; font-weight: 500; }}
button.talvo-consent-decline {{ background: none; border: none; box-shadow: none; min-height: 48px; }}
.talvo-consent-decline label {{ color: {decline}; font-size: 16px; }}
)css",
                     fmt::arg("background", colors.background.css()), fmt::arg("text", colors.text.css()),
                     fmt::arg("link", colors.link.css()), fmt::arg("agree", colors.agree.css()),
                     fmt::arg("agreeHover", colors.agreeHover.css()),
                     fmt::arg("agreePressed", colors.agreePressed.css()), fmt::arg("decline", colors.decline.css()));
}

void installConsentStyle() {
  // The function itself is handed over, not a finished text, because the sheet differs between the
  // light and the dark scheme.
  palvik::installDisplayStyle("talvo-consent", Gdk::Display::get_default(),
                              std::function<std::string(palvik::ColorScheme)>(consentCss));
}

} // namespace

std::string TalvoPrivacyConsentView::preferredLocaleIdentifier() {
  const LocaleEnvironment environment = LocaleEnvironment::current();
  // The leading :: is needed: inside the class the bare name finds this static method, which hides
  // the free function of the same name that does the work.
  return ::preferredLocaleIdentifier(preferredLanguages(environment), currentLocaleIdentifier(environment),
                                     currentRegion(environment));
}

TalvoPrivacyConsentView::TalvoPrivacyConsentView(std::function<void()> agreeCallback)
    : agreeAction(std::move(agreeCallback)) {
  installConsentStyle();
  add_css_class("talvo-consent");
  set_hexpand(true);
  set_vexpand(true);

  // Without sideways scrolling the column has to keep to the page's width, so long texts wrap;
  // what does not fit in height is scrolled.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_child(column);
  set_child(scroller);

  // Read once while the page is built; it decides the column's least height here and the agree
  // label's margins below.
  const bool accessibilitySize = isAccessibilitySize(currentDynamicTypeSize());
  column.set_margin_start(28);
  column.set_margin_end(28);
  column.set_margin_top(22);
  column.set_margin_bottom(22);
  // At the accessibility sizes the column keeps at least 900 units of height, so a lower window
  // scrolls the page instead of squeezing it. The -1 leaves the width unset.
  if (accessibilitySize) column.set_size_request(-1, 900);
  // Both spacers expand, so they share the spare height and the logo floats midway between the top
  // and the texts. When height runs short, each keeps its 40 units.
  topSpacer.set_size_request(-1, 40);
  topSpacer.set_vexpand(true);
  middleSpacer.set_size_request(-1, 40);
  middleSpacer.set_vexpand(true);

  // The logo is loaded from the program's resources, which have to be registered before the path
  // is looked up.
  resources::ensureRegistered();
  logo.set_resource(resources::resourcePath("icons/talvo_app_icon.svg"));
  logo.set_can_shrink(true);
  logo.set_size_request(112, 112);
  logo.set_halign(Gtk::Align::CENTER);
  logo.set_valign(Gtk::Align::CENTER);
  // The style's border radius rounds only the widget's own box; hiding the overflow is what cuts
  // the picture to those corners.
  logo.set_overflow(Gtk::Overflow::HIDDEN);
  logo.add_css_class("talvo-consent-logo");
  logo.set_name("consent.logo");

  column.append(topSpacer);
  column.append(logo);
  column.append(middleSpacer);
  column.append(content);

  welcome.add_css_class("talvo-consent-welcome");
  welcome.set_name("consent.welcome");
  welcome.set_wrap(true);
  welcome.set_justify(Gtk::Justification::CENTER);
  intro.add_css_class("talvo-consent-intro");
  intro.set_wrap(true);
  intro.set_justify(Gtk::Justification::CENTER);
  intro.set_margin_top(22);
  links.set_margin_top(4);
  links.set_halign(Gtk::Align::FILL);
  // A widget can have one parent only, so the side-by-side and the stacked layout each get a full
  // set of buttons and labels. The links widget then shows the row if its natural width fits, else
  // the stack.
  buildLinks(rowLinks, row);
  buildLinks(stackedLinks, stacked);
  row.set_halign(Gtk::Align::CENTER);
  // The stack fills the width, which gives its labels the whole line before they must wrap.
  stacked.set_halign(Gtk::Align::FILL);

  agree.set_child(agreeLabel);
  agree.add_css_class("talvo-consent-agree");
  agree.set_name("consent.agree");
  agree.set_margin_top(28);
  agreeLabel.set_wrap(true);
  agreeLabel.set_justify(Gtk::Justification::CENTER);
  if (accessibilitySize) {
    agreeLabel.set_margin_top(12);
    agreeLabel.set_margin_bottom(12);
  }
  // The page does not close itself on agreeing; that is left to the caller's action. The test is
  // needed because calling an empty std::function throws.
  agree.signal_clicked().connect([this] {
    if (agreeAction) agreeAction();
  });

  decline.set_child(declineLabel);
  decline.add_css_class("talvo-consent-decline");
  decline.set_name("consent.decline");
  decline.set_halign(Gtk::Align::CENTER);
  decline.set_margin_top(6);
  decline.signal_clicked().connect([this] { showDeclineNotice(); });

  content.append(welcome);
  content.append(intro);
  content.append(links);
  content.append(agree);
  content.append(decline);

  // The signal tells of later changes only, so the first texts are set by the direct call that
  // follows.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

TalvoPrivacyConsentView::~TalvoPrivacyConsentView() = default;

// Fills one of the two layouts; the constructor calls it once for each. The click handlers capture
// the page and not the line, so both layouts open the same documents.
void TalvoPrivacyConsentView::buildLinks(LinksLine& line, Gtk::Box& box) {
  for (auto* label : {&line.termsLabel, &line.privacyLabel}) {
    label->set_wrap(true);
    // A long translation may wrap onto a second line, and whatever is left after that ends in an
    // ellipsis.
    label->set_lines(2);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_justify(Gtk::Justification::CENTER);
  }
  line.terms.set_child(line.termsLabel);
  line.privacy.set_child(line.privacyLabel);
  line.terms.add_css_class("talvo-consent-link");
  line.privacy.add_css_class("talvo-consent-link");
  line.joiner.add_css_class("talvo-consent-and");
  line.terms.signal_clicked().connect([this] { showLegalDocument(TalvoLegalDocument::terms); });
  line.privacy.signal_clicked().connect([this] { showLegalDocument(TalvoLegalDocument::privacy); });
  box.append(line.terms);
  box.append(line.joiner);
  box.append(line.privacy);
}

// Sets each text in the current language and can be run again at any time. A decline notice
// already open is not touched and keeps the words it was created with.
void TalvoPrivacyConsentView::applyTexts() {
  setAccessibleLabel(logo, AppLanguage::localized("app.name"));
  welcome.set_text(AppLanguage::localized("consent.welcome"));
  intro.set_text(AppLanguage::localized("consent.intro"));
  // Both layouts are updated, the hidden one too, since a change of width can bring it up without
  // another call here.
  for (auto* line : {&rowLinks, &stackedLinks}) {
    line->termsLabel.set_text(AppLanguage::localized("menu.terms"));
    line->joiner.set_text(AppLanguage::localized("consent.and"));
    line->privacyLabel.set_text(AppLanguage::localized("menu.privacy"));
  }
  agreeLabel.set_text(AppLanguage::localized("consent.agree"));
  declineLabel.set_text(AppLanguage::localized("consent.decline"));
}

// Shows a document, replacing one already open, or with nullopt just closes it. The recorded
// document is updated in either case, so legalDocument() agrees with what is on the page.
void TalvoPrivacyConsentView::showLegalDocument(std::optional<TalvoLegalDocument> document) {
  if (legalView) {
    // The overlay has to let go of the child before the unique_ptr deletes it.
    remove_overlay(*legalView);
    legalView.reset();
  }
  shownDocument = document;
  if (!document) return;
  // The callback runs inside the document view, and closing deletes that view, so the work waits
  // for the main loop's next idle moment. The colour scheme passed is the one in force at opening.
  legalView = std::make_unique<TalvoLegalDocumentView>(
      *document, [this] { Glib::signal_idle().connect_once([this] { showLegalDocument(std::nullopt); }); },
      palvik::ColorSchemeMonitor::shared().current());
  add_overlay(*legalView);
}

void TalvoPrivacyConsentView::showDeclineNotice() {
  // One notice at a time: a second click on decline while it exists does nothing.
  if (declineNotice) return;
  // The root is null while the page is in no window; the notice then appears without a parent
  // window.
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  // No stock buttons are asked for, because their words would not follow the program's own
  // language; the single button is added below.
  declineNotice = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized("consent.declineTitle"), false,
                                                       Gtk::MessageType::INFO, Gtk::ButtonsType::NONE, true);
  if (window) declineNotice->set_transient_for(*window);
  declineNotice->set_secondary_text(AppLanguage::localized("consent.declineMessage"));
  declineNotice->add_button(AppLanguage::localized("consent.review"), Gtk::ResponseType::CANCEL);
  // The response value is ignored, so the button and closing the dialog by other means end alike.
  // The dialog is hidden at once but deleted later, as it is still emitting this signal; until
  // then isShowingDeclineNotice() stays true.
  declineNotice->signal_response().connect([this](int) {
    Glib::signal_idle().connect_once([this] { declineNotice.reset(); });
    declineNotice->hide();
  });
  declineNotice->present();
}
