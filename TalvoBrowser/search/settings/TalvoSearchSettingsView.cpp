/*
 * Runs the search settings screen: a panel with the engine list or the add form, and above it a
 * card that confirms a deletion. Two members hold the state, addForm and candidate; methods change
 * one of them and call refreshState(), which brings the widgets in line. Rows and form report back
 * through owner calls, which this view passes to the callbacks it was given. New engine data comes
 * in through update(), which rebuilds the rows or just moves the selection. Widgets that leave the
 * screen are destroyed when idle, since their own click may still be running.
 */
#include "search/settings/TalvoSearchSettingsView.h"

#include "app/compat/TextSize.h"
#include <algorithm>
#include <cmath>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"
#include "runtime/MainLoop.h"
#include "search/settings/SearchSettingsStyle.h"

// Leaves 16 free on each side up to a largest size of 640 by 680. An area of 1000 by 600 gives 640
// by 568; one narrower than 32 gives width 0, not a negative one.
PanelSize searchSettingsPanelSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - 32, 0), 640), std::min(std::max(areaHeight - 32, 0), 680)};
}

// Keeps 32 free on each side, up to 500 wide: an area of 400 gives 336, one of 1000 gives 500, one
// of 50 gives 0.
int searchDeleteCardWidth(int areaWidth) { return std::max(0, std::min(500, areaWidth - 64)); }

// A scale of 1.5 gives 25.5. Zero or a negative scale counts as 1, so the text can't vanish.
double searchSettingsRowFontSize(double textScale) { return 17.0 * (textScale > 0 ? textScale : 1.0); }

// Size 17 would need 42.5 and gets the minimum of 54; size 25.5 needs 63.75 and is rounded up to
// 64, so the text is not cut.
int searchSettingsRowHeight(double rowFontSize) {
  return static_cast<int>(std::ceil(std::max(54.0, 2.5 * rowFontSize)));
}

namespace {

// Rows that the list no longer shows go once the current event is over: one
// of them may be the widget whose click led here.
template <typename Row>
void releaseLater(std::vector<std::unique_ptr<Row>> rows) {
  if (rows.empty()) return;
  // The rows move into a vector on the heap whose ownership passes to the main loop. The caller
  // must already have taken them out of its own containers and the widget tree.
  runtime::deleteWhenIdle(new std::vector<std::unique_ptr<Row>>(std::move(rows)));
}

} // namespace

TalvoSearchEngineRowButton::TalvoSearchEngineRowButton(const SearchEngineProfile& engine, bool isSelected,
                                                       double rowFontSize,
                                                       std::shared_ptr<SearchEngineIconLoader> loader)
    : logoView(engine, std::move(loader)) {
  add_css_class("search-engine-row");
  set_name("searchSettings.engine." + engine.id);
  logoView.set_size_request(28, 28);
  logoView.set_valign(Gtk::Align::CENTER);
  name.set_name("searchSettings.engineName");
  name.set_text(engine.name);
  name.add_css_class("search-engine-name");
  name.set_xalign(0);
  name.set_hexpand(true);
  name.set_single_line_mode(true);
  name.set_ellipsize(Pango::EllipsizeMode::END);
  check.set_name("searchSettings.check");
  check.set_text("\u2713");
  check.add_css_class("search-check");
  check.property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  content.set_margin_start(16);
  content.set_margin_end(18);
  content.append(logoView);
  content.append(name);
  content.append(check);
  set_child(content);
  // The button's child is a box of several widgets, so the button is given the engine's name as
  // its accessible label directly.
  setAccessibleLabel(*this, engine.name);
  setRowFontSize(rowFontSize);
  setSelected(isSelected);
}

void TalvoSearchEngineRowButton::setSelected(bool isSelected) {
  check.set_visible(isSelected);
  setAccessibleSelected(*this, isSelected);
}

// Sets font and row height together so that they can't drift apart. The attribute takes Pango
// units: 17 becomes 17408 with a scale of 1024.
void TalvoSearchEngineRowButton::setRowFontSize(double size) {
  Pango::AttrList attributes;
  auto attribute = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
  attributes.insert(attribute);
  name.set_attributes(attributes);
  set_size_request(-1, searchSettingsRowHeight(size));
}

