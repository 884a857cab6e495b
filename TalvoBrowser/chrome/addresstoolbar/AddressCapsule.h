#pragma once
// The touch toolbar's address area: the capsule with the page's address and
// the site-controls button, and the neighbouring tabs' cards beside it. A
// click on the address asks for address input; a horizontal drag (a finger on
// a touch screen, the mouse, or two fingers on a touchpad) slides the capsule
// and, released far enough, switches to the neighbouring tab.
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/icons/TalvoIcon.h"
#include "chrome/addresstoolbar/AddressSwipeTracker.h"
#include "chrome/addresstoolbar/AddressToolbarInputs.h"
#include "runtime/MainLoop.h"

class AddressCapsule : public Gtk::Widget {
public:
  static constexpr int height = 44;
  static constexpr int secureIconSize = 18;
  static constexpr int secureIconFrameWidth = 36;
  static constexpr int siteControlsIconSize = 24;
  static constexpr int siteControlsFrame = 42;
  static constexpr int cardDataIconSize = 22;
  // A wheel-unit step of a touchpad is this many points of finger travel.
  static constexpr double touchpadPointsPerWheelUnit = 20;
  // Without an end from the system (X11 sends none), fingers at rest this long have lifted.
  static constexpr auto touchpadPause = std::chrono::milliseconds(150);

  AddressCapsule();
  ~AddressCapsule() override;

  void update(const AddressToolbarValues& values, const AddressToolbarHost& actions);

  // The drag as the gesture reports it (tests drive these directly).
  void dragBegan();
  void dragChanged(double dx, double dy);
  void dragEnded();
  // Two-finger touchpad movement, as its controller reports it: a drag of the capsule.
  bool touchpadScrolled(double dx, double dy);
  void touchpadEnded();

  // The controllers themselves: tests emit their signals as GTK would.
  Gtk::GestureDrag& dragGestureForTesting() { return *drag; }
  Gtk::EventControllerScroll& touchpadScrollForTesting() { return *touchpad; }

  const AddressSwipeTracker& swipe() const { return tracker; }
  Gtk::Button& addressButtonForTesting() { return address; }
  Gtk::Label& addressLabelForTesting() { return addressText; }
  bool showsSecureIcon() const { return secureIcon.get_child_visible() && secureIcon.get_opacity() > 0; }
  double capsuleOffset() const { return shownOffset; }

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;

private:
  struct Card {
    Gtk::Box box{Gtk::Orientation::HORIZONTAL, 0};
    TalvoIcon secure{TalvoIconAsset::httpsPage, secureIconSize};
    Gtk::Label text;
    TalvoIcon data{TalvoIconAsset::data, cardDataIconSize};
  };
  void buildCard(Card& card, const char* name);
  void showCard(Card& card, const std::optional<AddressToolbarTabPreview>& preview);
  void setShownOffset(double offset);
  void animateTo(double target, std::chrono::milliseconds duration);
  void reportOffset(double offset);
  void finishSwipe(AddressSwipeSettling settling);

  AddressToolbarValues values;
  AddressToolbarHost actions;
  AddressSwipeTracker tracker;
  double shownOffset = 0;
  int areaWidth = 0;

  Card previousCard, nextCard;
  Gtk::Box capsule{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button address, siteControls;
  Gtk::Box addressContent{Gtk::Orientation::HORIZONTAL, 0};
  TalvoIcon secureIcon{TalvoIconAsset::httpsPage, secureIconSize};
  Gtk::Label addressText;
  TalvoIcon siteControlsIcon{TalvoIconAsset::data, siteControlsIconSize};

  Glib::RefPtr<Gtk::GestureDrag> drag = Gtk::GestureDrag::create();
  Glib::RefPtr<Gtk::EventControllerScroll> touchpad = Gtk::EventControllerScroll::create();
  bool touchpadActive = false;
  double touchpadX = 0, touchpadY = 0;
  runtime::SourceHandle touchpadQuiet;

  guint tickID = 0;
  runtime::SourceHandle settleTimer;
  runtime::SourceHandle tapReleaseTimer;
};
