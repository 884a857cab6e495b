#pragma once
// Small pieces the AI centre's tabs and layers share: the message bubble, a
// layer over the centre whose backdrop may close it, and the confirmation card.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/TalvoAIModels.h"
#include "app/panels/PanelLayer.h"

// One message: who wrote it and its text, selectable. Text grows in place.
// However long a message grows, the bubble shows a bounded part of it at a
// time, the rest behind "Show more", so no answer can stall the window. The
// program's own lines in an agent's answer are rows of their own (an icon, a
// style no text can take) between the blocks of the model's words.
class TalvoAIMessageBubble : public Gtk::Box {
public:
  // Bytes shown at first and added by each "Show more".
  static constexpr std::size_t shownStep = 4000;

  explicit TalvoAIMessageBubble(const TalvoAIMessage& message, const std::vector<TalvoAIProgramLine>& lines = {});

  const foundation::UUID& messageID() const { return id; }
  void appendText(const std::string& piece);
  // A line of the program's: the text that follows starts a new block.
  void appendProgramLine(const std::string& line);
  // The model's words the bubble shows now.
  std::string text() const;
  // The program's lines, in order.
  std::vector<std::string> programLines() const;
  const std::string& wholeText() const { return whole; }
  void showMore();
  void applyTexts();

private:
  // A block of the model's words from `start` in the whole text, or a program line at `start`.
  struct Part {
    std::size_t start = 0;
    Gtk::TextView* text = nullptr;
    Gtk::Label* line = nullptr;
    Gtk::Widget* row = nullptr;
    std::size_t shown = 0;
  };
  void addTextBlock();
  void showUpTo(std::size_t limit);

  foundation::UUID id;
  TalvoAIMessage::Role role;
  Gtk::Label roleLabel;
  Gtk::Button more;
  std::vector<Part> parts;
  std::string whole;
  std::size_t shownLimit = shownStep;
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