TalvoSearchSettingsView::TalvoSearchSettingsView(std::vector<SearchEngineProfile> engines, std::string selectedID,
                                                 SelectAction selectAction, AddAction addAction,
                                                 DeleteAction deleteCallback, std::function<void()> dismissAction,
                                                 std::shared_ptr<SearchEngineIconLoader> iconLoader)
    : engineList(std::move(engines)), selected(std::move(selectedID)), select(std::move(selectAction)),
      add(std::move(addAction)), deleteAction(std::move(deleteCallback)), dismiss(std::move(dismissAction)),
      loader(std::move(iconLoader)), rowFontSize(searchSettingsRowFontSize(currentTextScale())),
      panelLayer(panel, searchSettingsPanelSize, SearchSettingsColors::forScheme(palvik::ColorScheme::light).backdrop),
      cardLayer(
          card,
          [this](int width, int height) {
            // The title wraps, so the card's height depends on its width: the width is fixed first
            // and the height measured for it, then limited to the area.
            const int cardWidth = searchDeleteCardWidth(width);
            int minimum = 0, natural = 0, ignored = 0;
            card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, natural, ignored, ignored);
            return PanelSize{cardWidth, std::min(natural, height)};
          },
          searchConfirmationBackdrop) {
  installSearchSettingsStyle();
  set_hexpand(true);
  set_vexpand(true);
  root.set_hexpand(true);
  root.set_vexpand(true);
  // The panel is the main child and the card an overlay, so the card is drawn above the panel and
  // its backdrop dims it.
  root.set_child(panelLayer);
  root.add_overlay(cardLayer);
  append(root);

  panel.set_name("searchSettings.panel");
  panel.add_css_class("search-panel");
  setAccessibleModal(panel, true);

  header.set_margin(18);
  title.property_accessible_role() = Gtk::Accessible::Role::HEADING;
  title.add_css_class("search-title");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  auto* closeIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, 16);
  closeIcon->set_halign(Gtk::Align::CENTER);
  closeIcon->set_valign(Gtk::Align::CENTER);
  close.set_child(*closeIcon);
  close.add_css_class("search-close");
  close.set_size_request(28, 28);
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("searchSettings.close");
  close.signal_clicked().connect([this] {
    // Calls a local copy, because dismissing may destroy this view and with it the member function
    // object while it runs.
    auto leave = dismiss;
    if (leave) leave();
  });
  header.append(title);
  header.append(close);
  panel.append(header);
  divider.add_css_class("search-divider");
  panel.append(divider);

  list.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // Scroll bars always shown, as a long list should say it scrolls.
  list.set_overlay_scrolling(false);
  list.set_vexpand(true);
  list.set_child(rowsBox);
  showSymbol(addIcon, SystemSymbol::plus);
  addRowContent.append(addIcon);
  addRowContent.append(addLabel);
  addRow.set_child(addRowContent);
  addRow.add_css_class("search-add-row");
  addRow.set_name("searchSettings.addEngine");
  addRow.set_hexpand(true);
  addRow.signal_clicked().connect([this] { showAddForm(); });
  // The list comes last in the panel, after header and divider. refreshState() relies on this when
  // it swaps list and form by removing one and appending the other.
  panel.append(list);

  card.add_css_class("search-card");
  card.property_accessible_role() = Gtk::Accessible::Role::ALERT_DIALOG;
  cardTitle.add_css_class("search-card-title");
  cardTitle.set_wrap(true);
  cardTitle.set_justify(Gtk::Justification::CENTER);
  cardTitle.set_margin_top(28);
  cardTitle.set_margin_start(22);
  cardTitle.set_margin_end(22);
  cardName.add_css_class("search-card-name");
  cardName.set_single_line_mode(true);
  cardName.set_ellipsize(Pango::EllipsizeMode::END);
  cardName.set_margin_top(10);
  cardName.set_margin_start(22);
  cardName.set_margin_end(22);
  cardName.set_name("searchSettings.deleteName");
  // Gives both buttons the same width whatever the length of their labels in the current language.
  cardButtons.set_homogeneous(true);
  cardButtons.set_margin_top(24);
  cardButtons.set_margin_start(22);
  cardButtons.set_margin_end(22);
  cardButtons.set_margin_bottom(22);
  cardCancel.add_css_class("search-card-button");
  cardCancel.add_css_class("search-card-cancel");
  cardCancel.set_hexpand(true);
  cardCancel.set_name("searchSettings.deleteCancel");
  cardCancel.signal_clicked().connect([this] { cancelDelete(); });
  cardConfirm.add_css_class("search-card-button");
  cardConfirm.add_css_class("search-card-confirm");
  cardConfirm.set_hexpand(true);
  cardConfirm.set_name("searchSettings.deleteConfirm");
  cardConfirm.signal_clicked().connect([this] { confirmDelete(); });
  cardButtons.append(cardCancel);
  cardButtons.append(cardConfirm);
  card.append(cardTitle);
  card.append(cardName);
  card.append(cardButtons);

  dismissOnEscape(*this, [this] { escape(); });

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyColors(); });
  rebuildRows();
  // The panel layer was constructed with the light backdrop; this replaces it with the one for the
  // current scheme.
  applyColors();
  refreshState();
}

