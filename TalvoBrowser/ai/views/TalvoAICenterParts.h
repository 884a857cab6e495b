#pragma once
// Small pieces the AI centre's tabs and layers share: the message bubble, a
// layer over the centre whose backdrop may close it, and the confirmation card.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "ai/TalvoAIModels.h"
#include "app/panels/PanelLayer.h"

// One message: who wrote it and its text, selectable. Text grows in place.
// However long a message grows, the bubble shows a bounded part of it at a
// time, the rest behind "Show more", so no answer can stall the window.
class TalvoAIMessageBubble : public Gtk::Box {
public:
  // Bytes shown at first and added by each "Show more".
  static constexpr std::size_t shownStep = 4000;

  explicit TalvoAIMessageBubble(const TalvoAIMessage& message);

  const foundation::UUID& messageID() const { return id; }
  void appendText(const std::string& piece);
  // What the bubble shows now.
  std::string text() const;
  const std::string& wholeText() const { return whole; }
  void showMore();
  void applyTexts();

private:
  void showUpTo(std::size_t limit);

  foundation::UUID id;
  TalvoAIMessage::Role role;
  Gtk::Label roleLabel;
  Gtk::TextView content;
  Gtk::Button more;
  std::string whole;
  std::size_t shownLimit = shownStep;
  std::size_t shownBytes = 0;
};

// A centred panel over a dimmed backdrop; a press on the backdrop calls
// `backdropPressed` when one is given (after the event, as it may drop the layer).
class TalvoAILayer : public PanelLayer {
public:
  TalvoAILayer(Gtk::Widget& panel, SizeRule sizeRule, double backdropOpacity,
               std::function<void()> backdropPressed = {});

private:
  std::function<void()> backdropPressed;
};

// A question with a destructive choice and Cancel, as a dialog.
class TalvoAIConfirmCard : public Gtk::Box {
public:
  TalvoAIConfirmCard(std::string name, std::function<void()> confirm, std::function<void()> cancel);

  void setTexts(const std::string& title, const std::string& message, const std::string& confirmText,
                const std::string& cancelText);
  Gtk::Button& cancelButton() { return cancel; }

private:
  Gtk::Label title, message;
  Gtk::Box buttons{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button confirm, cancel;
};

// Width and height of a panel kept `margin` away from the area's edges, at most maximum.
PanelSize talvoAIPanelSize(int areaWidth, int areaHeight, PanelSize maximum, PanelSize margin);
