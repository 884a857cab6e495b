/*
 * Shows one task progress value as a card and reshapes the same widgets whenever a new value
 * arrives. The constructor builds the fixed parts once and then hands its value to update(), which
 * stores it in `shown` and sets icons, steps and detail from it. applyTexts() words the buttons
 * from the stored status and also runs alone after a language change. The close button, the footer
 * button and Escape all end in closeOrCancel(), which reads that same status.
 */
#include "ai/tasks/TalvoBrowserTaskProgressView.h"

#include "ai/TalvoAIText.h"
#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int contentPadding = 20;
constexpr int statusIconSize = 18;

using Status = TalvoBrowserTaskProgress::Status;


} // namespace

TalvoBrowserTaskProgressView::TalvoBrowserTaskProgressView(TalvoBrowserTaskProgress progress,
                                                           TalvoBrowserTaskProgressInputs in)
    : TalvoTaskCardView(TalvoTaskCard::progress, "task.progress", {}), inputs(std::move(in)) {
  // The status icon leads the header row.
  auto* header = dynamic_cast<Gtk::Box*>(titleLabel().get_parent());
  // The two icons are prepended in reverse, so the spinner stands first, then the result icon,
  // then the title. Only one of the two is visible at a time.
  spinner.set_name("task.progress.spinner");
  resultIcon.set_name("task.progress.result");
  resultIcon.set_pixel_size(statusIconSize);
  if (header) {
    header->prepend(resultIcon);
    header->prepend(spinner);
  }

  auto& content = body();
  content.set_margin(contentPadding);
  stepsBox.set_name("task.progress.steps");
  content.append(stepsBox);
  detail.set_name("task.progress.detail");
  detail.add_css_class("ai-task-detail");
  detail.set_xalign(0);
  detail.set_wrap(true);
  detail.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  detail.set_selectable(true);
  detail.set_margin_top(10);
  content.append(detail);

  auto& row = footer();
  footerSpacer.set_hexpand(true);
  action.set_name("task.progress.action");
  row.append(footerSpacer);
  row.append(action);
  action.signal_clicked().connect([this] { closeOrCancel(); });
  closeButton().signal_clicked().connect([this] { closeOrCancel(); });
  dismissOnEscape(*this, [this] {
    if (get_mapped()) closeOrCancel();
  });

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  update(progress);
}

TalvoBrowserTaskProgressView::~TalvoBrowserTaskProgressView() = default;

// The status is read at the press, so the handlers connected once in the constructor stay right
// when the task ends.
void TalvoBrowserTaskProgressView::closeOrCancel() {
  // The status of the value shown decides; the window drops the card in the closure.
  afterEvent(shown.status == Status::running ? inputs.cancel : inputs.dismiss);
}

void TalvoBrowserTaskProgressView::update(const TalvoBrowserTaskProgress& progress) {
  // Stored first, because applyTexts() below and later presses read the status from here.
  shown = progress;
  const bool running = shown.status == Status::running;
  spinner.set_visible(running);
  spinner.set_spinning(running);
  resultIcon.set_visible(!running);
  // Both classes go before one is added, since the same icon may have shown another result.
  resultIcon.remove_css_class("ai-task-done");
  resultIcon.remove_css_class("ai-task-failed");
  if (!running) {
    const bool failed = shown.status == Status::failed;
    showThemeIcon(resultIcon, failed ? "dialog-error-symbolic" : "emblem-ok-symbolic", statusIconSize);
    resultIcon.add_css_class(failed ? "ai-task-failed" : "ai-task-done");
  }
  // Shown as given: the producer has already put them into words.
  titleLabel().set_text(shown.title);

  // Labels are reused by position: surplus ones leave from the end, and the loop below adds what
  // is lacking. With three labels and five steps, indexes 0 to 2 are compared and 3 and 4 each
  // append a label.
  while (stepLabels.size() > shown.steps.size()) {
    stepsBox.remove(*stepLabels.back());
    stepLabels.pop_back();
  }
  for (std::size_t index = 0; index < shown.steps.size(); ++index) {
    if (index == stepLabels.size()) {
      auto label = std::make_unique<Gtk::Label>();
      label->add_css_class("ai-task-step");
      label->set_xalign(0);
      label->set_wrap(true);
      label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
      label->set_selectable(true);
      stepsBox.append(*label);
      stepLabels.push_back(std::move(label));
    }
    // Compared in the bounded form, which is what the label holds; an unchanged step is then left
    // alone.
    if (const auto step = boundedForDisplay(shown.steps[index]); stepLabels[index]->get_text().raw() != step)
      stepLabels[index]->set_text(step);
  }

  detail.set_visible(shown.detail.has_value());
  detail.set_text(boundedForDisplay(shown.detail.value_or("")));
  if (shown.status == Status::failed)
    detail.add_css_class("failed");
  else
    detail.remove_css_class("failed");
  applyTexts();
}

// Read back from the labels, so each step comes in its bounded form, not as the task reported it.
std::vector<std::string> TalvoBrowserTaskProgressView::shownSteps() const {
  std::vector<std::string> texts;
  for (const auto& label : stepLabels) texts.push_back(label->get_text());
  return texts;
}

// Title, steps and detail are not set here, as they arrive already worded. A running task has
// Cancel on both buttons; an ended one has Close in the header and Done in the footer.
void TalvoBrowserTaskProgressView::applyTexts() {
  const bool running = shown.status == Status::running;
  const auto closeText = AppLanguage::localized(running ? "common.cancel" : "common.close");
  setAccessibleLabel(closeButton(), closeText);
  palvik::setTooltip(closeButton(), closeText);
  action.set_label(AppLanguage::localized(running ? "common.cancel" : "common.done"));
}