TalvoSearchSettingsView::~TalvoSearchSettingsView() = default;

// The lists are compared before the new one is moved in. With equal profiles in the same order the
// rows stay and only the check mark moves; any other difference goes through rebuildRows().
void TalvoSearchSettingsView::update(std::vector<SearchEngineProfile> engines, std::string selectedID) {
  const bool sameEngines = engines == engineList;
  engineList = std::move(engines);
  selected = std::move(selectedID);
  if (sameEngines) {
    applySelection();
  } else {
    rebuildRows();
  }
}

// Returns null for an unknown id. The view keeps ownership, and a later rebuild may drop the row,
// so callers should not hold on to the pointer.
TalvoSearchEngineRowButton* TalvoSearchSettingsView::builtInRow(const std::string& id) {
  auto found = builtInRows.find(id);
  return found == builtInRows.end() ? nullptr : found->second.get();
}

TalvoCustomSearchEngineRow* TalvoSearchSettingsView::customRow(const std::string& id) {
  auto found = customRows.find(id);
  return found == customRows.end() ? nullptr : found->second.get();
}

// Detaches the rows, then refills the box in list order, reusing rows whose whole profile is
// unchanged. Going from A, B to B, C, row B moves to the new map, C is built, and A is left in the
// old map to be released. Detaching does not destroy the rows, because the maps own them.
void TalvoSearchSettingsView::rebuildRows() {
  while (auto* child = rowsBox.get_first_child()) rowsBox.remove(*child);
  std::map<std::string, std::unique_ptr<TalvoSearchEngineRowButton>> nextBuiltIns;
  std::map<std::string, std::unique_ptr<TalvoCustomSearchEngineRow>> nextCustoms;
  for (const auto& engine : engineList) {
    // Rows are identified by id; a repeated id would be a second row for one identity.
    if (nextBuiltIns.contains(engine.id) || nextCustoms.contains(engine.id)) continue;
    const bool isSelected = engine.id == selected;
    if (engine.source == SearchEngineProfile::Source::custom) {
      std::unique_ptr<TalvoCustomSearchEngineRow> row;
      // Comparing the whole profile and not just the id means an edited name or template gets a
      // new row. An unchanged row keeps its loaded logo.
      if (auto old = customRows.find(engine.id); old != customRows.end() && old->second->engine() == engine) {
        row = std::move(old->second);
        // Taking the emptied entry out leaves just the dropped rows in the old map for the release
        // below.
        customRows.erase(old);
      } else {
        row = std::make_unique<TalvoCustomSearchEngineRow>(
            engine, isSelected, static_cast<TalvoCustomSearchEngineRowOwner&>(*this), loader);
      }
      // A reused row still carries its earlier selection, so the state is set for reused and new
      // rows alike.
      row->setSelected(isSelected);
      rowsBox.append(*row);
      nextCustoms.emplace(engine.id, std::move(row));
    } else {
      std::unique_ptr<TalvoSearchEngineRowButton> row;
      if (auto old = builtInRows.find(engine.id); old != builtInRows.end() && old->second->engine() == engine) {
        row = std::move(old->second);
        builtInRows.erase(old);
      } else {
        row = std::make_unique<TalvoSearchEngineRowButton>(engine, isSelected, rowFontSize, loader);
        // The engine is captured by value and stays right for the row's life, since a row is
        // reused only for an equal profile. Reused rows keep this handler, so it is connected just
        // once, at creation.
        row->signal_clicked().connect([this, engine] { chooseEngine(engine); });
      }
      row->setSelected(isSelected);
      rowsBox.append(*row);
      nextBuiltIns.emplace(engine.id, std::move(row));
    }
  }
  // The add row is a member, detached with the others above and put back at the end on each
  // rebuild.
  rowsBox.append(addRow);

  std::vector<std::unique_ptr<TalvoSearchEngineRowButton>> droppedBuiltIns;
  for (auto& [id, row] : builtInRows) droppedBuiltIns.push_back(std::move(row));
  std::vector<std::unique_ptr<TalvoCustomSearchEngineRow>> droppedCustoms;
  for (auto& [id, row] : customRows) droppedCustoms.push_back(std::move(row));
  // The maps are replaced before the old rows are handed off, so lookups by id no longer find a
  // row that is about to go.
  builtInRows = std::move(nextBuiltIns);
  customRows = std::move(nextCustoms);
  releaseLater(std::move(droppedBuiltIns));
  releaseLater(std::move(droppedCustoms));
}

// Goes over every row, so the earlier choice loses its check mark. An id that matches no row
// leaves none selected.
void TalvoSearchSettingsView::applySelection() {
  for (auto& [id, row] : builtInRows) row->setSelected(id == selected);
  for (auto& [id, row] : customRows) row->setSelected(id == selected);
}

