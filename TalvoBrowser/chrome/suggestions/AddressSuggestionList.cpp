/*
 * Shows the model's search rows and local suggestions as one list box, with a header above each
 * group. Each change of the model runs rebuild, which makes the search rows anew, reuses local
 * rows by address, and puts both into the list box in order. The row objects are owned by
 * searchRows and localRows, while shownRows holds plain pointers in display order, so rows must
 * leave the list box and shownRows before their owners let them go. A picked row hands its text to
 * submit.
 */
#include "chrome/suggestions/AddressSuggestionList.h"

#include "app/icons/TalvoIcon.h"
#include "language/AppLanguage.h"

namespace {

// Pango counts font sizes in 1/1024 of a point, so 15 points become 15360.
Pango::AttrList fontAttributes(double points, Pango::Weight weight) {
  Pango::AttrList attributes;
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(points * PANGO_SCALE));
  attributes.insert(size);
  auto boldness = Pango::Attribute::create_attr_weight(weight);
  attributes.insert(boldness);
  return attributes;
}

void plainLabel(Gtk::Label& label, const std::string& text, double points, Pango::Weight weight) {
  // Titles and queries are outside text: with markup off, "<b>" or "&" in them is shown as typed.
  label.set_use_markup(false);
  label.set_text(text);
  auto attributes = fontAttributes(points, weight);
  label.set_attributes(attributes);
  label.set_xalign(0);
  label.set_single_line_mode(true);
  label.set_ellipsize(Pango::EllipsizeMode::END);
}

} // namespace

// One row: its content over a separator line that starts some way in.
class AddressSuggestionRow : public Gtk::ListBoxRow {
public:
  enum class Kind { search, local };

  // With submitText this identifies a row across a rebuild, when the widget itself may have been
  // replaced. It also selects the insets and decides where the local header goes.
  Kind kind;
  // What a pick reports: the query or remote suggestion for a search row, the address for a local
  // one.
  std::string submitText;
  Gtk::Overlay stack;
  Gtk::Box content{Gtk::Orientation::HORIZONTAL};
  Gtk::Separator separator{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title, detail;
  // Set for local rows only; favicons() skips rows where it is null.
  std::unique_ptr<AddressSuggestionFavicon> favicon;
  // Set for search rows only.
  std::unique_ptr<TalvoIcon> searchIcon, forwardIcon;
  Gtk::Box texts{Gtk::Orientation::VERTICAL, 4};

  AddressSuggestionRow(Kind kind, std::string text) : kind(kind), submitText(std::move(text)) {
    set_child(stack);
    stack.set_child(content);
    separator.add_css_class("talvo-address-input-separator");
    separator.set_valign(Gtk::Align::END);
    // The separator lies over the content, so it must let clicks through to the row.
    separator.set_can_target(false);
    stack.add_overlay(separator);
    content.set_valign(Gtk::Align::CENTER);
  }

  // The separator starts where the row's text does: leading inset, icon, spacing. For a wide
  // search row that is 64 + 34 + 16 = 114, for a narrow local row 38 + 46 + 18 = 102. Changing an
  // icon size or spacing therefore means changing the separator starts too.
  void applyInsets(bool isWide) {
    using L = AddressInputLayout;
    const int vertical = kind == Kind::search ? L::searchRowVerticalInset : L::localRowVerticalInset;
    content.set_margin_start(L::leadingInset(isWide));
    content.set_margin_end(L::trailingInset(isWide));
    content.set_margin_top(vertical);
    content.set_margin_bottom(vertical);
    separator.set_margin_start(kind == Kind::search ? L::searchSeparatorStart(isWide) : L::localSeparatorStart(isWide));
  }
};

// The language is resolved from the system's preferred list, unlike the other texts here, which
// come from AppLanguage::localized.
std::string AddressSuggestionList::engineHeader(const std::string& engineName) {
  const auto tag = AppLanguage::resolvedTag("", AppLanguage::systemPreferredLanguages());
  return AppLanguage::localizedIn(tag, "addressInput.engineHeaderFormat", engineName);
}

AddressSuggestionList::AddressSuggestionList(AddressSuggestionModel& model, Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(model), options(std::move(options)) {
  installAddressInputStyle(get_display());
  set_name("addressInput.list");
  add_css_class("talvo-address-input-list");
  list.add_css_class("talvo-address-input-list");
  list.set_selection_mode(Gtk::SelectionMode::NONE);
  list.set_activate_on_single_click(true);
  list.set_margin_bottom(AddressInputLayout::listBottomInset);
  append(list);

  engineHeaderBox.set_name("addressInput.engineHeader");
  localHeader.set_name("addressInput.talvoSuggestions");
  for (auto* pair : {&engineHeaderBox, &localHeader}) {
    pair->add_css_class("talvo-address-input-header");
    pair->set_margin_top(0);
  }
  header(engineHeaderBox, engineHeaderLabel);
  header(localHeader, localHeaderLabel);

  // GTK calls this with a row and the one above it. The first row gets the engine header, and a
  // local row directly below a search row gets the local header. With rows search, search, local,
  // local, the first and third carry headers.
  list.set_header_func([this](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    auto* self = dynamic_cast<AddressSuggestionRow*>(row);
    auto* previous = dynamic_cast<AddressSuggestionRow*>(before);
    Gtk::Widget* wanted = nullptr;
    if (self && !previous)
      wanted = &engineHeaderBox;
    else if (self && previous && self->kind == AddressSuggestionRow::Kind::local &&
             previous->kind == AddressSuggestionRow::Kind::search)
      wanted = &localHeader;
    if (row->get_header() == wanted) return;
    // A header widget belongs to one row at a time.
    if (wanted && wanted->get_parent()) {
      if (auto* holder = dynamic_cast<Gtk::ListBoxRow*>(wanted->get_parent())) holder->unset_header();
    }
    if (wanted)
      row->set_header(*wanted);
    else
      row->unset_header();
  });
  list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    auto* picked = dynamic_cast<AddressSuggestionRow*>(row);
    // submit is optional; without it a pick does nothing.
    if (picked && submit) submit(picked->submitText);
  });
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(sigc::track_obj(
                                         [this](guint key, guint, Gdk::ModifierType) {
                                           // Up is taken over only while the first row itself has
                                           // the focus, and it is consumed only when leaveTop is
                                           // set. In other cases false lets GTK move the focus as
                                           // usual. track_obj ties the handler to this widget's
                                           // lifetime.
                                           if (key != GDK_KEY_Up || shownRows.empty() ||
                                               !shownRows.front()->has_focus())
                                             return false;
                                           if (leaveTop) leaveTop();
                                           return static_cast<bool>(leaveTop);
                                         },
                                         *this),
                                     false);
  list.add_controller(keys);

