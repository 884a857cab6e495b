#pragma once
// The toolbar editor, a cover over the whole window: the actions not yet in
// the toolbar (a click adds one in the middle), and a live preview of the
// toolbar row (a click removes an action, dragging one over another moves
// it there). It edits its own copy; Done hands the list to save.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chrome/addresstoolbar/ToolbarEditorList.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class TalvoToolbarConfigurationView : public Gtk::Box {
public:
  static constexpr int wideFormWidth = 700;
  static constexpr int titleBarHeight = 56;
  static constexpr int titleButtonSize = 54;
  static constexpr int titleIconSize = 24;
  static constexpr int narrowColumns = 4;
  static constexpr int wideColumnMinimum = 84;
  static constexpr int tileIconFrame = 48;
  static constexpr int tileIconSize = 36;
  static constexpr int previewHeight = 52;
  static constexpr int previewIconSize = 24;
  static constexpr int previewCellSize = 46;
  static constexpr int sampleTabCount = 7;
  static constexpr auto highlightDuration = std::chrono::seconds(1);
  static constexpr double highlightOpacity = 0.28;

  TalvoToolbarConfigurationView(TalvoToolbarActionList actions, std::function<void(const TalvoToolbarActionList&)> save,
                                std::function<void()> dismiss);
  ~TalvoToolbarConfigurationView() override;

  const TalvoToolbarActionList& actions() const { return list.actions(); }
  std::optional<TalvoToolbarAction> highlightedAction() const { return highlighted; }
  std::optional<TalvoToolbarAction> draggedAction() const { return dragged; }
  bool isWideForm() const { return wide; }

  // The operations behind the controls (tests drive them directly).
  void add(TalvoToolbarAction action);
  void remove(TalvoToolbarAction action);
  void dragBegan(TalvoToolbarAction action);
  void dragEntered(TalvoToolbarAction target);
  bool dropPerformed(TalvoToolbarAction target);
  void done();
  void cancel();
  // The pointer entered or left the grid of actions to add (its motion controller).
  void pointerOverGrid(bool inside);

  Gtk::Button* tile(TalvoToolbarAction action);
  Gtk::Button* previewCell(TalvoToolbarAction action);
  Gtk::Button& doneButton() { return doneControl; }
  Gtk::Button& cancelButton() { return closeControl; }
  Gtk::Button& backButton() { return backControl; }

private:
  // Reports the editor's width (a box lays its children out without its own allocation hook).
  class WidthProbe : public Gtk::Widget {
  public:
    std::function<void(int)> changed;

  protected:
    void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

  private:
    int last = -1;
  };
  void widthChanged(int width);

  void buildTitleBar();
  void rebuildGrid();
  void rebuildPreview();
  void refreshHighlight();
  void applyForm();
  void applyLook();
  Gtk::Widget& previewLabel(TalvoToolbarAction action);
  Gtk::Widget& tileIcon(TalvoToolbarAction action);

  ToolbarEditorList list;
  std::function<void(const TalvoToolbarActionList&)> save;
  std::function<void()> dismiss;
  std::optional<TalvoToolbarAction> highlighted;
  std::optional<TalvoToolbarAction> dragged;
  runtime::SourceHandle highlightTimer;
  bool wide = false;
  int previewWidth = 0;
  int allocatedWidth = 0;

  WidthProbe probe;
  Gtk::Box titleBar{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button backControl, closeControl, doneControl;
  Gtk::Label title;
  Gtk::Box availableHeader, previewHeader;
  Gtk::Label availableTitle, availableHint, previewTitle, previewHint;
  Gtk::ScrolledWindow gridScroller;
  Gtk::FlowBox grid;
  Gtk::Box previewBar{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::ScrolledWindow previewScroller;
  Gtk::Box previewRow{Gtk::Orientation::HORIZONTAL, 0};
  std::vector<std::pair<TalvoToolbarAction, Gtk::Button*>> tiles, cells;
  bool pointerInGrid = false;
  // Actions were added while the pointer was over the grid: it is remade when the pointer leaves.
  bool gridIsStale = false;
  // The language and colour-scheme signals outlive the editor.
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
