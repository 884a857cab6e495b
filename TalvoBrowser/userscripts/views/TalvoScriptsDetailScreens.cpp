// One script's detail (or the preview of a script waiting to be installed)
// and the installing screen.
#include <numeric>

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "userscripts/UserScriptSizeText.h"
#include "userscripts/views/TalvoScriptsParts.h"
#include "userscripts/views/TalvoScriptsView.h"

using namespace scriptsparts;

namespace {

// Margins and sizes are in GTK's logical pixels.
constexpr int sideMargin = 22;
constexpr int bottomMargin = 26;
constexpr int emptySideMargin = 34;
constexpr int largeBadgeEdge = 102;
constexpr int installingSideMargin = 28;
// The install plate's title wraps rather than grow past the plate's width.
constexpr int installPlateMaximumChars = 16;
constexpr int installPlateMinimumWidth = 120;

// The break goes in front of a line once there is text, so none is left at the end. An empty list
// gives empty text, which a caller has to replace if the section should not look blank.
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

} // namespace

// The title is a text key and is looked up here, but the value is shown as it comes, so callers
// translate it first where that is wanted. The value can be selected for copying.
Gtk::Widget& TalvoScriptsView::section(const std::string& titleKey, const std::string& value) {
  auto& column = box(Gtk::Orientation::VERTICAL, 10);
  column.set_margin_top(24);
  column.set_hexpand(true);
  column.append(label(AppLanguage::localized(titleKey), {"ts-section-title", "ts-text"}));
  auto& shown = label(value, {"ts-body", "ts-muted"});
  shown.set_selectable(true);
  column.append(shown);
  return column;
}

// Puts a button below a normal section, so the address can be read and copied as well as opened.
// The name identifies the button, not the section.
Gtk::Widget& TalvoScriptsView::linkSection(const std::string& titleKey, const foundation::URL& address,
                                           const char* name) {
  auto& column = box(Gtk::Orientation::VERTICAL, 8);
  column.append(section(titleKey, address.string()));
  auto& text = lineLabel(AppLanguage::localized("script.openLink"), {"ts-link-label", "ts-accent"});
  auto& capsule = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-control"});
  capsule.add_css_class("ts-capsule");
  text.set_margin_start(16);
  text.set_margin_end(16);
  text.set_margin_top(10);
  text.set_margin_bottom(10);
  capsule.append(text);
  // The address is captured by value: the click comes long after this call, when the record the
  // reference points into may be gone.
  auto& button = plainButton(capsule, name, [this, address] { sheet_.openAndDismiss(address); });
  button.set_halign(Gtk::Align::START);
  column.append(button);
  return column;
}

// Shows version, size and source side by side. The three tiles share the width equally, whatever
// the length of their texts.
Gtk::Widget& TalvoScriptsView::summaryTiles(const UserScriptRecord& record) {
  auto& row = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-card", "ts-summary"});
  row.set_homogeneous(true);
  row.set_margin_top(22);
  auto tile = [&](const std::string& value, const char* titleKey, const char* name) {
    auto& column = box(Gtk::Orientation::VERTICAL, 6, {"ts-summary-tile"});
    column.set_valign(Gtk::Align::CENTER);
    column.set_size_request(-1, 72);
    auto& shown = lineLabel(value, {"ts-note", "ts-muted"});
    shown.set_xalign(0.5);
    shown.set_name(name);
    shown.set_valign(Gtk::Align::END);
    // Value and heading both take a share of the spare height, one aligned to its bottom and the
    // other to its top, so the two lines meet in the middle of the tile.
    shown.set_vexpand(true);
    auto& heading = lineLabel(AppLanguage::localized(titleKey), {"ts-note-bold", "ts-text"});
    heading.set_xalign(0.5);
    heading.set_valign(Gtk::Align::START);
    heading.set_vexpand(true);
    column.append(shown);
    column.append(heading);
    row.append(column);
  };
  tile(record.version, "script.version", "user-script-version");
  // The length of the string is its number of bytes, not of characters, which is what the size
  // text expects.
  tile(userScriptSizeText(record.code.size(), AppLanguage::currentTag()), "script.size", "user-script-size");
  // The source is either a text key or a plain host name, and both go through the same lookup.
  tile(AppLanguage::localized(record.source), "script.source", "user-script-origin");
  return row;
}

