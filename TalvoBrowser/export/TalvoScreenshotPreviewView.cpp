/*
 * Shows one captured image under a header with its pixel size and buttons, and carries out Share
 * and Save As. Save As runs in steps: saveAs() reads the PNG in the background, its callback opens
 * the save dialog, finishExport() writes the file and showNotice() reports the outcome. isBusy()
 * is derived from three pieces of state, the running read, the open dialog and the pending share,
 * so these actions exclude one another. Code that changes this state or the notice calls refresh()
 * afterwards, which brings the widgets in line. ScreenshotImageArea does the scaling by reporting
 * a height that fits the width it is given.
 */
#include "export/TalvoScreenshotPreviewView.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "runtime/BackgroundWork.h"

namespace {

constexpr int headerSpacing = 12;
constexpr int minimumFlexibleSpace = 8;

} // namespace

ScreenshotImageArea::ScreenshotImageArea(Glib::RefPtr<Gdk::Texture> image_)
    : Glib::ObjectBase("TalvoScreenshotImageArea"), image(std::move(image_)) {}

Gtk::SizeRequestMode ScreenshotImageArea::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ScreenshotImageArea::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                        int& minimumBaseline, int& naturalBaseline) const {
  // -1 tells GTK that the widget has no baseline.
  minimumBaseline = naturalBaseline = -1;
  const int width = image ? image->get_width() : 0;
  const int height = image ? image->get_height() : 0;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // A minimum of 0 lets the area get narrower than the image; the natural width stops at the
    // image's own pixels.
    minimum = 0;
    natural = width;
    return;
  }
  // forSize is -1 when GTK asks without a width, and the image's own width is then used. For an
  // image of 1000 × 3000, a width of 500 gives a height of 1500, while a width of 2000 is capped
  // at 1000 and gives 3000. Multiplying in double keeps height times width from overflowing an int
  // with very long pages.
  const int shown = forSize < 0 ? width : std::min(forSize, width);
  minimum = natural = width > 0 ? static_cast<int>(static_cast<double>(height) * shown / width) : 0;
}

void ScreenshotImageArea::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (!image || image->get_width() <= 0) return;
  // The same cap as in measure_vfunc, so the drawing fills the height that was asked for. Spare
  // width is split on both sides: an image 1000 wide in an area of 1200 starts at x = 100.
  const double shown = std::min(get_width(), image->get_width());
  const double height = image->get_height() * shown / image->get_width();
  graphene_rect_t area = GRAPHENE_RECT_INIT(static_cast<float>((get_width() - shown) / 2), 0,
                                            static_cast<float>(shown), static_cast<float>(height));
  gtk_snapshot_append_texture(snapshot->gobj(), image->gobj(), &area);
}

std::string TalvoScreenshotPreviewView::pixelSizeText(int width, int height) {
  return AppLanguage::localized("%lld × %lld", width, height);
}

int TalvoScreenshotPreviewView::shownImageWidth(int imageWidth, int areaWidth) {
  // Takes the margin off both sides. With an inset of 16, an area of 520 leaves 488: an image 1000
  // wide is shown at 488, one 300 wide stays at 300. An area narrower than 32 gives 0, not a
  // negative width.
  return std::max(0, std::min(imageWidth, areaWidth - 2 * imageInset));
}

