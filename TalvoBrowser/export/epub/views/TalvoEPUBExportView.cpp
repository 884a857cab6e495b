/*
 * Fills the shared form card with two editable names and the page address, and passes both names
 * to the save callback. Edits in either field run refreshSave(), while Enter and the confirm
 * button run submit(); both paths rely on namesAreValid(), so the button state and the actual
 * check cannot disagree. The request's id is kept so that requestID() can tell which request the
 * form belongs to.
 */
#include "export/epub/views/TalvoEPUBExportView.h"

#include "export/epub/views/EPUBViewStyle.h"
#include "language/AppLanguage.h"

TalvoEPUBExportView::TalvoEPUBExportView(const TalvoEPUBExportRequest& request,
                                         std::function<void(const std::string&, const std::string&)> saveAction,
                                         std::function<void()> dismiss)
    : EPUBFormCard("epub.export", std::move(dismiss)), shownRequest(request.id), save(std::move(saveAction)) {
  bookName.set_text(request.pageTitle);
  chapterName.set_text(request.pageTitle);
  formArea().append(epubFieldGroup(bookLabel, bookName, "epub.export.bookName", true));
  formArea().append(epubFieldGroup(chapterLabel, chapterName, "epub.export.chapterName", true));
  source.set_name("epub.export.source");
  source.add_css_class("talvo-epub-source");
  source.set_xalign(0);
  // Cutting the middle keeps both the start and the end of a long address visible.
  source.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  source.set_single_line_mode(true);
  // A request without a page address leaves an empty line here instead of dereferencing nothing.
  source.set_text(request.pageURL ? request.pageURL->string() : std::string());
  formArea().append(source);
  cancelButton().set_name("epub.export.cancel");
  confirmButton().set_name("epub.export.save");

  // Connected after the fields were filled, so these handlers have not run for the starting text;
  // the refreshSave() call further down covers that.
  bookName.signal_changed().connect(sigc::track_obj([this] { refreshSave(); }, *this));
  chapterName.signal_changed().connect(sigc::track_obj([this] { refreshSave(); }, *this));
  // Enter in either field saves, as the Save button does.
  bookName.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  chapterName.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  confirmButton().signal_clicked().connect([this] { submit(); });
  applyTexts();
  refreshSave();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoEPUBExportView::~TalvoEPUBExportView() = default;

bool TalvoEPUBExportView::namesAreValid() const {
  // Both names must pass: "Book" with a chapter of three spaces is refused.
  return epubviews::isValidName(bookName.get_text().raw()) && epubviews::isValidName(chapterName.get_text().raw());
}

void TalvoEPUBExportView::refreshSave() { confirmButton().set_sensitive(namesAreValid()); }

void TalvoEPUBExportView::submit() {
  // The check is repeated because Enter in a field does not go through the button and so is not
  // stopped by its insensitive state.
  if (namesAreValid()) save(bookName.get_text().raw(), chapterName.get_text().raw());
}

// Touches labels, placeholders and buttons but not the entries' text, so a language change keeps
// what the user has typed.
void TalvoEPUBExportView::applyTexts() {
  titleLabel().set_text(AppLanguage::localized("epub.saveTitle"));
  bookLabel.set_text(AppLanguage::localized("epub.bookName"));
  chapterLabel.set_text(AppLanguage::localized("epub.chapterName"));
  bookName.set_placeholder_text(AppLanguage::localized("epub.bookName"));
  chapterName.set_placeholder_text(AppLanguage::localized("epub.chapterName"));
  cancelButton().set_label(AppLanguage::localized("common.cancel"));
  confirmButton().set_label(AppLanguage::localized("epub.save"));
}
