/*
 * Shows the editor for the user's own filter rules and, below it, what became of the last save.
 * setDraft fills the editor; save hands the text to the page's owner and then to the report, which
 * starts two background jobs, one waiting for the write and one looking for unusable lines. Both
 * results come back into the report's fields, and applyTexts redraws the labels from those fields.
 * While the rules file is unreadable, the editor is read-only and saving is blocked.
 */
#include "contentblocking/screen/AdBlockCustomRulesPage.h"

#include "app/style/Accessibility.h"
#include "contentblocking/AdBlockCustomRulesFile.h"
#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "language/StoreNoticeText.h"
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {
constexpr int pageSides = 18;
constexpr int pageTop = 22;
constexpr int pageBottom = 28;
// Taken off twice, for top and bottom: the editor's minimum height below comes to 420 - 32 - 60 =
// 328.
constexpr int cardPadding = 16;
// What the editor keeps of the card's minimum height once the footer is in.
constexpr int editorMinimumHeight = AdBlockCustomRulesPage::cardMinimumHeight - 2 * cardPadding - 60;
// The placeholder's text starts where the editor's does.
constexpr int editorSideInset = 5;
constexpr int editorTopInset = 8;

const char* skipReasonKey(AdBlockSkipReason reason) {
  switch (reason) {
  case AdBlockSkipReason::unsupportedOption: return "adBlock.skip.unsupportedOption";
  case AdBlockSkipReason::unsupportedCosmetic: return "adBlock.skip.unsupportedCosmetic";
  case AdBlockSkipReason::unsupportedRegex: return "adBlock.skip.unsupportedRegex";
  case AdBlockSkipReason::everyAddress: return "adBlock.skip.everyAddress";
  case AdBlockSkipReason::conflictingConditions: return "adBlock.skip.conflictingConditions";
  // These two share the general text after the switch. Without a default label, a compiler can
  // warn when a new reason is not handled here.
  case AdBlockSkipReason::notAFilter:
  case AdBlockSkipReason::malformed: break;
  }
  return "adBlock.skip.malformed";
}

// The label is managed, so the box it is appended to owns it and removing it from there frees it.
// Long filter lines without spaces can break inside a word, and the text can be selected for
// copying.
Gtk::Label* noteLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class(cssClass);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_selectable(true);
  return label;
}

} // namespace

AdBlockSaveReport::AdBlockSaveReport() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_name("ad-block-save-report");
  add_css_class("talvo-adblock-save-report");
  status.set_name("ad-block-save-status");
  status.add_css_class("talvo-adblock-save-status");
  status.set_xalign(0);
  status.set_hexpand(true);
  status.set_wrap(true);
  status.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  statusRow.append(status);
  toggle.set_name("ad-block-skipped-toggle");
  toggle.add_css_class("talvo-adblock-skipped-toggle");
  toggle.set_valign(Gtk::Align::CENTER);
  toggle.signal_clicked().connect([this] { showLines(!linesShown); });
  statusRow.append(toggle);
  append(statusRow);
  lines.set_name("ad-block-skipped-lines");
  append(lines);
  // Hides the report until the first save and gives the labels their first texts.
  clear();
}

// The result callbacks of both jobs capture this, so they must not run once the report is gone.
AdBlockSaveReport::~AdBlockSaveReport() { check.cancel(); }

// Starts a new report: results of an earlier save are cut off first, so they cannot be shown for
// this text. The two jobs are independent and may end in either order; applyTexts copes with
// either one missing.
void AdBlockSaveReport::reportSaved(std::string text) {
  check.cancel();
  // The cancelled object belongs to the earlier jobs; the new ones need one that is not cancelled.
  check = runtime::Cancellable();
  skipped.reset();
  written = false;
  refused.reset();
  linesShown = false;
  set_visible(true);
  applyTexts();
  // The text went to the writer before this: once it is idle, the write has ended.
  runtime::runInBackground([] { return AdBlockCustomRulesFile::refusedAfterFlush(); },
                           [this](std::optional<runtime::FileError> why) {
                             // Set together before the redraw: written alone would show the rules
                             // as saved even when the write was refused.
                             written = true;
                             refused = why;
                             applyTexts();
                           },
                           check);
  // The worker gets its own text, so typing on in the editor does not affect the check.
  runtime::runInBackground([text = std::move(text)] { return AdBlockRuleCompiler::skippedLines(text, shownLines); },
                           [this](AdBlockSkippedLines result) {
                             skipped = std::move(result);
                             applyTexts();
                           },
                           check);
}

void AdBlockSaveReport::clear() {
  // check stays cancelled after this; reportSaved replaces it before starting new jobs.
  check.cancel();
  skipped.reset();
  written = false;
  refused.reset();
  linesShown = false;
  set_visible(false);
  applyTexts();
}

void AdBlockSaveReport::showLines(bool shown) {
  linesShown = shown;
  applyTexts();
}

