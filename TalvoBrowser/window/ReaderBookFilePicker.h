#pragma once
// The desktop's file chooser for one book file. It reads, copies and checks
// nothing: the answer is the chosen file, or 3072 when the user cancelled.
#include <gtk/gtk.h>
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <vector>

struct ReaderBookPick {
  // The code of a cancelled pick: nothing is shown for it.
  static constexpr int userCancelledCode = 3072;
  std::vector<std::filesystem::path> files;
  int errorCode = 0; // 0: files holds the pick (one, or none)
};

class ReaderBookFilePicker {
public:
  enum class Kind {
    book, // text, EPUB, ZIP and RAR
    epub,
  };
  using Completion = std::function<void(ReaderBookPick)>;

  ReaderBookFilePicker() = default;
  ~ReaderBookFilePicker();
  ReaderBookFilePicker(const ReaderBookFilePicker&) = delete;
  ReaderBookFilePicker& operator=(const ReaderBookFilePicker&) = delete;

  // A chooser already up is answered as cancelled and replaced.
  void present(Gtk::Window* parent, Kind kind, Completion completion);
  void close();
  // The chooser shown now (tests answer it through its "response" signal).
  GtkFileChooserNative* shown() const { return chooser; }
  static ReaderBookPick pickFor(int response, GtkFileChooser* chooser);

private:
  static void responded(GtkNativeDialog* dialog, int response, gpointer self);

  GtkFileChooserNative* chooser = nullptr;
  Completion completion;
};
