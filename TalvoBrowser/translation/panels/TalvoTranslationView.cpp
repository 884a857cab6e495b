/*
 * Shows and edits the translation settings of one scope on a card with a settings page, an engine
 * list and a language list. A click passes the choice straight to the controller together with the
 * scope and the page; the view keeps no copy of the settings. Everything variable is drawn by
 * refresh(), which reads the effective preferences back from the controller and runs on its change
 * signals as well as after each page switch. The visible page also decides how cardSize() finds
 * the card's height, so a switch has to be followed by a new layout. Once the page has gone its
 * pointer is null and the rows no longer change settings.
 */
#include "translation/panels/TalvoTranslationView.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "translation/panels/TranslationPanelStyle.h"

namespace {

// Margin around the card inside the panel's frame. Both cardSize() and the backdrop's hit test
// count it, so the two must agree on it.
constexpr int shadowRoom = 24;
constexpr double backdropOpacity = 0.4;
constexpr int rowPadding = 28;

// The localisation key is built from the engine's raw value, so changing a raw value or adding an
// engine calls for a matching localised text. The engine rows use the same pattern for their
// widget names.
std::string engineKey(WebTranslationEngine engine) { return "translation.engine." + std::string(toRaw(engine)); }

// An empty box that takes the spare width of a row, pushing what follows to the far end and
// keeping what precedes it at the start.
Gtk::Box& flexibleSpace() {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  return *space;
}

// The minimum width of 28 holds the column open while the label is empty, so titles do not shift
// when the mark comes or goes.
Gtk::Label& checkLabel() {
  auto* check = Gtk::make_managed<Gtk::Label>();
  check->add_css_class("talvo-tr-check");
  check->set_size_request(28, -1);
  check->set_xalign(0);
  return *check;
}

// Sets the visible mark and the accessible state together, so that a screen reader is told the
// same as the eye sees. An unselected row gets an empty text, which removes an earlier mark.
void setSelected(Gtk::Widget& row, Gtk::Label& check, bool selected) {
  check.set_text(selected ? AppLanguage::localized("✓") : "");
  setAccessibleSelected(row, selected);
}

} // namespace

// The widgets must exist before applyTexts() writes to them, and that call already draws the state
// once. The change signals are connected before the controller is attached to the page, so a
// change announced while attaching is not missed; the last refresh then shows whatever state
// attaching left behind.
TalvoTranslationView::TalvoTranslationView(WebTranslationController& controller_, WebTranslationController::Page& page,
                                           WebTranslationScope scope, std::function<void()> dismiss_)
    : controller(controller_), page_(&page), scope_(std::move(scope)), dismiss(std::move(dismiss_)),
      panelLayer(
          cardFrame, [this](int width, int height) { return cardSize(width, height); },
          palvik::Rgba{0, 0, 0, backdropOpacity}) {
  installTranslationPanelStyle(Gdk::Display::get_default());
  build();
  applyTexts();
  // The panel keeps its page until it closes; a page that goes takes the panel with it.
  pageGoing = page.translationTargetGoing.connect([this] {
    // Cleared immediately, so a row clicked before the idle callback runs does not hand a departed
    // page to the controller. Dismissal is put off until the signal has finished, and track_obj
    // drops the idle call if the view is destroyed before it.
    page_ = nullptr;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
  // One handler is enough for the five signals because refresh() redraws the whole state instead
  // of one part of it. Their addresses fit in one list because they have the same type.
  for (auto* signal : {&controller.engineChanged, &controller.languageChanged, &controller.globallyEnabledChanged,
                       &controller.domainPreferencesChanged, &controller.publishedStateChanged})
    signal->connect(sigc::mem_fun(*this, &TalvoTranslationView::refresh));
  controller.attach(page);
  refresh();
}

TalvoTranslationView::~TalvoTranslationView() = default;

// Returns the size of the frame, shadow margin included, and ignores the area's width because the
// card's width is fixed. On the language page the height follows the area, since its scrolling
// list has no useful height of its own; a card height of 600 gives a frame of 648.
PanelSize TalvoTranslationView::cardSize(int, int areaHeight) {
  const int frameWidth = translationCardWidth + 2 * shadowRoom;
  if (shown == Panel::languages)
    return PanelSize{frameWidth, translationLanguagePageHeight(areaHeight) + 2 * shadowRoom};
  // The settings and engine pages take their content's height; the card's
  // margins (its shadow room) count in both measures.
  int minimum = 0, natural = 0, ignored = 0;
  // Measuring for the actual width makes a wrapped error message count with its full number of
  // lines. The natural height already contains the card's margins, so unlike the branch above
  // nothing is added; the minimum and the two baselines are not used.
  card.measure(Gtk::Orientation::VERTICAL, frameWidth, minimum, natural, ignored, ignored);
  return PanelSize{frameWidth, natural};
}

// Called once for each of the three pages, because a widget can have only one parent. The buttons
// are collected in closeButtons so that applyTexts() can label them.
Gtk::Button& TalvoTranslationView::makeCloseButton() {
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, 19));
  close->add_css_class("talvo-tr-close");
  close->set_valign(Gtk::Align::CENTER);
  close->set_name("translation.close");
  close->signal_clicked().connect([this] { requestDismiss(); });
  closeButtons.push_back(close);
  return *close;
}