// Rebuilds the whole report from the fields, so it can be called at any time: after a result,
// after the toggle, or when the page's texts are applied anew.
void AdBlockSaveReport::applyTexts() {
  // Until the write has ended the status says saving; refused counts only after that.
  std::string text = !written  ? AppLanguage::localized("adBlock.rulesSaving")
                     : refused ? AppLanguage::localized("adBlock.rulesNotSaved", storeFailureReason(*refused))
                               : AppLanguage::localized("adBlock.rulesSaved");
  if (skipped && skipped->count > 0)
    text += " " + localizedCount("adBlock.skippedLineCount", static_cast<std::int64_t>(skipped->count));
  status.set_text(text);
  // False while the check still runs and also when it found nothing, so the toggle stays hidden in
  // both cases.
  const bool anySkipped = skipped && skipped->count > 0;
  toggle.set_visible(anySkipped);
  toggle.set_label(AppLanguage::localized(linesShown ? "adBlock.hideSkippedLines" : "adBlock.showSkippedLines"));
  while (auto* child = lines.get_first_child()) lines.remove(*child);
  lines.set_visible(anySkipped && linesShown);
  // The list was emptied above, so hidden rows are not kept but built again when shown.
  if (!anySkipped || !linesShown) return;
  for (const auto& line : skipped->lines) {
    lines.append(
        *noteLabel(AppLanguage::localized("adBlock.skippedLine", static_cast<std::int64_t>(line.lineNumber), line.text),
                   "talvo-adblock-skipped-line"));
    lines.append(*noteLabel(AppLanguage::localized(skipReasonKey(line.reason)), "talvo-adblock-skipped-reason"));
  }
  // count covers the skipped lines beyond the listed ones too: with 250 skipped and 100 listed,
  // the last row speaks of 150 more.
  if (skipped->count > skipped->lines.size())
    lines.append(*noteLabel(
        localizedCount("adBlock.moreSkippedLines", static_cast<std::int64_t>(skipped->count - skipped->lines.size())),
        "talvo-adblock-skipped-line"));
}

// helpButton and saveButton are declared before header_ in the class, so they are already built
// when the header receives their addresses.
AdBlockCustomRulesPage::AdBlockCustomRulesPage(AdBlockPageRequests& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), requests(owner),
      helpButton(std::string(l10nKey("adBlock.help")), "ad-block-help", [this] { requests.showRuleHelp(); }),
      saveButton(std::string(l10nKey("common.save")), "ad-block-save", [this] { save(); }),
      header_(std::string(l10nKey("adBlock.customRules")),
              AdBlockHeaderBack{std::string(l10nKey("adBlock.title")), [this] { requests.showSettings(); }},
              {&helpButton, &saveButton}) {
  set_vexpand(true);
  append(header_);
  // No horizontal scrolling: the content has to fit the width, which is why the labels and the
  // editor wrap.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  append(scroller);
  content.set_margin_start(pageSides);
  content.set_margin_end(pageSides);
  content.set_margin_top(pageTop);
  content.set_margin_bottom(pageBottom);

  card.add_css_class("talvo-adblock-card");
  card.add_css_class("talvo-adblock-rules-card");
  // The -1 leaves the width to the layout; just the height has a minimum.
  card.set_size_request(-1, cardMinimumHeight);
  card.set_valign(Gtk::Align::START);
  content.append(card);

  // The editor scrolls by itself: a long rule text (megabytes) is laid out
  // as it comes into view, not all at once.
  editor_.set_name("ad-block-custom-rules");
  editor_.add_css_class("talvo-adblock-editor");
  editor_.set_monospace(true);
  editor_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  editor_.set_left_margin(editorSideInset);
  editor_.set_right_margin(editorSideInset);
  editor_.set_top_margin(editorTopInset);
  editor_.set_bottom_margin(editorTopInset);
  // Tab moves the focus on instead of typing a tab, so the keyboard can leave the editor.
  editor_.set_accepts_tab(false);
  editorScroller.add_css_class("talvo-adblock-editor-scroller");
  editorScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  editorScroller.set_min_content_height(editorMinimumHeight);
  editorScroller.set_vexpand(true);
  editorScroller.set_child(editor_);
  placeholder.add_css_class("talvo-adblock-placeholder");
  placeholder.set_xalign(0);
  placeholder.set_yalign(0);
  placeholder.set_valign(Gtk::Align::START);
  placeholder.set_halign(Gtk::Align::FILL);
  placeholder.set_wrap(true);
  placeholder.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // Clicks are not caught by the placeholder.
  placeholder.set_can_target(false);
  // The placeholder lies under the editor, whose background is clear.
  editorArea.set_child(placeholder);
  editorArea.add_overlay(editorScroller);
  // An overlay takes its size from its main child, here the placeholder, unless told otherwise;
  // without this the editor's minimum height would not count.
  editorArea.set_measure_overlay(editorScroller, true);
  editorArea.set_vexpand(true);
  unreadableNote.set_name("ad-block-rules-unreadable");
  unreadableNote.add_css_class("talvo-adblock-save-status");
  unreadableNote.set_xalign(0);
  unreadableNote.set_wrap(true);
  unreadableNote.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  unreadableNote.set_visible(false);
  card.append(unreadableNote);
  card.append(editorArea);
  card.append(report);

  footer.add_css_class("talvo-adblock-footer");
  footer.set_xalign(0);
  footer.set_wrap(true);
  footer.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  card.append(footer);

  editor_.get_buffer()->signal_changed().connect(
      [this] { placeholder.set_visible(editor_.get_buffer()->get_char_count() == 0 && !unreadable); });
  // The pasted lines are laid out first: the caret's place is known only then.
  editor_.get_buffer()->signal_paste_done().connect([this](const Glib::RefPtr<Gdk::Clipboard>&) {
    // Tracked through the page, so an idle call still pending when the page is destroyed is
    // dropped.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { revealCaret(); }, *this));
  });
  applyTexts();
}

