/*
 * Builds the widgets for one toolbar action and refreshes them from a slot description. The
 * constructor creates only the controls of its kind, and update later switches on that same kind
 * to fill them. Update also stores the enabled flag and the two actions, which the click handler
 * of plain buttons and the held press of the page information read when they fire. The dual button
 * gets its actions handed over instead. Two free functions at the end choose which configured
 * actions the desktop and touch toolbars show.
 */
#include "chrome/addresstoolbar/ToolbarActionSlot.h"

#include <algorithm>
#include <array>

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/CountMessage.h"
#include "palvik/Tooltip.h"

namespace {

using A = TalvoToolbarAction;
using K = ToolbarSlotKind;

std::string widgetName(TalvoToolbarAction action) { return "toolbar.action." + std::string(toRaw(action)); }

std::string localizedOr(const std::optional<std::string>& key) {
  return key ? AppLanguage::localized(*key) : std::string();
}

// The tab count in the app language's digits.
ToolbarTabCountText shownTabCount(std::int64_t count) {
  // Only the digits change here; the choice of small or large type made with the text is kept.
  auto shown = toolbarTabCountText(count);
  shown.text = languageDigits(shown.text, AppLanguage::currentTag());
  return shown;
}

} // namespace

// The pointers of all other kinds stay null, and update dereferences its own without a check. The
// kind is therefore fixed for the life of the slot.
ToolbarActionSlot::ToolbarActionSlot(TalvoToolbarAction action, ToolbarSlotKind kind) : action_(action), kind_(kind) {
  set_name(widgetName(action) + ".slot");
  set_valign(Gtk::Align::CENTER);
  switch (kind) {
  case K::dualAction:
  case K::tabs:
    dual = std::make_unique<TalvoToolbarDualActionButton>();
    dual->set_name(widgetName(action));
    append(*dual);
    break;
  case K::plain:
    plain = std::make_unique<Gtk::Button>();
    plain->set_name(widgetName(action));
    plain->set_has_frame(false);
    plain->add_css_class("talvo-toolbar-button");
    plainContent = std::make_unique<Gtk::Overlay>();
    // An action without an icon starts with the menu icon as a filler; update replaces it once a
    // description brings an icon.
    plainIconView =
        std::make_unique<TalvoIcon>(toolbarActionIcon(action).value_or(TalvoIconAsset::menu), plainIconSize);
    plainIconView->set_halign(Gtk::Align::CENTER);
    plainIconView->set_valign(Gtk::Align::CENTER);
    plainContent->set_child(*plainIconView);
    badge = std::make_unique<Gtk::Box>();
    badge->add_css_class("talvo-toolbar-badge");
    badge->set_size_request(badgeSize, badgeSize);
    badge->set_halign(Gtk::Align::CENTER);
    badge->set_valign(Gtk::Align::CENTER);
    // The badge is centred together with its margins, so a margin moves it by only half its size.
    // Twice 11 gives 22, which shifts it 11 to the end side and, with the bottom margin, 11 up.
    badge->set_margin_start(2 * badgeOffset);
    badge->set_margin_bottom(2 * badgeOffset);
    // Presses on the badge go through to the button below.
    badge->set_can_target(false);
    badge->set_visible(false);
    plainContent->add_overlay(*badge);
    plain->set_child(*plainContent);
    plain->set_size_request(action == A::more ? 46 : 48, 44);
    plain->signal_clicked().connect([this] {
      // The flag is false until the first update, so a click before that does nothing.
      if (!enabled) return;
      // The action is copied before it runs, because it may lead to an update that replaces
      // tapAction during the call.
      auto tap = tapAction;
      if (tap) tap();
    });
    append(*plain);
    break;
  case K::address:
    address = std::make_unique<AddressCapsule>();
    append(*address);
    break;
  case K::pageInfo: {
    pageInfo = std::make_unique<Gtk::Label>();
    pageInfo->set_name("toolbar.pageInfo");
    pageInfo->add_css_class("talvo-toolbar-page-info");
    pageInfo->add_css_class("numeric");
    pageInfo->set_single_line_mode(true);
    pageInfo->set_size_request(46, 44);
    auto drag = Gtk::GestureDrag::create();
    // The gesture is captured as a raw pointer: a RefPtr held by its own signal handler would form
    // a cycle and never be freed.
    drag->signal_drag_begin().connect([this, gesture = drag.get()](double x, double y) {
      pressX = x;
      pressY = y;
      pageInfoPressBegan(std::chrono::milliseconds(gesture->get_current_event_time()), x, y);
    });
    // The gesture reports offsets from its start, while the tracker expects positions, so the
    // start is added back.
    drag->signal_drag_update().connect([this](double dx, double dy) { pageInfoPressMoved(pressX + dx, pressY + dy); });
    drag->signal_drag_end().connect([this, gesture = drag.get()](double, double) {
      pageInfoPressEnded(std::chrono::milliseconds(gesture->get_current_event_time()));
    });
    pageInfo->add_controller(drag);
    append(*pageInfo);
    break;
  }
  case K::clock:
    clock = std::make_unique<TalvoToolbarCurrentTime>();
    clock->set_size_request(55, 44);
    append(*clock);
    break;
  case K::spacer:
    property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
    set_can_target(false);
    break;
  case K::empty: set_visible(false); break;
  }
}

