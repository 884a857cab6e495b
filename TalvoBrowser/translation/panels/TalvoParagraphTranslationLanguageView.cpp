/*
 * Lays out a card as a stack of three pages and moves between them through show(), which records
 * the visible page and then refills titles, values and check marks. Clicking a list row changes
 * the view's own copy of the language or style and goes back to the settings page; translate() is
 * where those copies reach the controller. Rows and check marks live in parallel vectors whose
 * order must match the language and style tables, because refresh() pairs them by index. The page
 * pointer turns null when the page announces that it is going, so it is tested before use.
 */
#include "translation/panels/TalvoParagraphTranslationLanguageView.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "translation/panels/TranslationPanelStyle.h"

namespace {

// Margin on each side of the card inside the layer's panel. The size function in the constructor
// adds it twice per axis, so a card 400 wide asks for a panel 448 wide.
constexpr int shadowRoom = 24;
constexpr double backdropOpacity = 0.34;
constexpr int edgePadding = 18;
constexpr int rowHeight = 58;
constexpr int checkWidth = 24;

// An empty box that soaks up the spare width of a row and so pushes what is appended after it to
// the far end. It is managed, so the container it is appended to owns it.
Gtk::Box& flexibleSpace() {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  return *space;
}

// The C call takes a list of state and value pairs, and the closing -1 is what ends that list.
void hideFromAccessibility(Gtk::Widget& widget) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

// With the horizontal policy at NEVER the content is not scrolled sideways and its width counts in
// the scroller's own. Turning overlay scrolling off gives the bar a strip of its own, so it does
// not lie over the rows.
Gtk::ScrolledWindow& alwaysScrolling(Gtk::ScrolledWindow& scroller, Gtk::Widget& content) {
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  return scroller;
}

} // namespace

