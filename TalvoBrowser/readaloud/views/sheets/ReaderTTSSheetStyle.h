#pragma once
// The read-aloud sheets' look: fixed colours of their own (not the palette).
// The speed sheet is dark always; the sleep timer, the playlist and the voice
// sheet are light, and dark in the dark scheme and the reader's night mode (the
// voice guide stays light). With the two pieces every sheet shares, the title
// line and the full-width capsule button.
#include <gtkmm.h>

#include <string>

// Installs the sheets' style on the default display once.
void installReaderTTSSheetStyle();

enum class ReaderTTSCapsuleStyle {
  light, // ink on light grey: the timer's and the playlist's cancel
  dark,  // white on translucent white: the speed sheet's close
  blue,  // action blue on its tint: the voice sheet's close
};

// The button's label: the key's text in heavy 16 on a full-width capsule at least 50 high.
void setUpReaderTTSCapsuleButton(Gtk::Button& button, ReaderTTSCapsuleStyle style);
// Title line: heavy 17, centred over the full width; `cssClass` gives its colour.
void setUpReaderTTSSheetTitle(Gtk::Label& label, const char* cssClass);
// Marks a row or button as the selected one for assistive technologies and the style.
void markReaderTTSSelected(Gtk::Widget& widget, bool selected, const char* cssClass = "selected");
// Escape anywhere in the window runs the action while the widget is shown.
void addReaderTTSEscapeShortcut(Gtk::Widget& widget, std::function<void()> action);
