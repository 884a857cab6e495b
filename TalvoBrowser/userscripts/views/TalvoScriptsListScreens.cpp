// The script list (with a site's header card), its empty state, and the ways
// to add a script.
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "userscripts/views/ScriptSite.h"
#include "userscripts/views/TalvoScriptsParts.h"
#include "userscripts/views/TalvoScriptsView.h"

#include <fmt/format.h>

using namespace scriptsparts;

namespace {

constexpr int sideMargin = 22;
constexpr int bottomMargin = 26;
constexpr int emptySideMargin = 34;
constexpr int largeBadgeEdge = 102;
constexpr int rowMinimumHeight = 96;
constexpr int siteRowMinimumHeight = 64;
constexpr int siteDividerInset = 86;
// Matches the min-width and min-height of .ts-mark in the style sheet. GTK takes the larger of the
// two minimums, so shrinking the mark means changing both places.
constexpr int markEdge = 38;

} // namespace

// Builds one of two layouts from the sheet's current inputs. The filled list goes through
// scrolled(), which also records the scroller so renderContent() can put the scroll position back
// after a rebuild. The empty layout has no scroller, and addMethodScreen() leaves that wrapping to
// its caller.
Gtk::Widget& TalvoScriptsView::managerScreen() {
  const auto& in = sheet_.inputs();
  if (in.scripts.empty()) {
    // No header card, even for a site: nothing here applies to it.
    auto& column = box(Gtk::Orientation::VERTICAL, 0);
    column.set_margin_start(emptySideMargin);
    column.set_margin_end(emptySideMargin);
    // Takes the full height of the content area, which gives emptyState() room to centre itself
    // vertically.
    column.set_vexpand(true);
    column.append(emptyState());
    return column;
  }
  auto& list = box(Gtk::Orientation::VERTICAL, 12);
  list.set_name("user-scripts-list");
  list.set_valign(Gtk::Align::START);
  list.set_margin_start(sideMargin);
  list.set_margin_end(sideMargin);
  list.set_margin_bottom(bottomMargin);
  // The scope is optional: without one the list starts directly with the script rows.
  if (in.scope) list.append(scopeHeader(*in.scope));
  for (const auto& record : in.scripts) list.append(scriptRow(record));
  return scrolled(list);
}

// The card ends in one of two ways. When the site's selection differs from the global one it says
// so and offers a reset link; otherwise it only notes that the site follows the global choice, as
// there is nothing to reset.
Gtk::Widget& TalvoScriptsView::scopeHeader(const UserScriptScope& scope) {
  auto& card = box(Gtk::Orientation::VERTICAL, 6, {"ts-card", "ts-round-20"});
  card.set_name("user-scripts-scope");
  auto& inner = box(Gtk::Orientation::VERTICAL, 6);
  inner.set_margin(16);
  inner.append(label(AppLanguage::localized("script.currentDomain"), {"ts-note-bold", "ts-muted"}));
  inner.append(lineLabel(scope.domain, {"ts-domain", "ts-text"}));
  inner.append(lineLabel(scope.url.string(), {"ts-note", "ts-muted"}));
  if (sheet_.inputs().selection.differsFromGlobal) {
    inner.append(label(AppLanguage::localized("script.domainIndependent"), {"ts-note", "ts-muted"}));
    auto& reset = lineLabel(AppLanguage::localized("script.resetDomain"), {"ts-link-label", "ts-accent"});
    // The click only tells the sheet. This card is redrawn when the sheet emits its changed signal
    // and render() rebuilds the screen.
    auto& button = plainButton(reset, "user-scripts-reset-domain", [this] { sheet_.resetDomainOverride(); });
    // Without this the button would stretch across the card, and clicks far from the words would
    // trigger the reset.
    button.set_halign(Gtk::Align::START);
    inner.append(button);
  } else {
    inner.append(label(AppLanguage::localized("script.domainFollowsGlobal"), {"ts-note", "ts-muted"}));
  }
  card.append(inner);
  return card;
}

