/*
 * Builds a modal sheet for one shared item, held as a single string: a file URI, an address or
 * plain text. present shows a summary, adds the actions that suit the item, and closes the sheet
 * after whichever one is chosen. Copying uses the sheet's own clipboard, while opening and saving
 * bring up further dialogs over the parent window. Windows made with new go to
 * runtime::deleteWhenIdle once they are done with, because their own signal handlers are still
 * running at that point.
 */
#include "export/ShareSheet.h"

#include "app/style/EscapeInside.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace {

constexpr int sheetWidth = 380;
constexpr int sheetMargin = 18;
constexpr int itemIconSize = 40;
constexpr int actionIconSize = 16;
constexpr int nameWidthChars = 34;

// One address with a scheme and nothing else around it.
bool isSingleAddress(const std::string& item) {
  // One blank is enough to make the item plain text, as in "see https:". Any scheme counts, so a
  // file URI is a single address as well.
  if (item.find_first_of(" \t\r\n") != std::string::npos) return false;
  return !Glib::uri_parse_scheme(item).empty();
}

void openWith(Gtk::Window& parent, const std::string& item) {
  Gtk::AppChooserDialog* chooser = nullptr;
  // A file is matched to applications by its content type, an address by its scheme: an "https:"
  // item looks for "x-scheme-handler/https".
  if (item.starts_with("file:")) {
    chooser = new Gtk::AppChooserDialog(Gio::File::create_for_uri(item), parent);
  } else {
    const std::string scheme = Glib::uri_parse_scheme(item);
    chooser = new Gtk::AppChooserDialog("x-scheme-handler/" + (scheme.empty() ? std::string("https") : scheme), parent);
  }
  chooser->set_modal(true);
  chooser->signal_response().connect([chooser, item](int response) {
    if (response == Gtk::ResponseType::OK) {
      if (auto app = chooser->get_app_info()) {
        // launch_uri throws when the launch fails, and the exception must not leave the signal
        // handler.
        try {
          app->launch_uri(item);
        } catch (const Glib::Error&) {}
      }
    }
    // Reached for every response, cancelling included, so the chooser is cleaned up whichever way
    // it ends. Deleting it here directly would destroy the object that is still emitting the
    // signal.
    chooser->hide();
    runtime::deleteWhenIdle(chooser);
  });
  chooser->show();
}

void showSaveFailure(Gtk::Window& parent) {
  // The first false turns markup off in the message; the last true makes the dialog modal.
  auto* alert = new Gtk::MessageDialog(parent, AppLanguage::localized("share.saveFailed"), false,
                                       Gtk::MessageType::ERROR, Gtk::ButtonsType::OK, true);
  alert->set_name("share.saveFailed");
  alert->signal_response().connect([alert](int) {
    alert->hide();
    runtime::deleteWhenIdle(alert);
  });
  alert->show();
}

void saveAs(Gtk::Window& parent, const std::string& item) {
  auto source = Gio::File::create_for_uri(item);
  auto chooser =
      Gtk::FileChooserNative::create(AppLanguage::localized("share.saveAs"), parent, Gtk::FileChooser::Action::SAVE);
  chooser->set_current_name(source->get_basename());
  chooser->set_current_folder(Gio::File::create_for_path(ShareSheet::saveAsFolder()));
  Gtk::Window* owner = &parent;
  // GTK does not own a native chooser while it is shown. The reference held by this handler keeps
  // it alive after saveAs returns.
  chooser->signal_response().connect([chooser, source, owner](int response) {
    // Anything but ACCEPT, or no chosen file, ends here without a copy.
    if (response != static_cast<int>(Gtk::ResponseType::ACCEPT) || !chooser->get_file()) return;
    ShareSheet::saveCopy(source, chooser->get_file(),
                         sigc::track_obj(
                             [owner](bool saved) {
                               if (!saved) showSaveFailure(*owner);
                             },
                             *owner));
  });
  chooser->show();
}

