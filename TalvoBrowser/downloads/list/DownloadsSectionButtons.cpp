/*
 * Builds the add menu and the clear button, and passes their clicks to the section as actions. The
 * addItems table drives the menu: one index ties a button's name, title key and action together,
 * both in the constructor and when applyTexts labels the buttons again after a language change.
 */
#include "downloads/list/DownloadsSectionButtons.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

struct AddItem {
  const char* name;
  const char* titleKey;
  DownloadsSectionAction action;
};

// The loops and the items array count on exactly three entries, and item(index) hands out buttons
// in this order.
const AddItem addItems[] = {
    {"downloads.add.newTask", "collection.newDownload", DownloadsSectionAction::newDownload},
    {"downloads.add.local", "reader.localImport", DownloadsSectionAction::importLocalFile},
    {"downloads.add.wifi", "download.wifiTransfer", DownloadsSectionAction::wifiTransfer},
};

} // namespace

DownloadsSectionButtons::DownloadsSectionButtons(DownloadsSectionButtonsOwner& section)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), actions(section) {
  add.set_name("downloads.add");
  add.set_icon_name(Glib::ustring(std::string(themeIconName(SystemSymbol::plus))));
  add.set_has_frame(false);
  for (int i = 0; i < 3; ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(addItems[i].name);
    button->set_has_frame(false);
    // Asked once, while building: a later change in what the section offers does not reach the
    // button.
    button->set_sensitive(actions.offers(addItems[i].action));
    button->signal_clicked().connect([this, i] {
      // The menu closes first, so the action starts with the popover already dismissed.
      popover.popdown();
      actions.run(addItems[i].action);
    });
    itemsBox.append(*button);
    items[i] = button;
  }
  popover.set_child(itemsBox);
  add.set_popover(popover);
  append(add);

  clear.set_name("downloads.clear");
  showSymbol(clear, SystemSymbol::trash);
  clear.add_css_class("flat");
  clear.signal_clicked().connect([this] { actions.run(DownloadsSectionAction::clearDownloads); });
  append(clear);
  // Needs the loop above to have filled items, since it labels all three buttons.
  applyTexts();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

DownloadsSectionButtons::~DownloadsSectionButtons() {
  // The callback touches this object's widgets, so the connection ends before anything is taken
  // apart.
  languageChanged.reset();
  add.unset_popover();
  gone.emit();
}

void DownloadsSectionButtons::applyTexts() {
  const std::string addText = AppLanguage::localized("download.addTitle");
  palvik::setTooltip(add, addText);
  setAccessibleLabel(add, addText);
  for (int i = 0; i < 3; ++i) items[i]->set_label(AppLanguage::localized(addItems[i].titleKey));
  const std::string clearText = AppLanguage::localized("collection.clearDownloads");
  palvik::setTooltip(clear, clearText);
  setAccessibleLabel(clear, clearText);
}

void DownloadsSectionButtons::setState(bool hasDownloads, bool isImporting) {
  add.set_sensitive(!isImporting);
  clear.set_sensitive(hasDownloads);
}