// The whole row is one button, and the switch in it is only a picture of the state. That state is
// read once while building, so the row has to be built again to show a change.
Gtk::Widget& TalvoScriptsView::enableRow(const UserScriptRecord& record) {
  const bool on = sheet_.isEnabledHere(record.id);
  auto& row = box(Gtk::Orientation::HORIZONTAL, 14, {"ts-card"});
  auto& texts = box(Gtk::Orientation::VERTICAL, 4);
  texts.set_hexpand(true);
  texts.set_margin_start(16);
  texts.set_margin_top(14);
  texts.set_margin_bottom(14);
  texts.append(lineLabel(AppLanguage::localized("script.enable"), {"ts-row-title", "ts-text"}));
  auto& verdict =
      label(AppLanguage::localized(on ? "script.willInject" : "script.willNotInject"), {"ts-note", "ts-muted"});
  verdict.set_name("user-script-verdict");
  texts.append(verdict);
  row.append(texts);
  auto& look = switchLook(on);
  look.set_margin_end(16);
  row.append(look);
  // The click handler needs its own copy of the id, because the record belongs to detailScreen()
  // and is gone once the screen is built.
  const auto id = record.id;
  auto& button = plainButton(row, "user-script-enable", [this, id] { sheet_.toggleScript(id); });
  button.set_margin_top(12);
  // The drawn switch carries no state of its own for a screen reader, so the label names both the
  // action and whether it is on.
  setAccessibleLabel(button, AppLanguage::localized("script.enable") + ", " +
                                 AppLanguage::localized(on ? "common.on" : "common.off"));
  return button;
}

// Offers the two ways on from a preview: install the script or read its source first. The action
// decides the plate's title and colour; anything other than a plain install gets the danger
// colour.
Gtk::Widget& TalvoScriptsView::installRow(const UserScriptRecord&) {
  const auto action = sheet_.installAction();
  auto& column = box(Gtk::Orientation::VERTICAL, 8);
  column.set_margin_top(22);
  if (sheet_.isCandidateInsecure()) {
    // A script that came over plain http could have been changed on the way.
    auto& warning = label(AppLanguage::localized("script.insecureSource"), {"ts-warning", "ts-danger"}, 0.5);
    warning.set_name("user-script-insecure-source");
    warning.set_justify(Gtk::Justification::CENTER);
    column.append(warning);
  }
  // At the accessibility text sizes the two buttons would not fit next to each other, so they are
  // stacked with a smaller gap of 4 instead of 16.
  const bool stacked = isAccessibilitySize(currentDynamicTypeSize());
  auto& row = box(stacked ? Gtk::Orientation::VERTICAL : Gtk::Orientation::HORIZONTAL, stacked ? 4 : 16);
  row.set_halign(Gtk::Align::CENTER);
  auto& plateTitle =
      label(AppLanguage::localized(labelKey(action)),
            {"ts-install-plate", action == ScriptInstallAction::install ? "ts-fill-accent" : "ts-fill-danger"}, 0.5);
  plateTitle.set_justify(Gtk::Justification::CENTER);
  plateTitle.set_max_width_chars(installPlateMaximumChars);
  // Lines break only between words, so a single long word is never split.
  plateTitle.set_wrap_mode(Pango::WrapMode::WORD);
  plateTitle.set_size_request(installPlateMinimumWidth, -1);
  auto& install = plainButton(plateTitle, "user-script-install", [this] { sheet_.confirmInstall(); });
  row.append(install);
  auto& sourceLabel = lineLabel(AppLanguage::localized("script.viewSource"), {"ts-body", "ts-muted"});
  // Gives the short text a touch area of at least 44 by 44.
  sourceLabel.set_size_request(44, 44);
  auto& viewSource =
      plainButton(sourceLabel, "user-script-view-source", [this] { sheet_.navigate(ScriptsScreen::source); });
  viewSource.set_valign(Gtk::Align::CENTER);
  viewSource.set_sensitive(sheet_.state().installCandidate.has_value());
  row.append(viewSource);
  column.append(row);
  return column;
}

