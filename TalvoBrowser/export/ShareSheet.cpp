#include "export/ShareSheet.h"

#include "language/AppLanguage.h"
#include "runtime/MainLoop.h"

namespace {

void openWith(Gtk::Window& parent, const std::string& item) {
  Gtk::AppChooserDialog* chooser = nullptr;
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
        try {
          app->launch_uri(item);
        } catch (const Glib::Error&) {
        }
      }
    }
    chooser->hide();
    runtime::deleteWhenIdle(chooser);
  });
  chooser->show();
}

void saveAs(Gtk::Window& parent, const std::string& item) {
  auto source = Gio::File::create_for_uri(item);
  auto chooser = Gtk::FileChooserNative::create(AppLanguage::localized("share.saveAs"), parent,
                                                Gtk::FileChooser::Action::SAVE);
  chooser->set_current_name(source->get_basename());
  chooser->set_current_folder(Gio::File::create_for_path(ShareSheet::saveAsFolder()));
  chooser->signal_response().connect([chooser, source](int response) {
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
      try {
        source->copy(chooser->get_file(), Gio::File::CopyFlags::OVERWRITE);
      } catch (const Glib::Error&) {
      }
    }
  });
  chooser->show();
}

} // namespace

std::string ShareSheet::saveAsFolder() {
  for (const auto folder : {Glib::UserDirectory::DOCUMENTS, Glib::UserDirectory::DOWNLOAD}) {
    const auto path = Glib::get_user_special_dir(folder);
    if (!path.empty() && Glib::file_test(path, Glib::FileTest::IS_DIR)) return path;
  }
  return Glib::get_home_dir();
}

namespace {

// One address with a scheme and nothing else around it.
bool isSingleAddress(const std::string& item) {
  if (item.find_first_of(" \t\r\n") != std::string::npos) return false;
  return !Glib::uri_parse_scheme(item).empty();
}

} // namespace

void ShareSheet::present(Gtk::Window& parent, const std::string& item, std::function<void()> closed) {
  const bool isFile = item.starts_with("file:");
  auto* dialog = new Gtk::Window();
  dialog->set_transient_for(parent);
  dialog->set_modal(true);
  dialog->set_resizable(false);
  dialog->set_title(AppLanguage::localized("share.title"));
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(16);
  auto* itemLabel = Gtk::make_managed<Gtk::Label>(isFile ? Gio::File::create_for_uri(item)->get_basename() : item);
  itemLabel->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  itemLabel->set_max_width_chars(48);
  box->append(*itemLabel);

  auto addButton = [&](const std::string& key, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>(AppLanguage::localized(key));
    button->signal_clicked().connect([dialog, action] {
      action();
      dialog->close();
    });
    box->append(*button);
  };
  addButton("share.copy", [dialog, item, isFile] {
    const std::string text = isFile ? Gio::File::create_for_uri(item)->get_path() : item;
    dialog->get_clipboard()->set_text(text);
  });
  Gtk::Window* owner = &parent;
  if (isSingleAddress(item)) addButton("share.openWith", [owner, item] { openWith(*owner, item); });
  if (isFile) addButton("share.saveAs", [owner, item] { saveAs(*owner, item); });

  dialog->set_child(*box);
  dialog->signal_close_request().connect(
      [dialog, closed = std::move(closed)] {
        if (closed) closed();
        runtime::deleteWhenIdle(dialog);
        return false;
      },
      false);
  dialog->present();
}
