#include "export/TalvoSavedPagesView.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "export/HiddenScrollContentBackground.h"
#include "export/SavedPageDateText.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"

namespace {

constexpr int headerHeight = 56;
constexpr int headerPadding = 16;
constexpr int rowSpacing = 16;
constexpr int rowTextSpacing = 5;
constexpr int rowLineSpacing = 12;
constexpr int rowVerticalPadding = 8;
constexpr int emptyPadding = 24;
constexpr int deleteButtonSize = 32;
constexpr int titleLineLimit = 2;
constexpr double secondaryOpacity = 0.6;
constexpr std::chrono::milliseconds noticeLifetime{2500};
constexpr int noticeBottomMargin = 32;
// The dark list's grey, 18/255 in each channel.
constexpr std::uint8_t darkListGrey = 18;

} // namespace

SavedPagesColors SavedPagesColors::forScheme(palvik::ColorScheme scheme) {
  if (scheme == palvik::ColorScheme::dark)
    return {palvik::Rgba{255, 255, 255, 1}, palvik::Rgba{darkListGrey, darkListGrey, darkListGrey, 1}};
  return {palvik::Rgba{0, 0, 0, 1}, palvik::Rgba{255, 255, 255, 1}};
}

TalvoSavedPagesView::TalvoSavedPagesView(std::vector<SavedPageRecord> pages_, TalvoSavedPagesActions actions_)
    : Gtk::Box(Gtk::Orientation::VERTICAL), pages(std::move(pages_)), actions(std::move(actions_)) {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-saved-pages");
  append(layer);
  layer.set_hexpand(true);
  layer.set_vexpand(true);
  layer.set_child(sheet);
  layer.add_overlay(cardLayer);
  layer.add_overlay(noticeRevealer);
  noticeLabel.add_css_class("talvo-saved-notice");
  noticeLabel.set_name("savedPages.notice");
  noticeRevealer.set_child(noticeLabel);
  noticeRevealer.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  noticeRevealer.set_valign(Gtk::Align::END);
  noticeRevealer.set_halign(Gtk::Align::CENTER);
  noticeRevealer.set_margin_bottom(noticeBottomMargin);
  noticeRevealer.set_can_target(false);

  header.set_size_request(-1, headerHeight);
  header.set_margin_start(headerPadding);
  header.set_margin_end(headerPadding);
  title.add_css_class("title-3");
  title.add_css_class("talvo-saved-primary");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_valign(Gtk::Align::CENTER);
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("savedPages.back");
  close.signal_clicked().connect([this] {
    if (!deleteCandidate_ && actions.dismiss) actions.dismiss();
  });
  header.append(title);
  header.append(close);
  sheet.append(header);
  sheet.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  emptyLabel.set_name("savedPages.empty");
  emptyLabel.add_css_class("talvo-saved-secondary");
  emptyLabel.set_justify(Gtk::Justification::CENTER);
  emptyLabel.set_wrap(true);
  emptyLabel.set_margin(emptyPadding);
  emptyLabel.set_vexpand(true);
  sheet.append(emptyLabel);

  list.set_name("savedPages.list");
  list.set_selection_mode(Gtk::SelectionMode::NONE);
  list.add_css_class("talvo-saved-list");
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(list);
  sheet.append(scroller);
  hiddenScrollContentBackground(list);

  // The confirmation: a dimmed layer and a centred card.
  cardLayer.add_css_class("talvo-saved-backdrop");
  cardLayer.set_hexpand(true);
  cardLayer.set_vexpand(true);
  cardLayer.append(card);
  card.set_halign(Gtk::Align::CENTER);
  card.set_valign(Gtk::Align::CENTER);
  card.set_vexpand(true);
  card.set_size_request(320, -1);
  card.add_css_class("talvo-saved-card");
  setAccessibleModal(card, true);
  cardTitle.add_css_class("title-4");
  cardTitle.add_css_class("talvo-saved-primary");
  cardTitle.set_wrap(true);
  cardMessage.add_css_class("talvo-saved-primary");
  cardMessage.set_wrap(true);
  cardMessage.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  cardMessage.set_max_width_chars(40);
  cardCancel.set_name("savedPages.confirm.cancel");
  cardCancel.set_hexpand(true);
  cardCancel.signal_clicked().connect([this] { cancelDelete(); });
  cardDelete.set_name("savedPages.confirm.delete");
  cardDelete.set_hexpand(true);
  cardDelete.add_css_class("destructive-action");
  cardDelete.signal_clicked().connect([this] { confirmDelete(); });
  cardButtons.append(cardCancel);
  cardButtons.append(cardDelete);
  card.append(cardTitle);
  card.append(cardMessage);
  card.append(cardButtons);

  // Escape closes the confirmation first, then the sheet.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        if (deleteCandidate_) cancelDelete();
        else if (actions.dismiss) actions.dismiss();
        return true;
      })));
  add_controller(shortcuts);

  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    rebuildRows();
  });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) {
    applyColors();
  });
  applyTexts();
  applyColors();
  rebuildRows();
  refreshState();
}