// The file as files go on the clipboard (a file manager pastes the file),
// with its path for anything that takes text.
void copyFile(Gtk::Widget& widget, const Glib::RefPtr<Gio::File>& file) {
  GSList* files = g_slist_append(nullptr, file->gobj());
  GdkFileList* list = gdk_file_list_new_from_list(files);
  g_slist_free(files); // the file stays the caller's
  GValue value = G_VALUE_INIT;
  g_value_init(&value, GDK_TYPE_FILE_LIST);
  // The value takes over the list, so the list is not freed separately.
  g_value_take_boxed(&value, list);
  GdkContentProvider* asFile = gdk_content_provider_new_for_value(&value);
  // The provider holds its own copy of the value, so unsetting this one releases only the local
  // list.
  g_value_unset(&value);
  const std::string path = file->get_path();
  const auto text = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(path.data(), path.size()));
  GdkContentProvider* asText = gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", text.get());
  GdkContentProvider* both[] = {asFile, asText}; // the union takes both
  const auto union_ = runtime::GObjectRef<GdkContentProvider>::adopt(gdk_content_provider_new_union(both, 2));
  // The clipboard takes its own reference to the union, and the local one is dropped on return.
  gdk_clipboard_set_content(gtk_widget_get_clipboard(widget.gobj()), union_.get());
}

// What is shared: a file's type icon, name and size; an address or text.
Gtk::Box* itemSummary(const std::string& item, bool isFile) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->set_name("share.item");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_pixel_size(itemIconSize);
  // For an address or text the name stays the item itself and detail stays empty, which leaves out
  // the second line.
  std::string name = item, detail;
  if (isFile) {
    auto file = Gio::File::create_for_uri(item);
    name = file->get_basename();
    // Set before the query, so it remains when the query throws or the type is empty.
    icon->set_from_icon_name("text-x-generic");
    try {
      // Runs synchronously on the calling thread. The fast content type is guessed without reading
      // the file's contents.
      const auto info =
          file->query_info(G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE);
      if (const auto type = info->get_attribute_string(G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE); !type.empty())
        icon->set(Gio::content_type_get_icon(type));
      detail = byteCountText(static_cast<std::uint64_t>(info->get_size()), AppLanguage::currentTag());
    } catch (const Glib::Error&) {}
  } else {
    icon->set_from_icon_name(isSingleAddress(item) ? "web-browser-symbolic" : "text-x-generic-symbolic");
  }
  row->append(*icon);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  lines->set_valign(Gtk::Align::CENTER);
  auto* nameLabel = Gtk::make_managed<Gtk::Label>(name);
  nameLabel->set_name("share.itemName");
  nameLabel->set_xalign(0);
  // Cutting in the middle keeps both the start of a long file name and its extension in view.
  nameLabel->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  nameLabel->set_max_width_chars(nameWidthChars);
  nameLabel->set_lines(isFile ? 1 : 3);
  nameLabel->add_css_class("heading");
  lines->append(*nameLabel);
  if (!detail.empty()) {
    auto* detailLabel = Gtk::make_managed<Gtk::Label>(detail);
    detailLabel->set_name("share.itemDetail");
    detailLabel->set_xalign(0);
    detailLabel->add_css_class("dim-label");
    lines->append(*detailLabel);
  }
  row->append(*lines);
  return row;
}

} // namespace

std::string ShareSheet::saveAsFolder() {
  for (const auto folder : {Glib::UserDirectory::DOCUMENTS, Glib::UserDirectory::DOWNLOAD}) {
    // The path is empty when the user has no such folder configured, and a configured one may no
    // longer exist, hence both tests. Documents is tried before Downloads, and the home folder is
    // the last resort.
    const auto path = Glib::get_user_special_dir(folder);
    if (!path.empty() && Glib::file_test(path, Glib::FileTest::IS_DIR)) return path;
  }
  return Glib::get_home_dir();
}

