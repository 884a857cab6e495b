/*
 * Fills a task card with two rows, one per task, and passes each choice on through the callbacks
 * in `inputs`. Row clicks, the close button, Escape and backdrop presses all go through
 * afterEvent, so the callback runs after the event and may destroy the menu. Texts are set apart
 * from the widgets, so a language change only has to run applyTexts again.
 */
#include "ai/tasks/TalvoTaskMenuView.h"

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int contentPadding = 18;


} // namespace

// The backdrop closure is made before `inputs` is initialised, which works because it reads the
// member only when a press comes.
TalvoTaskMenuView::TalvoTaskMenuView(TalvoTaskMenuInputs in)
    : TalvoTaskCardView(TalvoTaskCard::menu, "task.menu", [this] { afterEvent(inputs.dismiss); }),
      inputs(std::move(in)) {
  auto& content = body();
  content.set_margin(contentPadding);
  setUpRow(newsAnchor, "task.newsAnchor", inputs.runNewsAnchor);
  content.append(newsAnchor.button);
  content.append(rowDivider);
  setUpRow(custom, "task.custom", inputs.showCustomTask);
  content.append(custom.button);

  closeButton().signal_clicked().connect([this] { afterEvent(inputs.dismiss); });
  // The mapped check keeps Escape from dismissing a menu that is not on screen.
  dismissOnEscape(*this, [this] {
    if (get_mapped()) afterEvent(inputs.dismiss);
  });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // The signal reports later changes only, so the first texts are set here.
  applyTexts();
}

TalvoTaskMenuView::~TalvoTaskMenuView() = default;

void TalvoTaskMenuView::setUpRow(Row& row, const std::string& name, std::function<void()> action) {
  row.button.set_name(name);
  row.button.add_css_class("ai-task-row");
  row.title.add_css_class("ai-task-row-title");
  row.description.add_css_class("ai-task-caption");
  for (Gtk::Label* label : {&row.title, &row.description}) {
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    row.labels.append(*label);
  }
  row.labels.set_hexpand(true);
  row.button.set_child(row.labels);
  // Must come before the next line, which moves `action` away and would leave nothing reliable to
  // test.
  row.button.set_sensitive(static_cast<bool>(action));
  row.button.signal_clicked().connect([this, action = std::move(action)] { afterEvent(action); });
}

void TalvoTaskMenuView::applyTexts() {
  titleLabel().set_text(AppLanguage::localized("task.title"));
  setAccessibleLabel(closeButton(), AppLanguage::localized("common.close"));
  palvik::setTooltip(closeButton(), AppLanguage::localized("common.close"));
  newsAnchor.title.set_text(AppLanguage::localized("task.newsAnchor"));
  newsAnchor.description.set_text(AppLanguage::localized("task.newsAnchorDescription"));
  custom.title.set_text(AppLanguage::localized("task.custom"));
  custom.description.set_text(AppLanguage::localized("task.customDescription"));
}