// Does nothing while a form is open or a deletion awaits an answer, so the two states don't
// overlap.
void TalvoSearchSettingsView::showAddForm() {
  if (addForm || candidate) return;
  // A fresh form each time: it opens with its initial texts.
  addForm = std::make_unique<TalvoAddSearchEngineView>(static_cast<TalvoAddSearchEngineOwner&>(*this));
  refreshState();
}

void TalvoSearchSettingsView::closeAddForm() {
  if (!addForm) return;
  // The form leaves the panel while addForm still points to it. The move below then sets addForm
  // to null, which is how refreshState() knows to bring the list back.
  panel.remove(*addForm);
  // The Back button that got here belongs to the form: let its click finish first.
  std::vector<std::unique_ptr<TalvoAddSearchEngineView>> leaving;
  leaving.push_back(std::move(addForm));
  releaseLater(std::move(leaving));
  refreshState();
}

// The callback is copied first, since choosing an engine may lead to changes in this view or to
// its end.
void TalvoSearchSettingsView::chooseEngine(const SearchEngineProfile& engine) {
  auto choose = select;
  if (choose) choose(engine);
}

void TalvoSearchSettingsView::saveCustomEngine(const std::string& name, const std::string& templateText) {
  // Copies: an accepted engine closes this screen, which the caller may
  // destroy inside dismiss.
  auto addCopy = add;
  auto dismissCopy = dismiss;
  // The order of the conditions matters: dismiss runs only after the add callback has returned
  // true. If it returns false, the form stays open with the typed texts.
  if (addCopy && addCopy(name, templateText) && dismissCopy) dismissCopy();
}

// Ignored while the add form is open. A further request replaces the candidate, so the card always
// names the engine that confirming would delete.
void TalvoSearchSettingsView::requestDelete(const SearchEngineProfile& engine) {
  if (addForm) return;
  candidate = engine;
  refreshState();
}

void TalvoSearchSettingsView::cancelDelete() {
  candidate.reset();
  refreshState();
}

// Deletes the engine stored when the card was opened, whatever is selected by now. The local copy
// keeps the callback's argument independent of candidate, which is cleared afterwards even if no
// callback was given.
void TalvoSearchSettingsView::confirmDelete() {
  if (!candidate) return;
  const SearchEngineProfile engine = *candidate;
  auto remove = deleteAction;
  if (remove) remove(engine);
  candidate.reset();
  refreshState();
}

// Escape answers the topmost layer: an open confirmation is cancelled and the screen stays;
// otherwise the whole screen is dismissed.
void TalvoSearchSettingsView::escape() {
  if (candidate) {
    cancelDelete();
    return;
  }
  auto leave = dismiss;
  if (leave) leave();
}

// Can be called repeatedly: the parent checks keep a widget from being added or removed twice.
// Each method that changes addForm or candidate has to end here, or the screen shows the old
// state.
void TalvoSearchSettingsView::refreshState() {
  if (addForm) {
    if (list.get_parent()) panel.remove(list);
    if (!addForm->get_parent()) panel.append(*addForm);
  } else if (!list.get_parent()) {
    panel.append(list);
  }
  const bool confirming = candidate.has_value();
  cardName.set_text(confirming ? candidate->name : "");
  cardLayer.set_visible(confirming);
  // While the card is up, the panel beneath takes neither clicks nor keyboard focus, and the next
  // line hides it from assistive technology as well.
  panel.set_sensitive(!confirming);
  setAccessibleHidden(panel, confirming);
  applyTexts();
}

// Runs on a language change and from refreshState(), because the title depends on whether the add
// form is open.
void TalvoSearchSettingsView::applyTexts() {
  title.set_text(addForm ? AppLanguage::localized("searchSettings.addEngine")
                         : AppLanguage::localized("searchSettings.defaultTitle"));
  const std::string closeText = AppLanguage::localized("searchSettings.close");
  setAccessibleLabel(close, closeText);
  palvik::setTooltip(close, closeText);
  addLabel.set_text(AppLanguage::localized("searchSettings.addEngine"));
  cardTitle.set_text(AppLanguage::localized("searchSettings.deleteTitle"));
  cardCancel.set_label(AppLanguage::localized("common.cancel"));
  cardConfirm.set_label(AppLanguage::localized("common.confirm"));
}

// Only the backdrop is set here, as it is a value given to the layer and not part of the style
// sheet's classes.
void TalvoSearchSettingsView::applyColors() {
  panelLayer.setBackdrop(SearchSettingsColors::forScheme(palvik::ColorSchemeMonitor::shared().current()).backdrop);
}
