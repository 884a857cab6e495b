/*
 * Builds the license sheet in one pass: the constructor sets up the card and its header, then
 * build() reads the folder and fills the list with export buttons followed by notices. The title,
 * the Done button and the list belong to the card and are reached through references. Closing and
 * sharing are left to the callbacks the owner passed in.
 */
#include "gameplayer/EmulatorLicenseView.h"

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "gameplayer/EmulatorLicenseNotices.h"
#include "language/AppLanguage.h"

namespace gameplayer {

namespace {

struct LicenseSheetLayout {
  int minimumWidth = 560;
  int minimumHeight = 400;
  int headerPadding = 16;
  int listPadding = 20;
  int entrySpacing = 24;
  int noticeSpacing = 8;
  int archiveMinimumHeight = 44;
};
constexpr LicenseSheetLayout layout;

} // namespace

EmulatorLicenseView::EmulatorLicenseView(std::optional<std::filesystem::path> folder_, std::function<void()> dismiss_,
                                         std::function<void(const std::filesystem::path&)> share)
    : Gtk::Box(Gtk::Orientation::VERTICAL), folder(std::move(folder_)), dismiss(std::move(dismiss_)),
      shareArchive(std::move(share)) {
  set_name("emulator.licenseSheet");
  append(card);
  card.set_halign(Gtk::Align::CENTER);
  card.set_valign(Gtk::Align::CENTER);
  card.set_hexpand(true);
  card.set_vexpand(true);
  card.add_css_class("talvo-emulator-sheet");
  card.set_size_request(layout.minimumWidth, layout.minimumHeight);
  setAccessibleModal(card, true);

  card.header().set_margin(layout.headerPadding);
  title.add_css_class("heading");
  title.set_text(AppLanguage::localized("emulator.licenses"));
  done.set_name("emulator.licensesDone");
  done.set_label(AppLanguage::localized("common.done"));
  // Done and Escape both run the owner's callback, which may be empty; the view does not remove
  // itself.
  done.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  list.set_spacing(layout.entrySpacing);
  list.set_margin(layout.listPadding);
  dismissOnEscape(*this, [this] {
    if (dismiss) dismiss();
  });
  // Comes last, once the list has its spacing and the folder is stored.
  build();
}

// Only appends and never clears the list, so a second call would show each row twice. Without a
// folder both loops run zero times and the list stays empty.
void EmulatorLicenseView::build() {
  for (const auto& archive : emulatorSourceArchives(folder)) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("emulator.exportCoreSource");
    // -1 leaves the width to GTK; only the height gets a minimum.
    button->set_size_request(-1, layout.archiveMinimumHeight);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* label = Gtk::make_managed<Gtk::Label>(AppLanguage::localized("emulator.exportCoreSource"));
    label->set_xalign(0);
    auto* name = Gtk::make_managed<Gtk::Label>(archive.filename().string());
    name->add_css_class("caption");
    name->set_xalign(0);
    column->append(*label);
    column->append(*name);
    button->set_child(*column);
    // The path is captured by copy because the loop variable is gone by the time of a click.
    button->signal_clicked().connect([this, archive] {
      if (shareArchive) shareArchive(archive);
    });
    list.append(*button);
  }
  for (const auto& notice : emulatorLicenseNotices(folder)) {
    auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, layout.noticeSpacing);
    auto* name = Gtk::make_managed<Gtk::Label>(notice.name);
    name->add_css_class("heading");
    name->set_xalign(0);
    // The label takes the text as plain text, not markup, so characters such as < and & in a
    // license show as they are.
    auto* text = Gtk::make_managed<Gtk::Label>(notice.text);
    text->add_css_class("caption");
    text->set_xalign(0);
    text->set_wrap(true);
    // Breaks inside a word when it is wider than the line, so a long unbroken string cannot force
    // the sheet wider.
    text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    text->set_selectable(true);
    entry->append(*name);
    entry->append(*text);
    list.append(*entry);
  }
}

} // namespace gameplayer
