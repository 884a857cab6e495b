#pragma once
// The two chips near the bottom of the page. The start chip reads aloud
// anew from the page shown; the automatic-paging chip opens its settings and
// takes presses in a 44 px tall area although its capsule is 24 px tall.
// Their layers answer the clicks.
#include <gtkmm.h>

#include "app/icons/TalvoIcon.h"
#include "reader/chrome/chips/ReaderChipLook.h"
#include "runtime/ScopedConnection.h"

namespace reader {

// Its text is never cut: the chip grows with it.
class ReaderStartFromPageChip : public Gtk::Button {
public:
  static constexpr int minimumWidth = 116;
  static constexpr int iconSize = 11;
  static constexpr int spacing = 4; // between the icon and the text

  ReaderStartFromPageChip();
  ~ReaderStartFromPageChip() override;

  const ReaderChipCapsule& capsule() const { return capsule_; }

private:
  void applyTexts();

  // Children before their parents: a parent lets go of them first.
  TalvoIcon icon{TalvoIconAsset::play, iconSize};
  Gtk::Label label;
  Gtk::Box content{Gtk::Orientation::HORIZONTAL, spacing};
  ReaderChipCapsule capsule_{minimumWidth, std::nullopt};
  runtime::ScopedConnection languageConnection;
};

class ReaderAutoPageChip : public Gtk::Button {
public:
  static constexpr int minimumWidth = 98;
  static constexpr int maximumWidth = 112;
  static constexpr int hitHeight = 44;

  ReaderAutoPageChip();
  ~ReaderAutoPageChip() override;

  const ReaderChipCapsule& capsule() const { return capsule_; }

private:
  void applyTexts();

  Gtk::Label label;
  ReaderChipCapsule capsule_{minimumWidth, maximumWidth};
  Gtk::Box hitArea{Gtk::Orientation::VERTICAL, 0};
  runtime::ScopedConnection languageConnection;
};

} // namespace reader