void TalvoTranslationView::build() {
  framePanelCard(*this, panelLayer, cardFrame, card, shadowRoom, "translation.panel", "talvo-tr-card");
  pages.set_transition_type(Gtk::StackTransitionType::NONE);
  // The stack then asks for the height of its visible page instead of the tallest one; without
  // this cardSize() would measure the long language list even on the settings page. With
  // interpolation off the new size applies at once.
  pages.set_vhomogeneous(false);
  pages.set_interpolate_size(false);
  card.append(pages);
  buildSettings();

  for (WebTranslationEngine engine : allTranslationEngines) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->add_css_class("talvo-tr-plain");
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    label->set_margin_start(rowPadding);
    label->set_margin_end(rowPadding);
    label->set_size_request(-1, 66);
    auto& check = checkLabel();
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->add_css_class("talvo-tr-row-title");
    name->set_ellipsize(Pango::EllipsizeMode::END);
    label->append(check);
    label->append(*name);
    label->append(flexibleSpace());
    row->set_child(*label);
    row->set_name("translation.engine." + std::string(toRaw(engine)));
    // The choice is stored for this view's scope, and show() then redraws from the controller.
    // With the page gone the click merely returns to the settings page.
    row->signal_clicked().connect([this, engine] {
      if (page_) controller.setEngine(engine, scope_, *page_);
      show(Panel::settings);
    });
    engineList.append(*row);
    // The three vectors grow in step: entry i of each belongs to the same engine, which refresh()
    // and applyTexts() rely on.
    engineButtons.emplace_back(engine, row);
    engineChecks.push_back(&check);
    engineTitles.push_back(name);
  }
  buildList(enginesPage, enginesBack, enginesBackTitle, enginesBackValue, engineList);
  enginesPage.add_css_class("talvo-tr-engines");

  for (const auto& language : WebTranslationLanguage::all()) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->add_css_class("talvo-tr-plain");
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    label->set_margin_start(rowPadding);
    label->set_margin_end(rowPadding);
    label->set_size_request(-1, 72);
    auto& check = checkLabel();
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    names->set_valign(Gtk::Align::CENTER);
    // Its own name, and under it its name in the app language.
    auto* native = Gtk::make_managed<Gtk::Label>(language.nativeName);
    native->add_css_class("talvo-tr-row-title");
    native->set_xalign(0);
    auto* chinese = Gtk::make_managed<Gtk::Label>(language.nameIn(AppLanguage::currentTag()));
    chinese->add_css_class("talvo-tr-row-value");
    chinese->set_xalign(0);
    names->append(*native);
    names->append(*chinese);
    label->append(check);
    label->append(*names);
    label->append(flexibleSpace());
    row->set_child(*label);
    row->set_name("translation.language." + language.code);
    // The language is captured by value, so the handler does not depend on the loop's reference.
    row->signal_clicked().connect([this, language] {
      if (page_) controller.setLanguage(language, scope_, *page_);
      show(Panel::settings);
    });
    languageList.append(*row);
    languageButtons.push_back(row);
    languageChecks.push_back(&check);
  }
  // This list scrolls within the height that cardSize() derives from the area. The engine list has
  // no scroller, so its page is measured with its rows in full.
  languageScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
  languageScroller.set_overlay_scrolling(false);
  languageScroller.set_vexpand(true);
  languageScroller.set_child(languageList);
  buildList(languagesPage, languagesBack, languagesBackTitle, languagesBackValue, languageScroller);
  languagesBackValue.set_name("translation.languagesBackValue");
  languagesPage.add_css_class("talvo-tr-languages");

  pages.add(settingsPage, "settings");
  pages.add(enginesPage, "engines");
  pages.add(languagesPage, "languages");
  pages.set_visible_child(settingsPage);

  // A single click on the dimmed area closes the panel; clicks on the card never do.
  auto backdropClick = Gtk::GestureClick::create();
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // panelSize() is the frame, so the shadow margin is taken off each side to get the card. In a
    // layer of 1000 by 800 a frame of 448 by 548 gives left 276 + 24 = 300 and top 126 + 24 = 150,
    // and the card covers 400 by 500 from there. A press on the shadow therefore counts as
    // backdrop.
    const PanelSize frame = panelLayer.panelSize();
    const double left = (panelLayer.get_width() - frame.width) / 2.0 + shadowRoom;
    const double top = (panelLayer.get_height() - frame.height) / 2.0 + shadowRoom;
    const bool onCard =
        x >= left && x < left + frame.width - 2 * shadowRoom && y >= top && y < top + frame.height - 2 * shadowRoom;
    // A double click reports its second press with a count of 2, which is ignored, so one
    // dismissal is requested.
    if (presses != 1 || onCard) return;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
  panelLayer.add_controller(backdropClick);

  // Closes the panel from the list pages as well, instead of stepping back to the settings page.
  dismissOnEscape(*this, [this] { requestDismiss(); });
}

