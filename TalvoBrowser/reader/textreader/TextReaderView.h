#pragma once
// The text reader screen: the page colour, then the loading view, the error
// message or the pages of the book, with the save alert above. It appears
// when mapped and disappears when unmapped (leaving the window, or the window
// closing); a minimised or hidden window and the application's end save the
// position at once. Page Down, Right and Space turn forward, Page Up, Left and
// Shift+Space back (the arrows mirrored right to left); Escape closes an open
// panel, and Escape or Space stops automatic paging. Clicks on the page's
// zones, the mouse wheel, touch and touchpad swipes turn too; the operation
// guide covers the page until its first dismissal.
#include <gtkmm.h>

#include <memory>

#include "reader/layout/ReaderReservedRegions.h"
#include "reader/layout/ReaderWindowSafeAreaReader.h"
#include "reader/textreader/ReaderCenterMessage.h"
#include "reader/textreader/ReaderNotice.h"
#include "reader/textreader/TextReaderModel.h"
#include "reader/textreader/TextReaderPageArea.h"
#include "reader/textreader/TextReaderSurfaces.h"
#include "reader/textreader/pages/ReaderOperationGuide.h"
#include "reader/textreader/pages/ReaderTouchpadSwipe.h"
#include "reader/textreader/pages/ReaderWheelPaging.h"
#include "reader/transfer/WindowBackgroundWatch.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderView : public Gtk::Overlay {
public:
  explicit TextReaderView(TextReaderInputs inputs, runtime::UserDefaults& defaults = runtime::UserDefaults::standard());
  ~TextReaderView() override;

  TextReaderModel& model() { return *readerModel; }
  void handleDisappear() { readerModel->handleDisappear(); }
  void handleEnterBackground() { readerModel->handleEnterBackground(); }

  // The pieces the screen is made of (tests find them here too).
  ReaderCenterMessage& centerMessage() { return message; }
  TextReaderPageArea& pageArea() { return *pages; }
  // The page curl and the automatic-scrolling strip.
  TextReaderSurfaces& surfaces() { return *movingSurfaces; }
  // The first-use guide while it is shown.
  ReaderOperationGuide* operationGuide() { return guide.get(); }
  ReaderTouchpadSwipe& touchpadSwipe() { return touchpad; }
  Gtk::MessageDialog* progressSaveAlertForTesting() { return saveAlert.get(); }
  // The shown layer: "loading", "error" or "pages".
  Glib::ustring shownLayer() const { return content.get_visible_child_name(); }

private:
  void resized(int width, int height);
  void layOutSpread();
  void refresh();
  void applyTexts();
  void updateTextScale();
  void updateSaveAlert();
  bool keyPressed(guint keyval, Gdk::ModifierType state);
  bool leavesOnEscape() const;
  void showPages();
  void overlaysUpdated();
  // The reader takes the keyboard focus once the current handler has finished;
  // `whenUnfocused`: only if nothing in the window has it by then.
  void takeKeys(bool whenUnfocused = false);
  void showNotice();
  ReaderPageHighlights highlights(const ReaderPageSlice& page) const;

  std::unique_ptr<TextReaderModel> readerModel;
  std::unique_ptr<Gtk::Widget> background;
  TextReaderSettings backgroundSettings;
  Gtk::Stack content;
  Gtk::Overlay loadingLayer;
  Gtk::Box loadingBox{Gtk::Orientation::VERTICAL, 12};
  Gtk::Spinner spinner;
  Gtk::Label loadingLabel;
  // The spinners are tinted with the page's text colour.
  Glib::RefPtr<Gtk::CssProvider> spinnerInk = Gtk::CssProvider::create();
  std::optional<ReaderColor> spinnerInkColor;
  std::unique_ptr<Gtk::Button> loadingBack;
  Gtk::Overlay errorLayer;
  ReaderCenterMessage message{"", ReaderCenterMessage::warningSymbol};
  std::unique_ptr<Gtk::Button> errorBack;
  std::unique_ptr<TextReaderPageArea> pages;
  // Goes before the page area it plugs into.
  std::unique_ptr<TextReaderSurfaces> movingSurfaces;
  std::unique_ptr<ReaderOperationGuide> guide;
  ReaderTouchpadSwipe touchpad;
  ReaderWheelPaging wheel;
  std::unique_ptr<Gtk::MessageDialog> saveAlert;
  // Tells the screen's size (the overlay's layout does not).
  Gtk::DrawingArea sizeProbe;
  // The window's safe area and the regions behind the pages that must stay clear.
  ReaderWindowSafeAreaReader safeAreaProbe{[this](const ReaderEdgeInsets& insets) {
    if (readerModel->pagination().spreadLayout().recordPhysicalSafeAreaInsets(insets)) layOutSpread();
  }};
  ReaderReservedRegionReader reservedRegionProbe{[this](const ReaderReservedRegionSnapshot& snapshot) {
    if (readerModel->pagination().spreadLayout().receiveReservedRegions(snapshot)) layOutSpread();
  }};
  WindowBackgroundWatch backgroundWatch;
  ReaderSize containerSize;
  bool findWasShown = false;
  ReaderNotice notice{[this] { readerModel->readAloud().dismissSpeechFailure(); }};

  // The model's, the language's, the desktop's and the application's signals.
  runtime::ConnectionSet connections;
  runtime::ScopedConnection focusWatch;
  runtime::SourceHandle pendingRefresh;
};

} // namespace reader