// The current language and style are copied from the controller as the starting selection. build()
// has to run before applyTexts(), which writes into the style labels that build() creates.
TalvoParagraphTranslationLanguageView::TalvoParagraphTranslationLanguageView(WebTranslationController& controller_,
                                                                             WebTranslationController::Page& page,
                                                                             std::function<void()> dismiss_)
    : controller(controller_), page_(&page), dismiss(std::move(dismiss_)), language(controller_.language()),
      style(controller_.paragraphStyle()),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            const PanelSize size = paragraphTranslationCardSize(width, height);
            return PanelSize{size.width + 2 * shadowRoom, size.height + 2 * shadowRoom};
          },
          palvik::Rgba{0, 0, 0, backdropOpacity}) {
  installTranslationPanelStyle(Gdk::Display::get_default());
  build();
  applyTexts();
  // A page that goes takes the panel with it; its choices are dropped.
  pageGoing = page.translationTargetGoing.connect([this] {
    // Cleared at once, so a Translate click that arrives before the idle callback finds no page to
    // use. The dismissal itself waits for idle, so whatever the callback does to this view happens
    // after the signal has finished; track_obj cancels the idle call if the view is destroyed
    // first.
    page_ = nullptr;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
}

TalvoParagraphTranslationLanguageView::~TalvoParagraphTranslationLanguageView() = default;

void TalvoParagraphTranslationLanguageView::build() {
  framePanelCard(*this, panelLayer, cardFrame, card, shadowRoom, "paragraphTranslation.panel", "talvo-ptr-card");

  card.header().set_margin(edgePadding);
  title.add_css_class("talvo-ptr-title");
  title.set_ellipsize(Pango::EllipsizeMode::END);
  close.set_name("paragraphTranslation.close");
  close.signal_clicked().connect([this] { requestDismiss(); });

  // Settings: the two current choices, each opening its list.
  auto* sections = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 20);
  sections->set_margin(20);
  sections->append(
      makeSettingsSection(languageCaption, languageRowValue, "paragraphTranslation.language", Panel::languages));
  sections->append(makeSettingsSection(styleCaption, styleRowValue, "paragraphTranslation.style", Panel::styles));
  alwaysScrolling(settingsScroller, *sections);

  auto* languageList = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  for (const auto& entry : WebTranslationLanguage::all()) {
    // Its own name, and under it its name in the app language.
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    names->set_valign(Gtk::Align::CENTER);
    auto* native = Gtk::make_managed<Gtk::Label>(entry.nativeName);
    native->add_css_class("talvo-ptr-native");
    native->set_xalign(0);
    auto* chinese = Gtk::make_managed<Gtk::Label>(entry.nameIn(AppLanguage::currentTag()));
    chinese->add_css_class("talvo-ptr-chinese");
    chinese->set_xalign(0);
    names->append(*native);
    names->append(*chinese);
    auto* check = Gtk::make_managed<Gtk::Label>();
    auto& row = makeListRow(*names, *check, "paragraphTranslation.language." + entry.code);
    // The entry is captured by value, so the handler keeps its own copy of the language. The
    // selection is set before show(), whose closing refresh then moves the check mark and updates
    // the settings row.
    row.signal_clicked().connect([this, entry] {
      language = entry;
      show(Panel::settings);
    });
    languageList->append(row);
    // These pointers do not own the widgets; the list box does. Row i belongs to entry i of
    // WebTranslationLanguage::all(), which refresh() counts on.
    languageRows.push_back(&row);
    languageChecks.push_back(check);
  }
  alwaysScrolling(languageScroller, *languageList);

  auto* styleList = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  for (const auto entry : nembra::allParagraphTranslationStyles) {
    // Created without text; it is kept in styleTitles so that applyTexts() can fill it in and
    // replace it later.
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->add_css_class("talvo-ptr-native");
    name->set_xalign(0);
    auto* check = Gtk::make_managed<Gtk::Label>();
    auto& row = makeListRow(*name, *check, "paragraphTranslation.style." + std::string(nembra::toRaw(entry)));
    row.signal_clicked().connect([this, entry] {
      style = entry;
      show(Panel::settings);
    });
    styleList->append(row);
    styleRows.push_back(&row);
    styleChecks.push_back(check);
    styleTitles.push_back(name);
  }
  alwaysScrolling(styleScroller, *styleList);

  pages.set_transition_type(Gtk::StackTransitionType::NONE);
  pages.set_vexpand(true);
  pages.add(settingsScroller, "settings");
  pages.add(languageScroller, "languages");
  pages.add(styleScroller, "styles");
  pages.set_visible_child(settingsScroller);
  card.append(pages);

  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  footer->set_margin(edgePadding);
  cancel.set_name("paragraphTranslation.cancel");
  cancel.signal_clicked().connect([this] { requestDismiss(); });
  footer->append(cancel);
  footer->append(flexibleSpace());
  translateButton.set_name("paragraphTranslation.translate");
  translateButton.add_css_class("suggested-action");
  translateButton.signal_clicked().connect([this] { translate(); });
  footer->append(translateButton);
  // Back keeps the selection and never dismisses.
  back.signal_clicked().connect([this] { show(Panel::settings); });
  // The settings page comes first and has nothing to go back to. From then on show() swaps this
  // button with Translate, so one of the two is visible at a time.
  back.set_visible(false);
  footer->append(back);
  card.append(*footer);

  // A single click on the dimmed area closes the panel; clicks on the card never do.
  auto backdropClick = Gtk::GestureClick::create();
  // In the capture phase the layer sees the press before the card's children do, wherever it
  // lands, which is why the handler has to work out for itself whether the card was hit.
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // The test uses the card without its shadow margin, so a press on the shadow counts as
    // backdrop. In a layer of 1000 by 800 a card of 400 by 600 has left 300 and top 100, and
    // covers x from 300 up to but not including 700.
    const PanelSize size = paragraphTranslationCardSize(panelLayer.get_width(), panelLayer.get_height());
    const double left = (panelLayer.get_width() - size.width) / 2.0;
    const double top = (panelLayer.get_height() - size.height) / 2.0;
    const bool onCard = x >= left && x < left + size.width && y >= top && y < top + size.height;
    // The second press of a double click arrives with a count of 2 and is ignored, so it does not
    // ask for another dismissal.
    if (presses != 1 || onCard) return;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
  panelLayer.add_controller(backdropClick);

  // Escape is Cancel's, on every page.
  dismissOnEscape(*this, [this] { requestDismiss(); });
  refresh();
}

// Caption and value are members passed in by the caller, so that later refreshes can reach them;
// the rest is managed. The value label's name is derived from the row's:
// "paragraphTranslation.style" gives "paragraphTranslation.styleValue".
Gtk::Box& TalvoParagraphTranslationLanguageView::makeSettingsSection(Gtk::Label& caption, Gtk::Label& value,
                                                                     const char* name, Panel opens) {
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  caption.add_css_class("talvo-ptr-caption");
  caption.set_xalign(0);
  section->append(caption);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  value.set_name(std::string(name) + "Value");
  value.set_xalign(0);
  value.set_ellipsize(Pango::EllipsizeMode::END);
  content->append(value);
  content->append(flexibleSpace());
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  showSymbol(*chevron, SystemSymbol::chevronRight);
  hideFromAccessibility(*chevron);
  content->append(*chevron);
  auto* row = Gtk::make_managed<Gtk::Button>();
  row->set_child(*content);
  row->set_name(name);
  row->signal_clicked().connect([this, opens] { show(opens); });
  section->append(*row);
  return *section;
}

Gtk::Button& TalvoParagraphTranslationLanguageView::makeListRow(Gtk::Widget& content, Gtk::Label& check,
                                                                const std::string& name) {
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  label->set_margin_start(edgePadding);
  label->set_margin_end(edgePadding);
  label->set_size_request(-1, rowHeight);
  check.add_css_class("talvo-ptr-check");
  // The column keeps its width while the mark is empty, so the names stay aligned when the
  // selection moves to another row.
  check.set_size_request(checkWidth, -1);
  label->append(check);
  label->append(content);
  label->append(flexibleSpace());
  auto* row = Gtk::make_managed<Gtk::Button>();
  row->add_css_class("talvo-tr-plain");
  row->set_child(*label);
  row->set_name(name);
  return *row;
}

// The new page is stored first because applyTexts() picks the title from it. That call ends in
// refresh(), so a selection made just before show() appears without further work.
void TalvoParagraphTranslationLanguageView::show(Panel panel) {
  shown = panel;
  switch (panel) {
  case Panel::settings: pages.set_visible_child(settingsScroller); break;
  case Panel::languages: pages.set_visible_child(languageScroller); break;
  case Panel::styles: pages.set_visible_child(styleScroller); break;
  }
  translateButton.set_visible(panel == Panel::settings);
  back.set_visible(panel != Panel::settings);
  applyTexts();
}

void TalvoParagraphTranslationLanguageView::refresh() {
  languageRowValue.set_text(language.nativeName);
  styleRowValue.set_text(AppLanguage::localized(std::string(titleKey(style))));
  const auto& languages = WebTranslationLanguage::all();
  for (std::size_t i = 0; i < languageRows.size(); ++i) {
    // Equality compares the code and both names, not the code alone. Rows that do not match get an
    // empty text, which clears a mark left from the previous selection.
    const bool selected = languages[i] == language;
    languageChecks[i]->set_text(selected ? AppLanguage::localized("✓") : "");
    setAccessibleSelected(*languageRows[i], selected);
  }
  for (std::size_t i = 0; i < styleRows.size(); ++i) {
    const bool selected = nembra::allParagraphTranslationStyles[i] == style;
    styleChecks[i]->set_text(selected ? AppLanguage::localized("✓") : "");
    setAccessibleSelected(*styleRows[i], selected);
  }
}

// Also handed to the card's followers as a callback, so it must be repeatable: it sets texts on
// existing widgets and creates none. The closing refresh is needed because the style value is
// localised too.
void TalvoParagraphTranslationLanguageView::applyTexts() {
  switch (shown) {
  case Panel::settings: title.set_text(AppLanguage::localized("translation.paragraphLanguage.title")); break;
  case Panel::languages: title.set_text(AppLanguage::localized("translation.target")); break;
  case Panel::styles: title.set_text(AppLanguage::localized("translation.paragraphStyle")); break;
  }
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  languageCaption.set_text(AppLanguage::localized("translation.target"));
  styleCaption.set_text(AppLanguage::localized("translation.paragraphStyle"));
  for (std::size_t i = 0; i < styleTitles.size(); ++i)
    styleTitles[i]->set_text(AppLanguage::localized(std::string(titleKey(nembra::allParagraphTranslationStyles[i]))));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  translateButton.set_label(AppLanguage::localized("menu.translate"));
  back.set_label(AppLanguage::localized("common.back"));
  refresh();
}

void TalvoParagraphTranslationLanguageView::translate() {
  // Both choices are written, changed or not, before the run starts.
  controller.setLanguage(language);
  controller.setParagraphStyle(style);
  // The page may have gone while its idle dismissal is still pending; no run is started then.
  if (page_) controller.translateParagraphs(*page_);
  requestDismiss();
}

// Calls a copy, so the function being run stays alive even if it destroys this view and the member
// with it. Nothing may touch the view after the call, and an empty callback does nothing.
void TalvoParagraphTranslationLanguageView::requestDismiss() {
  if (auto close = dismiss) close();
}