TalvoSavedPagesView::~TalvoSavedPagesView() {
  languageConnection.disconnect();
  schemeConnection.disconnect();
}

void TalvoSavedPagesView::update(std::vector<SavedPageRecord> next) {
  if (next == pages) return;
  pages = std::move(next);
  rebuildRows();
  refreshState();
}

void TalvoSavedPagesView::rebuildRows() {
  rowMenus.clear();
  while (auto* row = list.get_row_at_index(0)) list.remove(*row);
  for (std::size_t position = 0; position < pages.size(); ++position) list.append(makeRow(pages[position], position));
}

Gtk::Widget& TalvoSavedPagesView::makeRow(const SavedPageRecord& record, std::size_t position) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowSpacing);
  row->set_name(fmt::format("savedPages.row.{}", position));
  row->set_margin_start(headerPadding);
  row->set_margin_end(headerPadding);

  auto* open = Gtk::make_managed<Gtk::Button>();
  open->add_css_class("flat");
  open->add_css_class("talvo-saved-open");
  open->set_hexpand(true);
  open->set_name(fmt::format("savedPages.open.{}", position));
  open->set_tooltip_text(AppLanguage::localized("collection.open"));
  setAccessibleLabel(*open, record.title);
  setAccessibleDescription(*open, record.sourceURL.string());
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, rowTextSpacing);
  texts->set_margin_top(rowVerticalPadding);
  texts->set_margin_bottom(rowVerticalPadding);
  auto* titleLabel = Gtk::make_managed<Gtk::Label>(record.title);
  titleLabel->set_use_markup(false);
  titleLabel->add_css_class("talvo-saved-primary");
  titleLabel->add_css_class("talvo-saved-row-title");
  titleLabel->set_xalign(0);
  titleLabel->set_wrap(true);
  titleLabel->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  titleLabel->set_lines(titleLineLimit);
  titleLabel->set_ellipsize(Pango::EllipsizeMode::END);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowLineSpacing);
  auto* address = Gtk::make_managed<Gtk::Label>(record.sourceURL.string());
  address->add_css_class("caption");
  address->add_css_class("talvo-saved-secondary");
  address->set_xalign(0);
  address->set_hexpand(true);
  address->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  address->set_single_line_mode(true);
  auto* day = Gtk::make_managed<Gtk::Label>(savedPageDateText(record.savedAt, AppLanguage::currentTag()));
  day->add_css_class("caption");
  day->add_css_class("talvo-saved-secondary");
  day->set_name(fmt::format("savedPages.date.{}", position));
  line->append(*address);
  line->append(*day);
  texts->append(*titleLabel);
  texts->append(*line);
  open->set_child(*texts);
  open->signal_clicked().connect([this, record] {
    if (!deleteCandidate_ && actions.open) actions.open(record);
  });

  auto* remove = Gtk::make_managed<Gtk::Button>();
  remove->set_icon_name("user-trash-symbolic");
  remove->add_css_class("flat");
  remove->set_size_request(deleteButtonSize, deleteButtonSize);
  remove->set_valign(Gtk::Align::CENTER);
  remove->set_name(fmt::format("savedPages.delete.{}", position));
  remove->set_tooltip_text(AppLanguage::localized("common.delete"));
  setAccessibleLabel(*remove, AppLanguage::localized("common.delete"));
  setAccessibleDescription(*remove, record.title);
  remove->signal_clicked().connect([this, record] { requestDelete(record); });

  // The context menu: Open, then Delete (which asks first, like the button).
  auto* menu = Gtk::make_managed<Gtk::Popover>();
  auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto* menuOpen = Gtk::make_managed<Gtk::Button>(AppLanguage::localized("collection.open"));
  auto* menuDelete = Gtk::make_managed<Gtk::Button>(AppLanguage::localized("common.delete"));
  menuOpen->add_css_class("flat");
  menuDelete->add_css_class("flat");
  menuDelete->add_css_class("destructive-action");
  menuOpen->set_name(fmt::format("savedPages.menuOpen.{}", position));
  menuDelete->set_name(fmt::format("savedPages.menuDelete.{}", position));
  menuOpen->signal_clicked().connect([this, menu, record] {
    menu->popdown();
    if (!deleteCandidate_ && actions.open) actions.open(record);
  });
  menuDelete->signal_clicked().connect([this, menu, record] {
    menu->popdown();
    requestDelete(record);
  });
  items->append(*menuOpen);
  items->append(*menuDelete);
  menu->set_child(*items);
  menu->set_has_arrow(false);
  menu->set_parent(*row);
  rowMenus.push_back({position, menu});
  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this, menu, gesture = secondary.get()](int, double x, double y) {
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    if (deleteCandidate_) return;
    menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    menu->popup();
  });
  row->add_controller(secondary);
  row->signal_unrealize().connect([menu] { menu->popdown(); });

  row->append(*open);
  row->append(*remove);
  return *row;
}

