/*
 * Shows a list of languages with a check mark on the current one. A click on a row passes its tag
 * to the select callback and changes nothing here; the mark moves when setSelectedTag is called,
 * which also happens whenever the language signal fires. Closing is likewise left to the owner's
 * callback.
 */
#include "app/panels/TalvoLanguageView.h"

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"

// Leaves 16 pixels on each side until the cap is reached. An area of 1000 × 600 gives 440 × 568.
PanelSize languagePanelSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - 32, 0), 440), std::min(std::max(areaHeight - 32, 0), 620)};
}

namespace {

// Adapts the callback to the form a GTK shortcut action wants; returning true marks the key as
// handled. It captures the reference, not a copy, so it must be given the member and not a local.
std::function<bool(Gtk::Widget&, const Glib::VariantBase&)> callDismiss(std::function<void()>& dismiss) {
  return [&dismiss](Gtk::Widget&, const Glib::VariantBase&) {
    if (dismiss) dismiss();
    return true;
  };
}

} // namespace

TalvoLanguageView::TalvoLanguageView(double, double, std::string selectedTag,
                                     std::function<void(const std::string&)> selectAction,
                                     std::function<void()> dismissAction)
    : selected(std::move(selectedTag)), select(std::move(selectAction)), dismiss(std::move(dismissAction)),
      panelLayer(panel, languagePanelSize, palvik::Rgba{0, 0, 0, 0.4}) {
  set_hexpand(true);
  set_vexpand(true);
  append(panelLayer);

  panel.add_css_class(TalvoPalette::panel.backgroundClass());
  panel.add_css_class("talvo-language-panel");
  applyWidgetCss(panel, ".talvo-language-panel { border-radius: 14px; box-shadow: 0 0 20px rgba(0,0,0,0.28); }");
  setAccessibleModal(panel, true);

  header.set_margin(18);
  title.add_css_class("heading");
  title.add_css_class(TalvoPalette::text.foregroundClass());
  title.set_hexpand(true);
  title.set_xalign(0);
  showSymbol(close, SystemSymbol::close);
  close.add_css_class("flat");
  close.set_name("language.close");
  close.signal_clicked().connect([this] { dismiss(); });
  header.append(title);
  header.append(close);
  panel.append(header);
  panel.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  list.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  list.set_overlay_scrolling(false);
  list.set_vexpand(true);
  list.set_child(listBox);
  for (const auto& choice : AppLanguage::choices()) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->set_name("language-row-" + choice.tag);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    content->set_margin_top(6);
    content->set_margin_bottom(6);
    auto* name = Gtk::make_managed<Gtk::Label>(choice.nativeName);
    name->add_css_class(TalvoPalette::text.foregroundClass());
    name->set_hexpand(true);
    name->set_xalign(0);
    auto* check = &makeSymbolImage(SystemSymbol::checkmark);
    check->add_css_class(TalvoPalette::accent.foregroundClass());
    content->append(*name);
    content->append(*check);
    button->set_child(*content);
    // A copy for the handler, which runs long after the loop's reference to the choice has ended.
    const std::string tag = choice.tag;
    button->signal_clicked().connect([this, tag] { select(tag); });
    listBox.append(*button);
    // The row holds plain pointers; the widgets belong to the list box, and stay valid as long as
    // they are in it.
    rowList.push_back(Row{choice.tag, button, check});
  }
  panel.append(list);
  panel.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  footerRow.set_margin(18);
  footerRow.set_halign(Gtk::Align::END);
  footer.set_name("language.done");
  footer.signal_clicked().connect([this] { dismiss(); });
  footerRow.append(footer);
  panel.append(footerRow);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets the keys work wherever the focus is in the window, not just inside this
  // view.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  // The keypad's Enter has a key value of its own, so Return alone would miss it.
  for (guint key : {GDK_KEY_Escape, GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    shortcuts->add_shortcut(
        Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(key), Gtk::CallbackAction::create(callDismiss(dismiss))));
  }
  add_controller(shortcuts);

  // The stored choice is what the picker marks, so a change made here or
  // elsewhere moves the check mark with the texts.
  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    setSelectedTag(AppLanguage::storedTag());
  });
  applyTexts();
  // Passes the member to its own setter, to resolve an empty initial tag and to mark the row.
  setSelectedTag(selected);
}

TalvoLanguageView::~TalvoLanguageView() = default;

void TalvoLanguageView::setSelectedTag(const std::string& tag) {
  // Nothing stored: the program follows the system, and the language it shows is the one marked.
  selected = tag.empty() ? AppLanguage::resolvedTag(tag, AppLanguage::systemPreferredLanguages()) : tag;
  // Compares with the resolved member, since an empty argument would match no row. Every row is
  // updated, which clears the old mark; a tag that is not in the list leaves all rows unmarked.
  for (const auto& row : rowList) {
    const bool isSelected = row.tag == selected;
    row.checkmark->set_visible(isSelected);
    setAccessibleSelected(*row.button, isSelected);
  }
}

void TalvoLanguageView::applyTexts() {
  title.set_text(AppLanguage::localized("menu.language"));
  const std::string closeText = AppLanguage::localized("language.close");
  palvik::setTooltip(close, closeText);
  setAccessibleLabel(close, closeText);
  footer.set_label(AppLanguage::localized("common.close"));
}
