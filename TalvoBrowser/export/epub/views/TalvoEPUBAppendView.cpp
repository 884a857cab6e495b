/*
 * Fills the shared form card with one editable chapter name and passes it to the append callback.
 * Each edit re-evaluates the confirm button, while a click on it and Enter in the field both lead
 * to submit(). The visible texts are set by applyTexts(), once at construction and again whenever
 * the language changes.
 */
#include "export/epub/views/TalvoEPUBAppendView.h"

#include "export/epub/views/EPUBViewStyle.h"
#include "language/AppLanguage.h"

TalvoEPUBAppendView::TalvoEPUBAppendView(const TalvoEPUBAppendRequest& request,
                                         std::function<void(const std::string&)> appendAction,
                                         std::function<void()> dismiss)
    : EPUBFormCard("epub.append", std::move(dismiss)), shownRequest(request.id), append(std::move(appendAction)) {
  book.set_name("epub.append.book");
  book.add_css_class("talvo-epub-book");
  book.set_xalign(0);
  book.set_ellipsize(Pango::EllipsizeMode::END);
  book.set_single_line_mode(true);
  book.set_text(request.book.title);
  chapterName.set_text(request.exportRequest.pageTitle);
  auto& group = epubFieldGroup(chapterLabel, chapterName, "epub.append.chapterName", false);
  // The title goes inside the field group, above the label, so it is spaced by the group's 8
  // pixels and not by the form area's 16.
  group.prepend(book);
  formArea().append(group);
  cancelButton().set_name("epub.append.cancel");
  confirmButton().set_name("epub.append.confirm");
  // track_obj ties the slot to this view, so it is disconnected once the view is destroyed.
  chapterName.signal_changed().connect(sigc::track_obj(
      [this] { confirmButton().set_sensitive(epubviews::isValidName(chapterName.get_text().raw())); }, *this));
  chapterName.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  confirmButton().signal_clicked().connect([this] { submit(); });
  // The page title was filled in before the changed handler was connected, so the button's first
  // state has to be set by hand.
  confirmButton().set_sensitive(epubviews::isValidName(chapterName.get_text().raw()));
  applyTexts();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoEPUBAppendView::~TalvoEPUBAppendView() = default;

void TalvoEPUBAppendView::submit() {
  const std::string name = chapterName.get_text().raw();
  // Enter reaches this even while the confirm button is insensitive, so the name is checked again.
  // It is passed on untrimmed.
  if (epubviews::isValidName(name)) append(name);
}

void TalvoEPUBAppendView::applyTexts() {
  titleLabel().set_text(AppLanguage::localized("epub.appendTitle"));
  chapterLabel.set_text(AppLanguage::localized("epub.chapterName"));
  chapterName.set_placeholder_text(AppLanguage::localized("epub.chapterName"));
  cancelButton().set_label(AppLanguage::localized("common.cancel"));
  confirmButton().set_label(AppLanguage::localized("epub.append"));
}
