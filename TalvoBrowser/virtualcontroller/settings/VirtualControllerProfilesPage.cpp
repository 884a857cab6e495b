/*
 * Shows the session's profiles and sends each edit to the model's profile editing object. The
 * constructor builds the widgets without their texts; update() then fills in labels, visibility
 * and sensitivity from the model. It runs on model changes and also on typing in either name
 * field, because the save and create buttons depend on what is typed. Profile rows are rebuilt
 * only when the list of ids differs, and the rename field is written only by resetRenamedName(),
 * so a model change does not overwrite a half-typed name through update().
 */
#include "virtualcontroller/settings/VirtualControllerProfilesPage.h"

#include <algorithm>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

namespace {

constexpr int pageSpacing = 16;

} // namespace

VirtualControllerProfilesPage::VirtualControllerProfilesPage(VirtualControllerSessionModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, pageSpacing), model(model) {
  set_name("virtualController.profilesPage");
  append(savedSection);

  renamedName.set_name("virtualController.profileName");
  renamedName.set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
  // Typing has to run update(), since it decides whether the save button is sensitive. track_obj
  // ties the slot to the page's lifetime.
  renamedName.signal_changed().connect(sigc::track_obj([this] { update(); }, *this));
  saveName.set_name("virtualController.profileSaveName");
  saveName.signal_clicked().connect(
      [this] { this->model.profileEditing().renameProfile(renamedName.get_text().raw()); });
  matchSite.set_name("virtualController.profileMatchSite");
  // Both match buttons use one call; the flag tells the site alone (false) from the site with the
  // current path (true).
  matchSite.signal_clicked().connect([this] { this->model.profileEditing().matchCurrentPage(false); });
  matchPath.set_name("virtualController.profileMatchPath");
  matchPath.signal_clicked().connect([this] { this->model.profileEditing().matchCurrentPage(true); });
  removeMatch.set_name("virtualController.profileRemoveMatch");
  removeMatch.signal_clicked().connect([this] { this->model.profileEditing().removeSiteMatch(); });
  matchRule.set_name("virtualController.profileMatchRule");
  matchRule.add_css_class("caption");
  matchRule.add_css_class("dim-label");
  matchRule.set_xalign(0);
  matchRule.set_wrap(true);
  matchRule.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  reset.set_name("virtualController.profileReset");
  // update() sets only this button's label, not its sensitivity, so the condition is tested at the
  // moment of the click.
  reset.signal_clicked().connect([this] {
    if (this->model.expandedControlsEnabled()) this->model.profileEditing().resetProfileLayout();
  });
  deleteProfile.set_name("virtualController.profileDelete");
  deleteProfile.add_css_class("destructive-action");
  deleteProfile.signal_clicked().connect([this] { this->model.profileEditing().deleteProfile(); });
  currentSection.addRow(renamedName);
  currentSection.addRow(saveName);
  // The rows are kept because update() hides whole rows; hiding only the buttons would leave empty
  // rows in the list.
  matchRows = {&currentSection.addRow(matchSite), &currentSection.addRow(matchPath),
               &currentSection.addRow(removeMatch)};
  matchRuleRow = &currentSection.addRow(matchRule);
  currentSection.addRow(reset);
  currentSection.addRow(deleteProfile);
  append(currentSection);

  newName.set_name("virtualController.newProfileName");
  newName.set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
  newName.signal_changed().connect(sigc::track_obj([this] { update(); }, *this));
  create.set_name("virtualController.profileCreate");
  // The error is read after the attempt: while the model holds one, the typed name stays for
  // correction. Otherwise the field is emptied, which runs update() through the changed signal and
  // makes the create button insensitive again.
  create.signal_clicked().connect([this] {
    this->model.profileEditing().createProfile(newName.get_text().raw());
    if (!this->model.profileError()) newName.set_text("");
  });
  newSection.addRow(newName);
  newSection.addRow(create);
  append(newSection);

  // Setting the text can fire the changed handler and so update(), which dereferences matchRuleRow
  // and fills the sections. This therefore has to come after all rows are added.
  resetRenamedName();
  changed = model.signalChanged().connect([this] { update(); });
  update();
}

void VirtualControllerProfilesPage::resetRenamedName() { renamedName.set_text(model.profile().name); }