// Needs a description for the same kind the slot was built with: content.kind is not consulted,
// and a change of kind takes a new slot.
void ToolbarActionSlot::update(const ToolbarSlotContent& content, const AddressToolbarValues& values,
                               const AddressToolbarPageState& page, const AddressToolbarHost& actions) {
  enabled = content.enabled;
  tapAction = content.tap;
  longPressAction = content.longPress;
  const auto label = AppLanguage::localized(content.labelKey);
  std::optional<std::string> value;
  if (content.valueKey) value = AppLanguage::localized(*content.valueKey);
  switch (kind_) {
  case K::dualAction:
  case K::tabs: {
    // The tabs button announces its count as the accessibility value, in place of any value key in
    // the description.
    TalvoToolbarDualActionButtonValues button{
        .icon = content.icon,
        .tabCount = kind_ == K::tabs ? std::optional(shownTabCount(values.tabCount)) : std::nullopt,
        .label = label,
        .accessibilityValue =
            kind_ == K::tabs ? std::optional(localizedCount("toolbar.tabCount", values.tabCount)) : value,
        .accessibilityHint = content.hintKey ? std::optional(localizedOr(content.hintKey)) : std::nullopt,
        .enabled = content.enabled,
    };
    dual->configure(button, content.tap, content.longPress);
    break;
  }
  case K::plain:
    // Without an icon in the description the previous one stays.
    if (content.icon && plainIconView->asset() != *content.icon) plainIconView->setAsset(*content.icon);
    plain->set_sensitive(content.enabled);
    plainIconView->set_opacity(content.enabled ? 1.0 : TalvoToolbarDualActionButton::disabledOpacity);
    badge->set_visible(content.showsBadge);
    palvik::setTooltip(*plain, label);
    setAccessibleLabel(*plain, label);
    setAccessibleDescription(*plain, value.value_or(""));
    break;
  case K::address: address->update(values, actions); break;
  case K::pageInfo: {
    if (pageInfo->get_text().raw() != page.pageInfo) pageInfo->set_text(page.pageInfo);
    // On the home page an empty slot keeps the row's place.
    pageInfo->set_opacity(content.enabled ? 1.0 : 0.0);
    // A label with zero opacity would still take presses, so it is also taken out of pointer
    // targeting.
    pageInfo->set_can_target(content.enabled);
    setAccessibleLabel(*pageInfo, label);
    setAccessibleDescription(*pageInfo, page.pageInfo);
    break;
  }
  case K::clock:
  case K::spacer:
  case K::empty: break;
  }
}

// When the slot is disabled no press starts, so an idle tracker ignores the moves and the release
// that follow.
void ToolbarActionSlot::pageInfoPressBegan(std::chrono::milliseconds time, double x, double y) {
  if (enabled) pageInfoPress.press(time, x, y);
}

void ToolbarActionSlot::pageInfoPressMoved(double x, double y) { pageInfoPress.move(x, y); }

// The release comes first in the test so that the tracker returns to idle even when the slot was
// disabled during the press. With the limit of 500 ms, a press from 1000 to 1499 does nothing and
// one to 1500 runs the action.
void ToolbarActionSlot::pageInfoPressEnded(std::chrono::milliseconds time) {
  // Only a held press counts: the page information has no tap.
  if (pageInfoPress.release(time) != ToolbarPressOutcome::longPress || !enabled) return;
  auto action = longPressAction;
  if (action) action();
}

// Keeps the configured order: back, share, spacer1, time becomes share, time. Repeated entries are
// not removed here.
TalvoToolbarActionList desktopToolbarConfiguredActions(const TalvoToolbarActionList& actions) {
  // The desktop toolbar's own controls stand for these.
  static constexpr std::array ownControls{A::address, A::back,      A::forward,   A::refresh,      A::tabs,
                                          A::newTab,  A::bookshelf, A::downloads, A::siteControls, A::more};
  TalvoToolbarActionList shown;
  for (const auto action : actions)
    if (!isToolbarSpacer(action) && std::ranges::find(ownControls, action) == ownControls.end())
      shown.push_back(action);
  return shown;
}

// Starting from the three fixed actions lets one search handle both them and repeats: share, back,
// time, share becomes back, forward, refresh, share, time.
TalvoToolbarActionList touchToolbarShownActions(const TalvoToolbarActionList& actions) {
  TalvoToolbarActionList shown{A::back, A::forward, A::refresh};
  for (const auto action : actions)
    if (std::ranges::find(shown, action) == shown.end()) shown.push_back(action);
  return shown;
}