// Lays out a badge and two sibling buttons: the text block opens the details, the switch toggles
// the script. They sit side by side rather than nested, so a click on the switch does not also
// open the details.
Gtk::Widget& TalvoScriptsView::scriptRow(const UserScriptRecord& record) {
  // Read once so that the status colour, the switch and its spoken label agree within the row.
  const bool on = sheet_.isEnabledHere(record.id);
  const auto name = AppLanguage::localized(record.name);
  auto& card = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-card"});
  card.set_name("user-script-row-" + record.id);
  // Only the height has a floor; -1 leaves the width to the layout. The 14 above and 14 below
  // leave about 68 of the 96 for content, and taller text makes the row grow.
  card.set_size_request(-1, rowMinimumHeight);
  card.set_margin_start(0);
  auto& inner = box(Gtk::Orientation::HORIZONTAL, 0);
  inner.set_margin_start(16);
  inner.set_margin_end(14);
  inner.set_margin_top(14);
  inner.set_margin_bottom(14);
  inner.set_hexpand(true);
  inner.append(smallBadge());

  auto& info = box(Gtk::Orientation::VERTICAL, 0);
  info.set_margin_start(14);
  info.set_margin_end(12);
  info.set_hexpand(true);
  info.set_valign(Gtk::Align::CENTER);
  info.append(lineLabel(name, {"ts-row-title", "ts-text"}));
  auto& description = lineLabel(record.displayDescription(), {"ts-note", "ts-muted"});
  description.set_margin_top(4);
  info.append(description);
  auto& status = lineLabel(sheet_.statusText(record), {"ts-status", on ? "ts-accent" : "ts-muted"});
  status.set_margin_top(6);
  info.append(status);
  // The record is a reference into the sheet's inputs, which an update can replace while this row
  // is still on screen. The click handlers therefore keep their own copy of the id.
  const auto id = record.id;
  auto& open = plainButton(info, nullptr, [this, id] { sheet_.openDetail(id); });
  open.set_name("user-script-info-" + id);
  open.set_hexpand(true);
  // The label is the script's name alone, in place of all the text inside the button; the
  // description then says what pressing it does.
  setAccessibleLabel(open, name);
  setAccessibleDescription(open, AppLanguage::localized("script.info"));
  inner.append(open);

  auto& toggle = plainButton(switchLook(on), nullptr, [this, id] { sheet_.toggleScript(id); });
  toggle.set_name("user-script-switch-" + id);
  toggle.set_valign(Gtk::Align::CENTER);
  // The switch is drawn from plain boxes that expose no on or off state, so the state has to be
  // part of the spoken label.
  setAccessibleLabel(toggle, name + ", " + AppLanguage::localized(on ? "common.on" : "common.off"));
  inner.append(toggle);
  card.append(inner);
  return card;
}

Gtk::Widget& TalvoScriptsView::emptyState() {
  auto& column = box(Gtk::Orientation::VERTICAL, 0);
  column.set_name("user-scripts-empty");
  column.set_vexpand(true);
  column.set_valign(Gtk::Align::CENTER);
  auto& badge = largeBadge(largeBadgeEdge);
  badge.set_margin_bottom(18);
  column.append(badge);
  column.append(label(AppLanguage::localized("script.empty"), {"ts-empty-title", "ts-text"}, 0.5));
  auto& note = label(AppLanguage::localized("script.emptyNote"), {"ts-body", "ts-muted"}, 0.5);
  // The 0.5 alignment centres the text block as a whole; justification is what centres each
  // wrapped line inside it.
  note.set_justify(Gtk::Justification::CENTER);
  note.set_margin_top(10);
  column.append(note);
  auto& add = plate(AppLanguage::localized("script.add"), "ts-fill-accent", true, "user-scripts-empty-add",
                    [this] { sheet_.showAddMethod(); });
  add.set_margin_top(22);
  column.append(add);
  return column;
}