// Replaces the rows and the borrowed pointers to their widgets together, so profileRows does not
// keep pointers to rows that were removed. Names and checkmarks are left unset here; update()
// fills them in right after.
void VirtualControllerProfilesPage::rebuildProfileRows() {
  savedSection.removeRows();
  profileRows.clear();
  for (const auto& profile : model.availableProfiles()) {
    auto& name = makeRowLabel();
    auto* checkmark = Gtk::make_managed<Gtk::Image>();
    checkmark->set_from_icon_name("object-select-symbolic");
    checkmark->set_name("virtualController.profileChecked." + profile.id.uuidString());
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->set_name("virtualController.profile." + profile.id.uuidString());
    button->set_child(makeSpreadRow(name, *checkmark));
    // The id is captured by value, because the loop's profile reference does not outlive this call
    // while the handler does.
    button->signal_clicked().connect([this, id = profile.id] { model.profileEditing().selectProfile(id); });
    savedSection.addRow(*button).set_margin(0);
    profileRows.push_back({profile.id, &name, checkmark});
  }
}

// Can be run at any time after construction: it derives everything shown from the model and the
// two entry texts, and changes nothing in the model.
void VirtualControllerProfilesPage::update() {
  const auto& tag = model.configuration().languageTag;
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  const auto& profiles = model.availableProfiles();
  const auto& current = model.profile();

  savedSection.setHeader(model.isPrivate() ? text(l10nKey("controller.privateProfilesMemoryOnly"))
                                           : text(l10nKey("controller.savedProfiles")));
  // The size test comes first because std::equal reads as many rows as there are profiles. Order
  // counts too: with rows [A, B], profiles [A, B, C] fail on size and [B, A] fail on id, while a
  // rename or a new selection keeps the rows.
  const bool sameIDs = profiles.size() == profileRows.size() &&
                       std::equal(profiles.begin(), profiles.end(), profileRows.begin(),
                                  [](const auto& profile, const ProfileRow& row) { return profile.id == row.id; });
  if (!sameIDs) rebuildProfileRows();
  const std::string checkedLabel = text(l10nKey("controller.currentProfile"));
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    profileRows[i].name->set_text(controllersettings::profileDisplayName(profiles[i], tag));
    profileRows[i].checkmark->set_visible(profiles[i].id == current.id);
    // The icon has no text of its own, so assistive technology gets "current profile" as its
    // label.
    gtk_accessible_update_property(GTK_ACCESSIBLE(profileRows[i].checkmark->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   checkedLabel.c_str(), -1);
  }

  currentSection.setHeader(text(l10nKey("controller.currentProfile")));
  renamedName.set_placeholder_text(text(l10nKey("controller.profileName")));
  saveName.set_label(text(l10nKey("controller.saveName")));
  saveName.set_sensitive(controllersettings::isAcceptableProfileName(renamedName.get_text().raw()));
  matchSite.set_label(text(l10nKey("controller.matchCurrentSite")));
  matchPath.set_label(text(l10nKey("controller.matchSiteAndCurrentPath")));
  removeMatch.set_label(text(l10nKey("controller.removeSiteMatch")));
  // In native mode the three match buttons disappear. The rule row below depends only on whether
  // the current profile has a rule.
  const bool offersMatching = !model.isNativeMode();
  for (auto* row : matchRows) row->set_visible(offersMatching);
  matchSite.set_sensitive(model.profileEditing().canMatchCurrentPage());
  matchPath.set_sensitive(model.profileEditing().canMatchCurrentPage());
  removeMatch.set_sensitive(current.matchRule.has_value());
  matchRuleRow->set_visible(current.matchRule.has_value());
  // Without a rule the label keeps its former text, unseen because its row was just hidden.
  if (current.matchRule) matchRule.set_text(controllersettings::matchRuleText(*current.matchRule));
  gtk_accessible_update_property(GTK_ACCESSIBLE(matchRule.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text(l10nKey("controller.currentMatchingRule")).c_str(), -1);
  reset.set_label(text(l10nKey("controller.resetThisProfileSLayout")));
  deleteProfile.set_label(text(l10nKey("controller.deleteThisProfile")));
  deleteProfile.set_sensitive(model.profileEditing().canDeleteProfile());

  newSection.setHeader(text(l10nKey("controller.newProfile")));
  newSection.setFooter(text(l10nKey("controller.copiesTheCurrentLayoutAndKeysChooseASiteMatchSeparately")));
  newName.set_placeholder_text(text(l10nKey("controller.newProfileName")));
  create.set_label(text(l10nKey("controller.createFromCurrentConfiguration")));
  // Both must hold: the model allows another profile, and the typed name passes the same check as
  // a rename.
  create.set_sensitive(model.profileEditing().canCreateProfile() &&
                       controllersettings::isAcceptableProfileName(newName.get_text().raw()));
}
