#pragma once
// A warning symbol over a message, in the middle of the space it is given:
// how the reader shows why a book did not open.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>


namespace reader {

class ReaderCenterMessage : public Gtk::Box {
public:
  static constexpr int symbolSize = 36;
  static constexpr int spacing = 14;
  static constexpr int padding = 36;
  static constexpr int messageTextSize = 18;

  // symbol: an icon of the desktop's theme.
  static constexpr const char* warningSymbol = "dialog-warning-symbolic";
  ReaderCenterMessage(const std::string& message, const std::string& symbol);
  ~ReaderCenterMessage() override;

  void setMessage(const std::string& message);

private:
  Gtk::Image icon;
  Gtk::Label label;
};

void setAccessibleLabel(Gtk::Widget& widget, const std::string& label);

// The button over the loading and error views that closes the reader.
struct ReaderBackButton {
  static constexpr int iconSize = 24;
  static constexpr int tapSize = 52;
  static constexpr int edgePadding = 8;

  // Named "reader.back", at the top-leading corner of what it lies over.
  static std::unique_ptr<Gtk::Button> make(std::function<void()> dismiss);
};

} // namespace reader