void TalvoTranslationView::buildSettings() {
  settingsPage.add_css_class("talvo-tr-settings");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  header->set_size_request(-1, 42);
  header->set_margin_start(rowPadding);
  header->set_margin_end(12);
  title.add_css_class("talvo-tr-title");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_valign(Gtk::Align::CENTER);
  header->append(title);
  header->append(makeCloseButton());
  settingsPage.append(*header);

  auto* switchLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  switchLabel->set_margin_start(rowPadding);
  switchLabel->set_margin_end(22);
  switchLabel->set_size_request(-1, 58);
  switchTitle.add_css_class("talvo-tr-row-title");
  switchLabel->append(switchTitle);
  switchLabel->append(flexibleSpace());
  switchTrack.set_name("translation.switch");
  switchTrack.add_css_class("talvo-tr-switch");
  switchTrack.set_valign(Gtk::Align::CENTER);
  switchKnob.add_css_class("talvo-tr-knob");
  switchTrack.append(switchKnob);
  // The track is just a picture of a switch: presses pass through it to the row's button, which
  // does the toggling. It is hidden from accessibility because refresh() gives that button the on
  // or off description.
  switchTrack.set_can_target(false);
  gtk_accessible_update_state(GTK_ACCESSIBLE(switchTrack.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  switchLabel->append(switchTrack);
  busy.set_name("translation.busy");
  busy.add_css_class("talvo-tr-busy");
  busy.set_valign(Gtk::Align::CENTER);
  // The spinner centres itself inside; the circle keeps its own 30 across.
  busy.set_hexpand(false);
  spinner.set_halign(Gtk::Align::CENTER);
  spinner.set_valign(Gtk::Align::CENTER);
  // An expanding child makes its parents expand too, unless a parent has been set explicitly; the
  // false set on busy above stops it there.
  spinner.set_hexpand(true);
  busy.append(spinner);
  switchLabel->append(busy);
  switchRow.set_child(*switchLabel);
  switchRow.add_css_class("talvo-tr-plain");
  switchRow.set_name("translation.enable");
  // The row acts also while a run works; the controller decides what a toggle then does.
  switchRow.signal_clicked().connect([this] {
    // The switch is not flipped here. It changes when refresh() reads the new preferences, so it
    // cannot show a state the controller did not take on.
    if (page_) controller.toggleEnabled(scope_, *page_);
  });
  settingsPage.append(switchRow);

  // Holds references to member widgets so that one loop can build both rows. The structs are gone
  // after the loop, while the widgets they refer to stay.
  struct DetailRow {
    Gtk::Button& button;
    Gtk::Label& title;
    Gtk::Label& value;
    const char* name;
    Panel opens;
  };
  for (const DetailRow& row :
       {DetailRow{engineRow, engineRowTitle, engineRowValue, "translation.engine", Panel::engines},
        DetailRow{languageRow, languageRowTitle, languageRowValue, "translation.language", Panel::languages}}) {
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    label->set_margin_start(rowPadding);
    label->set_margin_end(rowPadding);
    label->set_size_request(-1, 66);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    texts->set_valign(Gtk::Align::CENTER);
    row.title.add_css_class("talvo-tr-row-title");
    row.title.set_xalign(0);
    row.value.set_name(std::string(row.name) + "Value");
    row.value.add_css_class("talvo-tr-row-value");
    row.value.set_xalign(0);
    row.value.set_ellipsize(Pango::EllipsizeMode::END);
    texts->append(row.title);
    texts->append(row.value);
    label->append(*texts);
    label->append(flexibleSpace());
    auto* chevron = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::nextDown, 24);
    chevron->set_valign(Gtk::Align::CENTER);
    label->append(*chevron);
    row.button.set_child(*label);
    row.button.add_css_class("talvo-tr-plain");
    row.button.set_name(row.name);
    // The target page is copied into the handler; a reference to row would dangle once the loop is
    // over.
    row.button.signal_clicked().connect([this, opens = row.opens] { show(opens); });
    settingsPage.append(row.button);
  }

  error.add_css_class("talvo-tr-error");
  error.set_name("translation.error");
  error.set_wrap(true);
  // Breaks inside a word when the word alone is wider than the line, so a long one cannot widen
  // the card.
  error.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  error.set_xalign(0);
  error.set_margin_start(rowPadding);
  error.set_margin_end(rowPadding);
  error.set_margin_top(8);
  error.set_margin_bottom(8);
  auto errorTap = Gtk::GestureClick::create();
  errorTap->signal_pressed().connect([this](int presses, double, double) {
    // Clears the error in the controller rather than hiding the label, which refresh() hides once
    // there is no error key.
    if (presses == 1) controller.clearCurrentError();
  });
  error.add_controller(errorTap);
  settingsPage.append(error);
}

// Fills a list page with a header, a divider and the given list. The header's large button leads
// back to the settings page and carries the current value, so the choice in force stays visible
// above the list. Going back changes no setting.
void TalvoTranslationView::buildList(Gtk::Box& page, Gtk::Button& back, Gtk::Label& backTitle, Gtk::Label& backValue,
                                     Gtk::Widget& list) {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  header->set_margin_start(16);
  header->set_margin_end(12);
  header->set_margin_bottom(12);
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  texts->set_hexpand(true);
  texts->set_valign(Gtk::Align::CENTER);
  backTitle.add_css_class("talvo-tr-back-title");
  backTitle.set_xalign(0);
  backTitle.set_ellipsize(Pango::EllipsizeMode::END);
  backValue.add_css_class("talvo-tr-back-value");
  backValue.set_xalign(0);
  backValue.set_ellipsize(Pango::EllipsizeMode::END);
  texts->append(backTitle);
  texts->append(backValue);
  label->append(*texts);
  auto* chevron = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::nextDown, 22);
  chevron->set_valign(Gtk::Align::CENTER);
  label->append(*chevron);
  back.set_child(*label);
  back.add_css_class("talvo-tr-back");
  back.set_hexpand(true);
  back.set_name("translation.back");
  back.signal_clicked().connect([this] { show(Panel::settings); });
  header->append(back);
  header->append(makeCloseButton());
  page.append(*header);
  auto* divider = Gtk::make_managed<Gtk::Box>();
  divider->add_css_class("talvo-tr-divider");
  page.append(*divider);
  page.append(list);
}

