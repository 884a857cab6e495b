#pragma once
// Two panes in one area, side by side or one above the other, with a
// draggable divider between them and a column of two controls over the
// second pane: the orientation button (a held press or its context menu swaps
// the panes) and the close button. It knows nothing of pages or AI: it owns
// only its arrangement and reports closing through its closure. The panes
// belong to the caller and must outlive the view.
#include <gtkmm.h>

#include <deque>
#include <functional>
#include <memory>

#include "ai/split/TalvoAISplitLayout.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

struct TalvoAISplitViewInputs {
  TalvoAISplitAxis initialAxis = TalvoAISplitAxis::sideBySide;
  // Room kept free below the whole split.
  double bottomInset = 0;
  std::function<void()> close;
};

class TalvoAISplitView : public Gtk::Widget {
public:
  // Control column: buttons, their icons and where the column sits in the second slot.
  static constexpr int controlSize = 40;
  static constexpr int controlIconSize = 24;
  static constexpr int controlSpacing = 1;
  static constexpr int controlTrailingInset = 2;
  static constexpr int controlBottomInset = 55;
  // The divider's handle, along and across the split, and the opacities of line and handle.
  static constexpr double handleAlong = 16;
  static constexpr double handleAcross = 44;
  static constexpr double lineOpacity = 0.6;
  static constexpr double handleOpacity = 0.52;
  // A held press on the orientation button swaps the panes.
  static constexpr int swapPressMilliseconds = 550;

  TalvoAISplitView(TalvoAISplitViewInputs inputs, Gtk::Widget& primary, Gtk::Widget& secondary);
  ~TalvoAISplitView() override;
  TalvoAISplitView(const TalvoAISplitView&) = delete;
  TalvoAISplitView& operator=(const TalvoAISplitView&) = delete;

  const TalvoAISplitState& state() const { return state_; }
  // The frames of the last layout.
  const TalvoAISplitFrames& frames() const { return frames_; }

  // What the controls and the divider do; tests call them as the gestures would.
  void toggleAxis();
  void swapPanes();
  void stepDivider(int direction);
  void dragDivider(double translation);
  void endDividerDrag(double translation, double releaseVelocity);

  // The swap item of the orientation button's context menu.
  void popupSwapMenu();

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  class Slot;
  class Divider;
  void stateChanged();
  double lengthAlongSplit() const;
  void applyTexts();
  void setupOrientationGestures();

  TalvoAISplitViewInputs inputs;
  TalvoAISplitState state_;
  TalvoAISplitFrames frames_;
  Gtk::Box controls{Gtk::Orientation::VERTICAL, controlSpacing};
  Gtk::Button orientation, close;
  TalvoIcon* orientationIcon = nullptr;
  std::unique_ptr<Slot> primarySlot, secondarySlot;
  std::unique_ptr<Divider> divider_;
  std::unique_ptr<Gtk::PopoverMenu> menu;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  runtime::ScopedConnection languageConnection;
};