// picture is built from the member artifact_, because the parameter has been moved from by then.
// This relies on artifact_ being declared before picture in the class.
TalvoScreenshotPreviewView::TalvoScreenshotPreviewView(ScreenshotArtifact artifact, TalvoScreenshotPreviewActions actions_)
    : Gtk::Box(Gtk::Orientation::VERTICAL), artifact_(std::move(artifact)), actions(std::move(actions_)),
      picture(artifact_.image) {
  set_name("screenshot.preview");
  set_hexpand(true);
  set_vexpand(true);
  set_size_request(minimumWidth, minimumHeight);
  append(layer);
  layer.set_hexpand(true);
  layer.set_vexpand(true);
  layer.set_child(column);
  // Lies over the whole column, so an open notice covers the header buttons as well as the image.
  layer.add_overlay(noticeLayer);

  header.add_css_class("talvo-preview-header");
  sizeLabel.add_css_class("caption");
  sizeLabel.add_css_class("dim-label");
  sizeLabel.set_name("screenshot.preview.size");
  // An empty box that takes up the spare width and so pushes the spinner and the buttons to the
  // far end, with at least 8 pixels left after the size label.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  space->set_size_request(minimumFlexibleSpace, -1);
  shareButton.set_name("screenshot.preview.share");
  saveAsButton.set_name("screenshot.preview.saveAs");
  closeButton.set_name("screenshot.preview.close");
  shareButton.signal_clicked().connect([this] { shareArtifact(); });
  saveAsButton.signal_clicked().connect([this] { saveAs(); });
  closeButton.signal_clicked().connect([this] {
    if (!isBusy() && actions.dismiss) actions.dismiss();
  });
  header.append(sizeLabel);
  header.append(*space);
  header.append(spinner);
  header.append(shareButton);
  header.append(saveAsButton);
  header.append(closeButton);
  column.append(header);
  column.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  // The image at its own width, or narrower to fit, on black, top first.
  picture.set_hexpand(true);
  picture.set_valign(Gtk::Align::START);
  picture.set_margin(imageInset);
  picture.set_name("screenshot.preview.image");
  if (artifact_.image) {
    setAccessibleDescription(picture, AppLanguage::localized("%lldx%lld", artifact_.image->get_width(),
                                                             artifact_.image->get_height()));
    sizeLabel.set_text(pixelSizeText(artifact_.image->get_width(), artifact_.image->get_height()));
  }
  // Without horizontal scrolling the picture has to take the width of the scroller, which is what
  // makes it scale down; only its height can exceed the view.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_vexpand(true);
  scroller.set_child(picture);
  scroller.add_css_class("talvo-preview-area");
  column.append(scroller);

  noticeLayer.add_css_class("talvo-preview-backdrop");
  noticeLayer.append(noticeCard);
  noticeCard.set_halign(Gtk::Align::CENTER);
  noticeCard.set_valign(Gtk::Align::CENTER);
  noticeCard.set_vexpand(true);
  noticeCard.set_size_request(300, -1);
  noticeCard.add_css_class("talvo-preview-card");
  noticeCard.set_name("screenshot.notice");
  setAccessibleModal(noticeCard, true);
  noticeTitle.add_css_class("title-4");
  noticeTitle.set_wrap(true);
  noticeMessage.set_wrap(true);
  noticeMessage.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  noticeDone.set_name("screenshot.notice.done");
  noticeDone.add_css_class("suggested-action");
  noticeDone.signal_clicked().connect([this] {
    notice.reset();
    refresh();
  });
  noticeCard.append(noticeTitle);
  noticeCard.append(noticeMessage);
  noticeCard.append(noticeDone);

  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape), Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // Escape works in stages: it closes an open notice first and dismisses the preview only on
        // a later press. While busy it does nothing, but the key is still consumed.
        if (notice) {
          notice.reset();
          refresh();
        } else if (!isBusy() && actions.dismiss) {
          actions.dismiss();
        }
        return true;
      })));
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_s, Gdk::ModifierType::CONTROL_MASK),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // saveAs() checks isBusy() itself, so only the notice has to be ruled out here.
        if (!notice) saveAs();
        return true;
      })));
  add_controller(shortcuts);

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const std::string css = fmt::format(
      ".talvo-preview-header {{ background-color: {0}; }}\n"
      ".talvo-preview-area, .talvo-preview-area > viewport {{ background-color: black; }}\n"
      ".talvo-preview-backdrop {{ background-color: rgba(0,0,0,0.4); }}\n"
      ".talvo-preview-card {{ background-color: {0}; color: {1}; border-radius: 14px; padding: 20px; }}\n",
      TalvoPalette::panel.resolved(scheme).css(), TalvoPalette::text.resolved(scheme).css());
  applyWidgetCss(column, css);
  applyWidgetCss(header, css);
  applyWidgetCss(scroller, css);
  applyWidgetCss(noticeLayer, css);
  applyWidgetCss(noticeCard, css);
  // The padding lies inside the header, so its colour reaches the edges.
  for (auto* child = header.get_first_child(); child; child = child->get_next_sibling()) {
    child->set_margin_top(headerSpacing);
    child->set_margin_bottom(headerSpacing);
  }
  header.get_first_child()->set_margin_start(headerSpacing);
  header.get_last_child()->set_margin_end(headerSpacing);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  refresh();
}

TalvoScreenshotPreviewView::~TalvoScreenshotPreviewView() {
  // Ended first, because the callbacks of the read, the share and the dialog are guarded with this
  // token and use members that are about to be destroyed.
  lifetime.end();
  languageConnection.reset();
  // The dialog is a window of its own, so one that is still open has to be hidden here.
  if (exporter) exporter->hide();
}

void TalvoScreenshotPreviewView::applyTexts() {
  shareButton.set_label(AppLanguage::localized("reader.share"));
  saveAsButton.set_label(AppLanguage::localized("desktop.saveAs"));
  closeButton.set_label(AppLanguage::localized("common.close"));
  noticeDone.set_label(AppLanguage::localized("common.done"));
  if (artifact_.image) sizeLabel.set_text(pixelSizeText(artifact_.image->get_width(), artifact_.image->get_height()));
  // The title of an open notice is localized in refresh(). A failure text was stored ready-made
  // and keeps the language it was created in.
  refresh();
}

