#pragma once
// The widget of one configured action, made once for the action and
// redrawn in place from its slot description on every update.
#include <gtkmm.h>

#include <memory>

#include "app/icons/TalvoIcon.h"
#include "chrome/addresstoolbar/AddressCapsule.h"
#include "chrome/addresstoolbar/TalvoToolbarDualActionButton.h"
#include "chrome/addresstoolbar/TalvoToolbarIcons.h"
#include "chrome/addresstoolbar/ToolbarPressTracker.h"
#include "chrome/addresstoolbar/ToolbarSlotContent.h"

class ToolbarActionSlot : public Gtk::Box {
public:
  static constexpr int plainIconSize = 24;
  static constexpr int badgeSize = 8;
  static constexpr int badgeOffset = 11;
  static constexpr auto pageInfoPressDuration = std::chrono::milliseconds(500);

  ToolbarActionSlot(TalvoToolbarAction action, ToolbarSlotKind kind);

  void update(const ToolbarSlotContent& content, const AddressToolbarValues& values,
              const AddressToolbarPageState& page, const AddressToolbarHost& actions);

  TalvoToolbarAction action() const { return action_; }
  ToolbarSlotKind kind() const { return kind_; }
  bool isEnabled() const { return enabled; }

  // The controls of each kind, null when the slot is of another kind.
  TalvoToolbarDualActionButton* dualButton() { return dual.get(); }
  Gtk::Button* plainButtonForTesting() { return plain.get(); }
  AddressCapsule* capsule() { return address.get(); }
  Gtk::Label* pageInfoLabelForTesting() { return pageInfo.get(); }
  bool showsBadge() const { return badge && badge->get_visible(); }
  TalvoIconAsset plainIcon() const { return plainIconView ? plainIconView->asset() : TalvoIconAsset::menu; }

  // The page information's held press (tests drive these directly).
  void pageInfoPressBegan(std::chrono::milliseconds time, double x, double y);
  void pageInfoPressMoved(double x, double y);
  void pageInfoPressEnded(std::chrono::milliseconds time);

private:
  TalvoToolbarAction action_;
  ToolbarSlotKind kind_;
  bool enabled = false;
  std::function<void()> tapAction;
  std::function<void()> longPressAction;
  ToolbarPressTracker pageInfoPress{ToolbarPressRules{pageInfoPressDuration}};
  double pressX = 0, pressY = 0;

  std::unique_ptr<TalvoToolbarDualActionButton> dual;
  std::unique_ptr<Gtk::Button> plain;
  std::unique_ptr<Gtk::Overlay> plainContent;
  std::unique_ptr<TalvoIcon> plainIconView;
  std::unique_ptr<Gtk::Box> badge;
  std::unique_ptr<AddressCapsule> address;
  std::unique_ptr<Gtk::Label> pageInfo;
  std::unique_ptr<TalvoToolbarCurrentTime> clock;
};

// One slot per action of the list, the actions the desktop toolbar shows
// beside its own controls.
TalvoToolbarActionList desktopToolbarConfiguredActions(const TalvoToolbarActionList& actions);
// The touch row of a desktop window: Back, Forward and Reload always stand
// at its leading end (a mouse has no edge swipe), ahead of the configured
// actions, which keep their order; none of them twice.
TalvoToolbarActionList touchToolbarShownActions(const TalvoToolbarActionList& actions);