void ShareSheet::saveCopy(const Glib::RefPtr<Gio::File>& source, const Glib::RefPtr<Gio::File>& target,
                          std::function<void(bool)> done) {
  // An existing target is overwritten without a question here; for Save As the file chooser has
  // already asked. The callback holds source because copy_finish must be called on it, and a
  // thrown error is reported to done as false.
  source->copy_async(
      target,
      [source, done = std::move(done)](Glib::RefPtr<Gio::AsyncResult>& result) {
        bool saved = false;
        try {
          saved = source->copy_finish(result);
        } catch (const Glib::Error&) {}
        if (done) done(saved);
      },
      Gio::File::CopyFlags::OVERWRITE);
}

void ShareSheet::present(Gtk::Window& parent, const std::string& item, std::function<void()> closed) {
  const bool isFile = item.starts_with("file:");
  auto* dialog = new Gtk::Window();
  dialog->set_name("share.sheet");
  dialog->set_transient_for(parent);
  dialog->set_modal(true);
  dialog->set_resizable(false);
  // A height of -1 leaves the height to the content.
  dialog->set_default_size(sheetWidth, -1);
  dialog->set_title(AppLanguage::localized("share.title"));
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(sheetMargin);
  box->append(*itemSummary(item, isFile));
  auto* separator = Gtk::make_managed<Gtk::Separator>();
  separator->set_margin_top(4);
  separator->set_margin_bottom(4);
  box->append(*separator);

  // The captures by reference serve only while present runs. The click handler outlives it, and
  // therefore copies the dialog pointer and the action.
  auto addButton = [&](const char* name, const char* iconName, const std::string& key, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->add_css_class("flat");
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName);
    icon->set_pixel_size(actionIconSize);
    content->append(*icon);
    auto* label = Gtk::make_managed<Gtk::Label>(AppLanguage::localized(key));
    label->set_xalign(0);
    content->append(*label);
    button->set_child(*content);
    button->signal_clicked().connect([dialog, action] {
      // The action comes first because copying needs the dialog's clipboard, and close leads to
      // the dialog's deletion.
      action();
      dialog->close();
    });
    box->append(*button);
    return button;
  };
  auto* copy = addButton("share.copy", "edit-copy-symbolic", "share.copy", [dialog, item, isFile] {
    if (isFile) {
      copyFile(*dialog, Gio::File::create_for_uri(item));
    } else {
      dialog->get_clipboard()->set_text(item);
    }
  });
  // Follow-up dialogs hang on the parent, since the sheet closes right after the action starts.
  Gtk::Window* owner = &parent;
  // Gio escapes blanks in a file URI, so "a b.png" becomes "a%20b.png" and still passes as one
  // address. A file thus gets all three actions, an address copy and open, and plain text only
  // copy.
  if (isSingleAddress(item))
    addButton("share.openWith", "document-open-symbolic", "share.openWith", [owner, item] { openWith(*owner, item); });
  if (isFile)
    addButton("share.saveAs", "document-save-as-symbolic", "share.saveAs", [owner, item] { saveAs(*owner, item); });

  auto* cancel = Gtk::make_managed<Gtk::Button>(AppLanguage::localized("common.cancel"));
  cancel->set_name("share.cancel");
  cancel->set_halign(Gtk::Align::END);
  cancel->set_margin_top(8);
  cancel->signal_clicked().connect([dialog] { dialog->close(); });
  box->append(*cancel);

  // Escape closes, as the window manager's close does.
  closeOnEscapeInside(*dialog, [dialog] { dialog->close(); });

  dialog->set_child(*box);
  // The actions, Cancel, Escape and the window manager all close through this signal, so closed
  // and the deletion need only one place. Returning false lets the close go ahead.
  dialog->signal_close_request().connect(
      [dialog, closed = std::move(closed)] {
        if (closed) closed();
        runtime::deleteWhenIdle(dialog);
        return false;
      },
      false);
  dialog->present();
  // Focus starts on Copy, so Enter copies at once.
  copy->grab_focus();
}