// The page is stored before the resize is queued because cardSize() reads it to choose between the
// area's height and the content's.
void TalvoTranslationView::show(Panel panel) {
  shown = panel;
  switch (panel) {
  case Panel::settings: pages.set_visible_child(settingsPage); break;
  case Panel::engines: pages.set_visible_child(enginesPage); break;
  case Panel::languages: pages.set_visible_child(languagesPage); break;
  }
  refresh();
  panelLayer.queue_resize();
}

// Reads from the controller and writes to widgets, nothing else. A setter called here could lead
// back into this method through the signals connected in the constructor.
void TalvoTranslationView::refresh() {
  const WebTranslationEffectivePreferences preferences = controller.preferences(scope_);
  const bool loading = controller.isLoading();
  if (preferences.isEnabled) {
    switchTrack.add_css_class("talvo-tr-on");
  } else {
    switchTrack.remove_css_class("talvo-tr-on");
  }
  // The spinner takes the switch's place while a run works. The row's accessible description below
  // still follows the setting, not the run.
  switchTrack.set_visible(!loading);
  busy.set_visible(loading);
  spinner.set_spinning(loading);
  setAccessibleDescription(switchRow, AppLanguage::localized(preferences.isEnabled ? "common.on" : "menu.off"));

  const std::string engineText = AppLanguage::localized(engineKey(preferences.engine));
  engineRowValue.set_text(engineText);
  enginesBackValue.set_text(engineText);
  // The native name is shown as it is.
  languageRowValue.set_text(preferences.isEnabled ? preferences.language.nativeName
                                                  : AppLanguage::localized("translation.none"));
  // Names the language even while translation is off, when the settings row reads "none" and no
  // language is marked.
  languagesBackValue.set_text(preferences.language.nativeName);

  for (std::size_t i = 0; i < engineButtons.size(); ++i)
    setSelected(*engineButtons[i].second, *engineChecks[i], engineButtons[i].first == preferences.engine);
  // The list was built from this same table, so index i is the same language in both. A mark needs
  // translation to be on, whereas an engine is marked either way.
  const auto& languages = WebTranslationLanguage::all();
  for (std::size_t i = 0; i < languageButtons.size(); ++i)
    setSelected(*languageButtons[i], *languageChecks[i], preferences.isEnabled && languages[i] == preferences.language);

  const auto& errorKey = controller.errorKey();
  error.set_visible(errorKey.has_value());
  error.set_text(errorKey ? AppLanguage::localized(*errorKey) : "");
  // A changed or newly shown error alters the content's height, and a hidden label takes no room,
  // so the card has to be measured again.
  panelLayer.queue_resize();
}

