/*
 * Offers three ways to save a screenshot, plus Cancel, on a modal card over a dimmed backdrop. A
 * choice button passes its ScreenshotChoice to the owner's save; Cancel, Escape and a click
 * outside the card all end in dismissChoices. The view doesn't hide itself after any of these, so
 * taking it down is up to the owner. Labels and colours are set at construction and again when the
 * language or colour scheme changes.
 */
#include "export/TalvoScreenshotChoiceView.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr int cardInset = 16;
constexpr int cancelExtraSpace = 4;
// The backdrop: (12, 18, 28) at 92/255.
constexpr palvik::Rgba backdropColor{12, 18, 28, 92.0 / 255.0};

} // namespace

TalvoScreenshotChoiceView::TalvoScreenshotChoiceView(TalvoScreenshotChoiceOwner& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), actions(owner),
      layer(
          card,
          [this](int width, int height) {
            // Asks the card how tall it wants to be at cardWidth; the two baselines are not needed
            // and share one variable.
            int minimum = 0, natural = 0, ignored = 0;
            card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, natural, ignored, ignored);
            // The panel shrinks to fit a small window: a card that wants 260 in height gets 200 if
            // that is all there is.
            return PanelSize{std::min(cardWidth, width), std::min(std::max(minimum, natural), height)};
          },
          backdropColor) {
  set_hexpand(true);
  set_vexpand(true);
  set_name("screenshot.choices");
  append(layer);
  layer.set_hexpand(true);
  layer.set_vexpand(true);
  card.add_css_class("talvo-shot-card");
  card.set_margin(0);
  setAccessibleModal(card, true);
  struct Choice {
    Gtk::Button& button;
    const char* name;
    ScreenshotChoice choice;
  };
  // The order here is the order on the card from top to bottom. An entry holds a reference to its
  // button, so the loop changes the members themselves.
  for (const Choice& choice : {Choice{pdf, "screenshot.savePDF", ScreenshotChoice::pdf},
                               Choice{currentView, "screenshot.saveCurrentView", ScreenshotChoice::currentView},
                               Choice{fullPage, "screenshot.saveFullPage", ScreenshotChoice::fullPage}}) {
    choice.button.set_name(choice.name);
    choice.button.add_css_class("talvo-shot-choice");
    choice.button.set_size_request(-1, choiceHeight);
    choice.button.set_hexpand(true);
    // The choice is captured by value because the table is gone once the loop ends.
    choice.button.signal_clicked().connect([this, which = choice.choice] { actions.save(which); });
    card.append(choice.button);
  }
  cancel.set_name("screenshot.cancel");
  cancel.set_margin_top(cancelExtraSpace);
  cancel.signal_clicked().connect([this] { actions.dismissChoices(); });
  card.append(cancel);
  // Runs after all the buttons are appended, so that none misses its side inset. The first child
  // and Cancel then get the top and bottom ones.
  for (auto* child = card.get_first_child(); child; child = child->get_next_sibling()) {
    child->set_margin_start(cardInset);
    child->set_margin_end(cardInset);
  }
  card.get_first_child()->set_margin_top(cardInset);
  cancel.set_margin_bottom(cardInset);

  // A click on the backdrop closes; one on the card's own background does nothing.
  auto click = Gtk::GestureClick::create();
  // The gesture sits on the layer, so x and y are in the coordinates isOnPanel is asked about.
  click->signal_released().connect([this](int, double x, double y) {
    if (!layer.isOnPanel(x, y)) actions.dismissChoices();
  });
  layer.add_controller(click);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope makes Escape work even if the focus is outside the card.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                            Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                              actions.dismissChoices();
                              return true;
                            })));
  add_controller(shortcuts);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](auto) { applyColors(); });
  applyTexts();
  applyColors();
}

TalvoScreenshotChoiceView::~TalvoScreenshotChoiceView() = default;

void TalvoScreenshotChoiceView::applyTexts() {
  pdf.set_label(AppLanguage::localized("screenshot.savePDF"));
  currentView.set_label(AppLanguage::localized("screenshot.saveCurrentView"));
  fullPage.set_label(AppLanguage::localized("screenshot.saveFullPage"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
}

// One style text holds both rules: {0} is the card's background, {1} and {2} the choice buttons'
// background and text.
void TalvoScreenshotChoiceView::applyColors() {
  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const std::string css = fmt::format(
      ".talvo-shot-card {{ background-color: {0}; border-radius: 28px; box-shadow: 0 8px 18px rgba(0,0,0,0.24); }}\n"
      "button.talvo-shot-choice {{ background: {1}; color: {2}; border-radius: 9999px; border: none; "
      "box-shadow: none; font-weight: bold; font-size: 15pt; }}\n",
      TalvoPalette::panel.resolved(scheme).css(), TalvoPalette::control.resolved(scheme).css(),
      TalvoPalette::text.resolved(scheme).css());
  applyWidgetCss(card, css);
  // Cancel is left out and has no talvo-shot-choice class, so it keeps the theme's own look.
  for (auto* button : {&pdf, &currentView, &fullPage}) applyWidgetCss(*button, css);
}