// The whole row is the child of a single button, so a click on the mark, the name or the arrow
// does the same thing: it opens the site and dismisses the manager.
Gtk::Widget& TalvoScriptsView::siteRow(const ScriptSite& site) {
  auto& row = box(Gtk::Orientation::HORIZONTAL, 0);
  row.set_margin_start(20);
  row.set_margin_end(20);
  row.set_size_request(-1, siteRowMinimumHeight);
  auto& mark = lineLabel(site.mark, {"ts-mark", site.isRound ? "ts-round" : "ts-square"});
  mark.set_xalign(0.5);
  mark.set_size_request(markEdge, markEdge);
  mark.set_valign(Gtk::Align::CENTER);
  // The badge's colours are the site's own, the same in both schemes.
  auto css = Gtk::CssProvider::create();
  // The doubled braces are literal braces to fmt. The label selector is enough because a provider
  // added to one widget's style context styles that widget alone.
  css->load_from_data(fmt::format("label {{ background-color: {}; color: {}; font-size: {}px; }}",
                                  site.background.css(), site.foreground.css(), site.markSize));
  // One step above the shared sheet's priority. GTK compares provider priority before selector
  // weight, so this bare label selector beats the class rules there.
  mark.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  row.append(mark);
  auto& name = lineLabel(site.name, {"ts-site-name", "ts-text"});
  name.set_margin_start(18);
  name.set_hexpand(true);
  row.append(name);
  row.append(lineLabel(AppLanguage::localized("↗"), {"ts-arrow", "ts-muted"}));
  const auto url = site.url;
  auto& button = plainButton(row, nullptr, [this, url] { sheet_.openAndDismiss(url); });
  button.set_name(("user-script-site-" + site.name).c_str());
  return button;
}

// Returns the bare column; renderContent() wraps it in scrolled(). The site rows and the two
// action rows share one card.
Gtk::Widget& TalvoScriptsView::addMethodScreen() {
  auto& column = box(Gtk::Orientation::VERTICAL, 0);
  column.set_margin_start(sideMargin);
  column.set_margin_end(sideMargin);
  column.set_margin_bottom(bottomMargin);
  auto& card = box(Gtk::Orientation::VERTICAL, 0, {"ts-card", "ts-round-24"});
  for (const auto& site : ScriptSite::catalogue()) {
    card.append(siteRow(site));
    // A divider follows every site, so the last one separates the sites from the action rows.
    card.append(divider(siteDividerInset));
  }
  // The explicit return type matters: without it the lambda would deduce a button by value, and
  // widgets cannot be copied. The minimum height sits on the title, the button's child, so the
  // full row height is clickable.
  auto actionRow = [&](const char* key, const char* name, std::function<void()> action) -> Gtk::Widget& {
    auto& title = lineLabel(AppLanguage::localized(key), {"ts-action-title", "ts-text"});
    title.set_margin_start(20);
    title.set_margin_end(20);
    title.set_size_request(-1, siteRowMinimumHeight);
    return plainButton(title, name, std::move(action));
  };
  card.append(actionRow("script.new", "user-scripts-new", [this] { sheet_.startNewScript(); }));
  card.append(divider(siteDividerInset));
  // The row only tells the sheet. The chooser itself is opened by render() when the state has
  // isImportingFile set.
  card.append(actionRow("script.chooseFile", "user-scripts-choose-file", [this] { sheet_.chooseScriptFile(); }));
  column.append(card);
  auto& note = label(AppLanguage::localized("script.compatibilityNote"), {"ts-link-label", "ts-muted"});
  // The note ends with ts-body and ts-muted: regular weight and a size that follows text scaling,
  // unlike the fixed bold 13px of ts-link-label.
  note.remove_css_class("ts-link-label");
  note.add_css_class("ts-body");
  note.set_margin_start(6);
  note.set_margin_end(6);
  note.set_margin_top(16);
  column.append(note);
  return column;
}