// Sets the fixed texts on existing widgets, so it can be repeated. The closing refresh localises
// the remaining ones: the values, the error and the on or off description.
void TalvoTranslationView::applyTexts() {
  title.set_text(AppLanguage::localized("menu.translate"));
  switchTitle.set_text(AppLanguage::localized("translation.enable"));
  engineRowTitle.set_text(AppLanguage::localized("translation.engine"));
  enginesBackTitle.set_text(AppLanguage::localized("translation.engine"));
  languageRowTitle.set_text(AppLanguage::localized("translation.target"));
  languagesBackTitle.set_text(AppLanguage::localized("translation.target"));
  for (std::size_t i = 0; i < engineButtons.size(); ++i)
    engineTitles[i]->set_text(AppLanguage::localized(engineKey(engineButtons[i].first)));
  // The button holds an icon and no text, so this label is the name assistive technology has for
  // it.
  for (auto* close : closeButtons) setAccessibleLabel(*close, AppLanguage::localized("common.close"));
  setAccessibleLabel(enginesBack, AppLanguage::localized("translation.back"));
  setAccessibleLabel(languagesBack, AppLanguage::localized("translation.back"));
  refresh();
}

// Runs a copy, so the function outlives the member if the callback destroys this view. No member
// may be used after the call; an empty callback is skipped.
void TalvoTranslationView::requestDismiss() {
  if (auto close = dismiss) close();
}