// Replaces the editor's text and the error state together. With an error, the note appears and
// editing, caret and Save are switched off, so that an empty or partial text cannot overwrite the
// file that could not be read.
void AdBlockCustomRulesPage::setDraft(const std::string& text, std::optional<runtime::FileError> unreadableFile) {
  unreadable = unreadableFile;
  unreadableNote.set_visible(unreadable.has_value());
  editor_.set_editable(!unreadable);
  editor_.set_cursor_visible(!unreadable);
  saveButton.set_sensitive(!unreadable);
  // The buffer takes UTF-8 only; a stored text is, but a damaged one must not break the page.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    editor_.get_buffer()->set_text(text);
  } else {
    // Invalid bytes become replacement characters. draft reads from the buffer, so a later Save
    // hands on the replaced text, not the original bytes.
    const runtime::GLibText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    editor_.get_buffer()->set_text(valid.get());
  }
  // Needed besides the buffer's changed handler: putting an empty text into an empty buffer
  // changes nothing there, while unreadable may have changed.
  placeholder.set_visible(text.empty() && !unreadable);
  // An earlier save's report does not describe the new text.
  report.clear();
  // Also fills unreadableNote, whose text depends on the error set above.
  applyTexts();
}

void AdBlockCustomRulesPage::save() {
  // Holds the rule here as well, not just through the disabled button.
  if (unreadable) return;
  auto text = draft();
  // Must precede reportSaved, whose background job waits for the writer to become idle and would
  // otherwise report on an earlier write.
  requests.saveCustomRules(text);
  report.reportSaved(std::move(text));
}

// Works in the text view's buffer coordinates. With 20-pixel lines, a view from 100 to 300 and a
// caret from 290 to 310, top first becomes 110; the line there starts at 100, so the next one is
// taken and top becomes 120. The view then scrolls by 20 and the caret lies inside 120 to 320.
void AdBlockCustomRulesPage::revealCaret() {
  auto buffer = editor_.get_buffer();
  Gdk::Rectangle visible, caret;
  editor_.get_visible_rect(visible);
  editor_.get_iter_location(buffer->get_iter_at_mark(buffer->get_insert()), caret);
  int top = visible.get_y();
  if (caret.get_y() < top)
    top = caret.get_y();
  else if (caret.get_y() + caret.get_height() > top + visible.get_height())
    top = caret.get_y() + caret.get_height() - visible.get_height();
  // A whole line at the top, as an editor scrolls: the first one that starts there or below.
  Gtk::TextIter line;
  editor_.get_iter_at_location(line, 0, top);
  editor_.backward_display_line_start(line);
  Gdk::Rectangle lineRect;
  editor_.get_iter_location(line, lineRect);
  // If no further line follows, the rectangle stays above top and top is kept as it was.
  if (lineRect.get_y() < top && editor_.forward_display_line(line)) editor_.get_iter_location(line, lineRect);
  if (lineRect.get_y() > top) top = lineRect.get_y();
  auto adjustment = editorScroller.get_vadjustment();
  // Moves by the difference, so buffer coordinates need not be converted to the adjustment's own.
  // The adjustment limits the value to its range.
  adjustment->set_value(adjustment->get_value() + (top - visible.get_y()));
}

std::string AdBlockCustomRulesPage::draft() const {
  auto buffer = editor_.get_buffer();
  // The last argument includes invisible text, so nothing in the buffer is left out.
  return buffer->get_text(buffer->begin(), buffer->end(), true);
}

void AdBlockCustomRulesPage::applyTexts() {
  header_.applyTexts();
  helpButton.applyTexts();
  saveButton.applyTexts();
  placeholder.set_text(AppLanguage::localized("adBlock.customPlaceholder"));
  setAccessibleLabel(editor_, AppLanguage::localized("adBlock.customRules"));
  footer.set_text(AppLanguage::localized("adBlock.customRulesFooter"));
  // The note needs the stored error for its reason; without one it is hidden and keeps its old
  // text.
  if (unreadable)
    unreadableNote.set_text(storeNoticeText(runtime::StoreNotice{
        runtime::StoreNotice::Kind::unreadable, runtime::StoredData::customRules, *unreadable, {}, {}}));
  report.applyTexts();
}