// Serves both an installed script and one waiting to be installed. The candidate flag swaps the
// edit and update plates for the install row, and leaves out the switch and the uninstall plate;
// the remaining sections are the same for both.
Gtk::Widget& TalvoScriptsView::detailScreen() {
  // This is a local copy, so the helpers called below may read it while building but must not keep
  // references to it in their handlers.
  const auto script = sheet_.displayedScript();
  if (!script) {
    // The script went (removed in another window, say): nothing to show.
    auto& column = box(Gtk::Orientation::VERTICAL, 0);
    column.set_margin_start(emptySideMargin);
    column.set_margin_end(emptySideMargin);
    column.set_vexpand(true);
    column.append(emptyState());
    return column;
  }
  const bool candidate = sheet_.state().installCandidate.has_value();
  auto& body = box(Gtk::Orientation::VERTICAL, 0);
  body.set_name("user-script-detail");
  body.set_margin_start(sideMargin);
  body.set_margin_end(sideMargin);
  body.set_margin_bottom(bottomMargin);
  auto& badge = largeBadge(largeBadgeEdge);
  badge.set_margin_bottom(18);
  body.append(badge);
  // Built-in scripts store a text key as their name, so the name is looked up before it is shown.
  auto& name = label(AppLanguage::localized(script->name), {"ts-script-name", "ts-text"}, 0.5);
  name.set_name("user-script-name");
  name.set_justify(Gtk::Justification::CENTER);
  body.append(name);
  auto& description = label(script->displayDescription(), {"ts-body", "ts-muted"}, 0.5);
  description.set_justify(Gtk::Justification::CENTER);
  // A long description is cut after two lines, so it cannot push the buttons far down.
  description.set_lines(2);
  description.set_ellipsize(Pango::EllipsizeMode::END);
  description.set_margin_top(8);
  body.append(description);

  if (candidate) {
    body.append(installRow(*script));
  } else {
    auto& edit = plate(AppLanguage::localized("script.edit"), "ts-fill-accent", true, "user-script-edit-plate",
                       [this] { sheet_.editDisplayedScript(); });
    edit.set_margin_top(22);
    body.append(edit);
    // Without an update address there is nothing to ask, so the plate stays visible but grey, and
    // set_sensitive below makes it ignore clicks.
    const bool updatable = script->updateURL.has_value();
    auto& check = plate(AppLanguage::localized("script.checkUpdates"), updatable ? "ts-fill-accent" : "ts-fill-border",
                        updatable, "user-script-check-updates", [this] { sheet_.checkForUpdates(); });
    check.set_sensitive(updatable);
    check.set_margin_top(12);
    body.append(check);
  }
  body.append(summaryTiles(*script));
  if (!candidate) body.append(enableRow(*script));
  body.append(section("script.matchRules", joinedLines(script->matchRules)));
  // An empty list would leave a heading with nothing under it, so a text saying there are none
  // takes its place.
  body.append(section("script.excludeRules", script->excludeRules.empty() ? AppLanguage::localized("script.none")
                                                                          : joinedLines(script->excludeRules)));
  // The value is shown as it is written in a script's metadata, such as "document-end", and is not
  // translated.
  body.append(section("script.runAt", std::string(toRaw(script->runAt))));
  body.append(section("script.permissions", joinedLines(script->grants)));
  // Both addresses are optional, and a missing one drops its whole section, heading included.
  if (script->updateURL) body.append(linkSection("script.updateURL", *script->updateURL, "user-script-open-update"));
  if (script->homepageURL)
    body.append(linkSection("script.homepage", *script->homepageURL, "user-script-open-homepage"));
  if (!candidate) {
    auto& uninstall = plate(AppLanguage::localized("script.uninstall"), "ts-fill-danger", true,
                            "user-script-uninstall-plate", [this] { sheet_.requestUninstall(); });
    uninstall.set_margin_top(20);
    body.append(uninstall);
  }
  return scrolled(body);
}

// Covers the time between starting an install and having a script to preview. It only reads the
// sheet's state and offers no buttons of its own.
Gtk::Widget& TalvoScriptsView::installingScreen() {
  const auto& s = sheet_.state();
  auto& column = box(Gtk::Orientation::VERTICAL, 0);
  column.set_margin_start(installingSideMargin);
  column.set_margin_end(installingSideMargin);
  column.set_vexpand(true);
  column.set_valign(Gtk::Align::CENTER);
  auto& badge = largeBadge(largeBadgeEdge);
  badge.set_margin_bottom(18);
  column.append(badge);
  // The loading message comes first, then the error, and the general parsing text fills in when
  // neither is set, so the line is not left without a text.
  const auto text = s.loadingMessage ? *s.loadingMessage
                                     : (s.errorMessage ? *s.errorMessage : AppLanguage::localized("script.parsing"));
  auto& message = label(text, {"ts-message", s.errorMessage ? "ts-danger" : "ts-text"}, 0.5);
  message.set_name("user-script-installing-message");
  message.set_justify(Gtk::Justification::CENTER);
  column.append(message);
  auto& note = label(AppLanguage::localized("script.readingMetadata"), {"ts-body", "ts-muted"}, 0.5);
  note.set_margin_top(10);
  column.append(note);
  return column;
}