  modelChanged = model.changed.connect([this] { rebuild(); });
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  rebuild();
}

// The connections go first, so no signal can start a rebuild during teardown. The rows are then
// taken out of the list box while their owners still hold them.
AddressSuggestionList::~AddressSuggestionList() {
  modelChanged.reset();
  languageChanged.reset();
  for (auto* row : shownRows) list.remove(*row);
  shownRows.clear();
}

Gtk::Widget* AddressSuggestionList::header(Gtk::Box& box, Gtk::Label& label) {
  using L = AddressInputLayout;
  label.set_hexpand(true);
  box.append(label);
  box.set_margin_top(0);
  // The same side insets as the rows, so the header text lines up with their icons.
  label.set_margin_start(L::leadingInset(options.isWideLayout));
  label.set_margin_end(L::trailingInset(options.isWideLayout));
  label.set_margin_top(L::headerTopInset);
  label.set_margin_bottom(L::headerBottomInset);
  return &box;
}

void AddressSuggestionList::applyTexts() {
  plainLabel(engineHeaderLabel, engineHeader(model.searchEngine().name), options.layout.headerFontSize,
             Pango::Weight::HEAVY);
  plainLabel(localHeaderLabel, AppLanguage::localized("addressInput.talvoSuggestions"), options.layout.headerFontSize,
             Pango::Weight::HEAVY);
  // The rows' visible texts are user or engine data and need no translation; only the spoken hint
  // follows the language. The final -1 ends GTK's argument list.
  const auto hint = AppLanguage::localized("addressInput.openSuggestionHint");
  for (auto* row : shownRows)
    gtk_accessible_update_property(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint.c_str(), -1);
}

void AddressSuggestionList::setWideLayout(bool isWide) {
  if (options.isWideLayout == isWide) return;
  options.isWideLayout = isWide;
  header(engineHeaderBox, engineHeaderLabel);
  header(localHeader, localHeaderLabel);
  // Rows made later take the width from options when rebuild shows them.
  for (auto* row : shownRows) row->applyInsets(isWide);
}

void AddressSuggestionList::setPrivate(bool isPrivate) {
  if (options.isPrivate == isPrivate) return;
  options.isPrivate = isPrivate;
  // The rebuild passes the new setting to every local row's icon, and kept rows load again because
  // their privacy value differs.
  rebuild();
}