void TalvoScreenshotPreviewView::refresh() {
  const bool busy = isBusy();
  for (auto* button : {&shareButton, &saveAsButton, &closeButton}) button->set_sensitive(!busy);
  // The spinner stands for the background read only; with the dialog or the share sheet open the
  // buttons are disabled but nothing spins.
  spinner.set_visible(isSaving);
  spinner.set_spinning(isSaving);
  noticeLayer.set_visible(notice.has_value());
  if (notice) {
    // A notice without a failure means success: it gets the saved title and its message label is
    // hidden.
    noticeTitle.set_text(AppLanguage::localized(notice->failure ? "screenshot.errorTitle" : "screenshot.saved"));
    noticeMessage.set_text(notice->failure.value_or(""));
    noticeMessage.set_visible(notice->failure.has_value());
  }
}

void TalvoScreenshotPreviewView::showNotice(ScreenshotSaveNotice next) {
  notice = std::move(next);
  refresh();
  // Only after refresh() has made the notice layer visible, so the focus lands on a button that is
  // shown.
  noticeDone.grab_focus();
}

void TalvoScreenshotPreviewView::shareArtifact() {
  // Without a share callback nothing would ever call done, and a payload set here would keep the
  // preview busy for good.
  if (isBusy() || !actions.share) return;
  sharePayload = ScreenshotSharePayload{foundation::UUID::random(), artifact_.fileURL};
  refresh();
  // share receives a reference into sharePayload, which is valid only until done runs, as done
  // clears it. Setting the payload before the call makes the preview busy from the start.
  actions.share(*sharePayload, lifetime.guard([this] {
    sharePayload.reset();
    refresh();
  }));
}

void TalvoScreenshotPreviewView::saveAs() {
  if (isBusy()) return;
  isSaving = true;
  refresh();
  // The background task captures a copy of the path and not the view, so it does not depend on the
  // view still existing. Reading before the dialog opens means an unreadable file is reported
  // before the user picks a name.
  runtime::runInBackground([file = artifact_.fileURL] { return ScreenshotPNGDocument::read(file); },
                           lifetime.guard([this](std::expected<ScreenshotPNGDocument, ScreenshotDocumentError> read) {
                             isSaving = false;
                             if (!read) {
                               showNotice({errorDescription(read.error())});
                               return;
                             }
                             exportDocument = std::move(*read);
                             // Takes over from isSaving before refresh() runs, so the buttons are
                             // not enabled between the read and the dialog.
                             isShowingFileExporter = true;
                             refresh();
                             auto* window = dynamic_cast<Gtk::Window*>(get_root());
                             // Kept in a member because a native file chooser belongs to no widget
                             // tree; without a held reference it would go away when this callback
                             // returns.
                             exporter = Gtk::FileChooserNative::create(AppLanguage::localized("desktop.saveAs"),
                                                                       *window, Gtk::FileChooser::Action::SAVE);
                             auto filter = Gtk::FileFilter::create();
                             filter->add_mime_type("image/png");
                             filter->set_name("PNG");
                             exporter->add_filter(filter);
                             // Only the last extension is swapped: a file named page.v2.png is
                             // suggested as page.v2.png again.
                             exporter->set_current_name(artifact_.fileURL.stem().string() + ".png");
                             exporter->signal_response().connect(lifetime.guard([this](int response) {
                               // Stays empty for every response but ACCEPT, which finishExport()
                               // takes as cancelled.
                               std::optional<std::filesystem::path> chosen;
                               if (response == static_cast<int>(Gtk::ResponseType::ACCEPT) && exporter->get_file())
                                 chosen = std::filesystem::path(exporter->get_file()->get_path());
                               finishExport(chosen);
                             }));
                             exporter->show();
                           }));
}

void TalvoScreenshotPreviewView::finishExport(std::optional<std::filesystem::path> chosen) {
  isShowingFileExporter = false;
  // Moving out of an optional leaves it engaged, so the reset is needed to empty it. The state is
  // cleared before the write, whatever its outcome, and another Save As can start afterwards.
  auto document = std::move(exportDocument);
  exportDocument.reset();
  if (exporter) {
    exporter->hide();
    exporter.reset();
  }
  refresh();
  // A cancelled dialog says nothing.
  if (!chosen || !document) return;
  // The comparison is case-sensitive: shot, shot.jpg and shot.PNG all become shot.png.
  if (chosen->extension() != ".png") chosen->replace_extension(".png");
  // A failure carries its text into the notice; the empty notice in the other branch stands for
  // success.
  if (auto written = document->write(*chosen); !written) showNotice({errorDescription(written.error())});
  else showNotice({});
}