void TalvoSavedPagesView::showContextMenu(std::size_t position) {
  for (const auto& entry : rowMenus)
    if (entry.position == position && !deleteCandidate_) entry.popover->popup();
}

void TalvoSavedPagesView::showNotice(const std::string& text) {
  noticeLabel.set_text(text);
  noticeRevealer.set_reveal_child(true);
  noticeHides = runtime::runAfter(noticeLifetime, [this] { noticeRevealer.set_reveal_child(false); });
}

void TalvoSavedPagesView::requestDelete(const SavedPageRecord& record) {
  if (deleteCandidate_) return;
  deleteCandidate_ = record;
  refreshState();
  cardDelete.grab_focus();
}

void TalvoSavedPagesView::cancelDelete() {
  deleteCandidate_.reset();
  refreshState();
}

void TalvoSavedPagesView::confirmDelete() {
  if (!deleteCandidate_) return;
  const SavedPageRecord record = *deleteCandidate_;
  // The list takes input again at once, before the window has finished deleting.
  deleteCandidate_.reset();
  refreshState();
  if (actions.remove) actions.remove(record);
}

void TalvoSavedPagesView::refreshState() {
  const bool confirming = deleteCandidate_.has_value();
  emptyLabel.set_visible(pages.empty());
  scroller.set_visible(!pages.empty());
  list.set_visible(!pages.empty());
  list.set_sensitive(!confirming);
  close.set_sensitive(!confirming);
  cardLayer.set_visible(confirming);
  cardMessage.set_text(confirming ? deleteCandidate_->title : "");
}

void TalvoSavedPagesView::applyTexts() {
  title.set_text(AppLanguage::localized("savedPages.title"));
  close.set_label(AppLanguage::localized("common.close"));
  close.set_tooltip_text(AppLanguage::localized("common.close"));
  emptyLabel.set_text(AppLanguage::localized("savedPages.empty"));
  cardTitle.set_text(AppLanguage::localized("collection.deleteTitle"));
  cardCancel.set_label(AppLanguage::localized("common.cancel"));
  cardDelete.set_label(AppLanguage::localized("common.delete"));
}

void TalvoSavedPagesView::applyColors() {
  const auto colors = SavedPagesColors::forScheme(palvik::ColorSchemeMonitor::shared().current());
  auto secondary = colors.primaryText;
  secondary.alpha = secondaryOpacity;
  const std::string css = fmt::format(
      ".talvo-saved-pages, .talvo-saved-pages list, .talvo-saved-pages row {{ background-color: {0}; }}\n"
      ".talvo-saved-primary {{ color: {1}; }}\n"
      ".talvo-saved-row-title {{ font-weight: 600; }}\n"
      ".talvo-saved-title {{ font-weight: 600; }}\n"
      ".talvo-saved-secondary {{ color: {2}; }}\n"
      ".talvo-saved-backdrop {{ background-color: rgba(0,0,0,0.4); }}\n"
      ".talvo-saved-card {{ background-color: {0}; border-radius: 14px; padding: 20px; "
      "box-shadow: 0 8px 22px rgba(0,0,0,0.3); }}\n"
      ".talvo-saved-notice {{ background-color: rgba(0,0,0,0.78); color: white; font-weight: 600; "
      "border-radius: 9999px; padding: 10px 18px; }}\n",
      colors.listBackground.css(), colors.primaryText.css(), secondary.css());
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  static Glib::RefPtr<Gtk::CssProvider> installed;
  auto display = Gdk::Display::get_default();
  if (installed) Gtk::StyleContext::remove_provider_for_display(display, installed);
  installed = provider;
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  title.add_css_class("talvo-saved-title");
}