void AddressSuggestionList::rebuild() {
  // The focused row keeps the focus when it is still listed.
  std::optional<std::pair<AddressSuggestionRow::Kind, std::string>> focused;
  // Kind and text are copied rather than the pointer, because a search row is destroyed below and
  // an unlisted local row is too.
  for (auto* row : shownRows)
    if (row->has_focus()) focused = std::pair(row->kind, row->submitText);

  // Rows leave the list box before searchRows is cleared; the other order would destroy widgets
  // that are still its children.
  for (auto* row : shownRows) list.remove(*row);
  shownRows.clear();
  plainLabel(engineHeaderLabel, engineHeader(model.searchEngine().name), options.layout.headerFontSize,
             Pango::Weight::HEAVY);

  const auto& layout = options.layout;
  searchRows.clear();
  for (const auto& text : model.searchRows()) {
    auto row = std::make_unique<AddressSuggestionRow>(AddressSuggestionRow::Kind::search, text);
    row->set_name("addressInput.searchSuggestion");
    row->searchIcon = std::make_unique<TalvoIcon>(TalvoIconAsset::customSearch, AddressInputLayout::searchIconSize);
    row->forwardIcon = std::make_unique<TalvoIcon>(TalvoIconAsset::forward, AddressInputLayout::forwardIconSize);
    row->searchIcon->add_css_class("talvo-address-input-icon");
    row->forwardIcon->add_css_class("talvo-address-input-icon");
    row->content.set_spacing(AddressInputLayout::searchRowSpacing);
    plainLabel(row->title, text, layout.suggestionFontSize, Pango::Weight::MEDIUM);
    row->title.add_css_class("talvo-address-input-text");
    row->title.set_hexpand(true);
    row->content.append(*row->searchIcon);
    row->content.append(row->title);
    row->content.append(*row->forwardIcon);
    searchRows.push_back(std::move(row));
  }

  // Rows to keep move from localRows into this map. If A and B were listed and now B and C are, B
  // moves over with its icon, C is made new, and A stays behind to be destroyed when localRows is
  // replaced.
  std::map<std::string, std::unique_ptr<AddressSuggestionRow>> keptLocal;
  std::vector<AddressSuggestionRow*> localOrder;
  for (const auto& suggestion : model.localSuggestions()) {
    const auto& address = suggestion.url.string();
    const AddressSuggestionFavicon::Values icon{suggestion.url, AddressSuggestionFavicon::monogram(suggestion.title),
                                                layout.monogramFontSize, options.isPrivate};
    // Each address may come up only once per rebuild: a moved row leaves an empty pointer in
    // localRows, which a second lookup would find. The index supports this by dropping repeated
    // addresses.
    auto found = localRows.find(address);
    std::unique_ptr<AddressSuggestionRow> row;
    if (found != localRows.end()) {
      row = std::move(found->second);
      row->favicon->update(icon);
    } else {
      row = std::make_unique<AddressSuggestionRow>(AddressSuggestionRow::Kind::local, address);
      row->set_name("addressInput.localSuggestion");
      row->favicon = std::make_unique<AddressSuggestionFavicon>(icon, options.favicons);
      row->content.set_spacing(AddressInputLayout::localRowSpacing);
      row->texts.set_hexpand(true);
      row->texts.set_valign(Gtk::Align::CENTER);
      row->title.add_css_class("talvo-address-input-text");
      row->detail.add_css_class("talvo-address-input-detail");
      row->detail.set_name("addressInput.suggestionAddress");
      row->texts.append(row->title);
      row->texts.append(row->detail);
      row->content.append(*row->favicon);
      row->content.append(row->texts);
    }
    // Set for kept rows too, since the title of a listed address may have changed.
    plainLabel(row->title, suggestion.title, layout.suggestionFontSize, Pango::Weight::SEMIBOLD);
    plainLabel(row->detail, address, layout.detailFontSize, Pango::Weight::NORMAL);
    // The map sorts by address, so the model's order is kept separately. The pointer stays valid
    // when the owner moves on the next line.
    localOrder.push_back(row.get());
    keptLocal.emplace(address, std::move(row));
  }
  // Rows no longer listed go, and their icon loads with them.
  localRows = std::move(keptLocal);

  const auto hint = AppLanguage::localized("addressInput.openSuggestionHint");
  auto show = [&](AddressSuggestionRow& row) {
    row.applyInsets(options.isWideLayout);
    gtk_accessible_update_property(GTK_ACCESSIBLE(row.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint.c_str(), -1);
    list.append(row);
    shownRows.push_back(&row);
  };
  // Search rows must come first: the header function looks for a local row directly below a search
  // row.
  for (auto& row : searchRows) show(*row);
  for (auto* row : localOrder) show(*row);
  // A row's header depends on its neighbour, so all headers are worked out again once the order is
  // final.
  list.invalidate_headers();

  // Kind is compared as well because a typed query can equal a listed address. If the row is gone,
  // nothing takes the focus here.
  if (focused) {
    for (auto* row : shownRows)
      if (row->kind == focused->first && row->submitText == focused->second) row->grab_focus();
  }
}

bool AddressSuggestionList::focusFirstRow() {
  if (shownRows.empty()) return false;
  // Also false when GTK does not give the row the focus.
  return shownRows.front()->grab_focus();
}

// Outside a window there is no root, and so no focus. The list itself is compared separately
// because GTK does not count a widget as its own ancestor.
bool AddressSuggestionList::holdsFocus() const {
  auto* self = const_cast<GtkWidget*>(Gtk::Widget::gobj());
  auto* root = gtk_widget_get_root(self);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  return focus && (focus == self || gtk_widget_is_ancestor(focus, self));
}

std::vector<std::string> AddressSuggestionList::rowTexts() const {
  std::vector<std::string> texts;
  // For a local row this is the address, not the visible title.
  for (auto* row : shownRows) texts.push_back(row->submitText);
  return texts;
}

std::string AddressSuggestionList::engineHeaderText() const { return engineHeaderLabel.get_text(); }

std::vector<AddressSuggestionFavicon*> AddressSuggestionList::favicons() const {
  std::vector<AddressSuggestionFavicon*> result;
  for (auto* row : shownRows)
    if (row->favicon) result.push_back(row->favicon.get());
  return result;
}
