/*
 * Captures the selected page as a PDF, a picture of the visible part or a picture of the whole
 * page, and drives the panels around it. A choice passes through beginCapture, which lets one
 * capture run at a time, and the asynchronous work ends in finishPDF, finishImage or fail. These
 * set the shared fields isCapturing_, artifact_, sharePayload_ and errorMessage_, then call
 * publish, which works out whether the result panel shows. A picture waits in artifact_ for its
 * preview, while a PDF goes straight to sharing.
 */
#include "window/BrowserScreenshots.h"

#include <cairomm/surface.h>

#include "app/style/WindowOf.h"
#include "export/FullPageScreenshotCapture.h"
#include "export/PagePDFCapture.h"
#include "export/ScreenshotFiles.h"
#include "export/ScreenshotShareSheet.h"
#include "export/TalvoScreenshotChoiceView.h"
#include "export/TalvoScreenshotPresentationView.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"
#include "web/contextmenu/ContextImageSaving.h"
#include "window/TalvoScreenshotError.h"

namespace {

// The PNG file of a capture, or the text to show instead.
struct WrittenPNG {
  // Has a value only if the same bytes were also written to file; finishImage treats an empty one
  // as a failed capture.
  std::optional<std::string> png;
  std::filesystem::path file;
};

WrittenPNG writePNG(std::string png, std::filesystem::path file) {
  WrittenPNG written{std::nullopt, std::move(file)};
  // An empty png means encoding failed and an empty path means there is no file to write; both end
  // as a failure in finishImage.
  if (png.empty() || written.file.empty()) return written;
  if (runtime::writeFileAtomically(written.file, png)) written.png = std::move(png);
  return written;
}

std::string pngOfSurface(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  std::string png;
  try {
    surface->write_to_png_stream([&png](const unsigned char* data, unsigned int length) {
      png.append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    });
  } catch (const std::exception&) {
    // Cairo delivers the PNG in pieces, so an error midway leaves a truncated one. Clearing it
    // lets writePNG see the failure as empty data.
    png.clear();
  }
  return png;
}

std::string pngOfTexture(GdkTexture* texture) {
  // GDK hands over a reference of its own with these bytes, so it is adopted without taking
  // another.
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(gdk_texture_save_to_png_bytes(texture));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data ? data : "", size);
}

} // namespace

BrowserScreenshots::BrowserScreenshots(BrowserScreenshotsInputs in) : inputs(std::move(in)) {
  registerPanels();
  ScreenshotFiles::removeStaleOnce();
}

// Capture, background and share callbacks that use this are wrapped in lifetime.guard. The
// lifetime ends in the destructor's body, before any member is destroyed.
BrowserScreenshots::~BrowserScreenshots() { lifetime.end(); }

void BrowserScreenshots::showScreenshotChoices() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::screenshotChoices); });
}

void BrowserScreenshots::closeScreenshotChoices() {
  // With the alert above the card, Escape closes the alert first.
  if (errorMessage_) {
    errorMessage_.reset();
    publish();
    return;
  }
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::screenshotChoices); });
}

void BrowserScreenshots::publish() {
  // A pending share keeps the panel open although the view is not given sharePayload_. When a
  // capture turns into a picture the value stays true, so updateShown has to follow for the
  // content to change.
  const bool hasResult = isCapturing_ || artifact_ || sharePayload_ || errorMessage_;
  inputs.host.updatePresentation(
      [hasResult](BrowserPresentationState& state) { state.setShowing(BrowserPanel::screenshotResult, hasResult); });
  inputs.host.panels.updateShown();
}

// True means that a capture has begun and that a page was selected, which is why the callers use
// selectedPage() without a test. After true, each path must clear isCapturing_, or later captures
// are refused.
bool BrowserScreenshots::beginCapture() {
  if (isCapturing_) return false;
  if (!inputs.tabs.selectedPage()) {
    // The choices stay; only the alert shows.
    errorMessage_ = errorDescription(TalvoScreenshotError::captureFailed);
    publish();
    return false;
  }
  isCapturing_ = true;
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::screenshotChoices);
    state.show(BrowserPanel::screenshotResult);
  });
  inputs.host.panels.updateShown();
  return true;
}

// Clears isCapturing_ before publishing, so a new capture can start while the message still shows.
void BrowserScreenshots::fail(std::string message) {
  errorMessage_ = std::move(message);
  isCapturing_ = false;
  publish();
}

std::filesystem::path BrowserScreenshots::captureFile(std::string_view extension) const {
  const auto* page = inputs.tabs.selectedPage();
  std::string title = page ? page->title() : std::string();
  // A page without a title is named by its host; with neither, the name passed on is empty.
  if (title.empty() && page && page->currentURL()) title = page->currentURL()->host().value_or("");
  return ScreenshotFiles::temporaryFile(title, extension);
}

void BrowserScreenshots::capturePagePDF() {
  if (!beginCapture()) return;
  const auto file = captureFile("pdf");
  // Checked here because the PDF capture is given the path itself; the picture path leaves this
  // test to writePNG.
  if (file.empty()) return fail(errorDescription(TalvoScreenshotError::captureFailed));
  pdf = std::make_unique<PagePDFCapture>(*inputs.tabs.selectedPage(), file,
                                         lifetime.guard([this, file](bool written) { finishPDF(written, file); }));
}

void BrowserScreenshots::finishPDF(bool written, const std::filesystem::path& file) {
  // This runs in the callback given to the capture, so the capture is passed to retire and not
  // reset on the spot.
  retire(std::move(pdf));
  if (!written) return fail(errorDescription(TalvoScreenshotError::captureFailed));
  isCapturing_ = false;
  // Set before publish: isCapturing_ is now false, and the payload alone keeps hasResult true
  // until sharing is done.
  sharePayload_ = ScreenshotSharePayload{foundation::UUID::random(), file};
  publish();
  share(*sharePayload_, [this] {
    sharePayload_.reset();
    publish();
  });
}

// The payload may be sharePayload_ itself, which done clears, so it must not be read after done
// has run. Without a window done runs at once, so the result panel is not held open by the share.
void BrowserScreenshots::share(const ScreenshotSharePayload& payload, std::function<void()> done) {
  if (presentShareSheet) {
    presentShareSheet(payload);
    done();
    return;
  }
  auto* window = windowOf(inputs.host.view);
  if (!window) return done();
  ScreenshotShareSheet{payload.fileURL}.present(*window, lifetime.guard(std::move(done)));
}

void BrowserScreenshots::captureScreenshot(bool wholePage) {
  if (!beginCapture()) return;
  auto* page = inputs.tabs.selectedPage();
  auto file = captureFile("png");
  if (wholePage) {
    fullPage = std::make_unique<FullPageScreenshotCapture>(
        *page, lifetime.guard([this, file](FullPageScreenshotCapture::Result result) {
          retire(std::move(fullPage));
          if (!result) return fail(errorDescription(TalvoScreenshotError::captureFailed));
          // Encoding a long page takes a while: off the main thread.
          runtime::runInBackground(
              [image = *result, file] { return writePNG(pngOfSurface(image), file); },
              lifetime.guard([this](WrittenPNG written) { finishImage(std::move(written.png), written.file); }));
        }));
    return;
  }
  page->scripts().snapshot(
      nembra::WebSnapshotRegion::visible, lifetime.guard([this, file](runtime::GObjectRef<GdkTexture> texture) {
        if (!texture) return fail(errorDescription(TalvoScreenshotError::captureFailed));
        // The texture is encoded while this closure is being made, so the background task gets
        // plain bytes and only writes the file.
        runtime::runInBackground(
            [png = pngOfTexture(texture.get()), file]() mutable { return writePNG(std::move(png), file); },
            lifetime.guard([this](WrittenPNG written) { finishImage(std::move(written.png), written.file); }));
      }));
}

void BrowserScreenshots::finishImage(std::optional<std::string> png, std::filesystem::path file) {
  if (!png) return fail(errorDescription(TalvoScreenshotError::captureFailed));
  Glib::RefPtr<Gdk::Texture> image;
  try {
    image = Gdk::Texture::create_from_bytes(Glib::Bytes::create(png->data(), png->size()));
  } catch (const Glib::Error&) {
    return fail(errorDescription(TalvoScreenshotError::captureFailed));
  }
  // The artifact is stored and isCapturing_ cleared before the single publish, so the panel passes
  // from progress to preview without being hidden between.
  artifact_ = ScreenshotArtifact{foundation::UUID::random(), image, std::move(file)};
  isCapturing_ = false;
  publish();
}

void BrowserScreenshots::saveScreenshotToPhotos(const std::filesystem::path& file) {
  // Neither closure captures this, so the save needs no lifetime guard. A failed read is passed on
  // as an empty optional.
  runtime::runInBackground([file] { return runtime::readWholeFile(file); },
                           [file](std::expected<std::string, runtime::FileError> bytes) {
                             std::optional<std::string> data;
                             if (bytes) data = std::move(*bytes);
                             saveImageDataToPhotos(std::move(data), foundation::URL::fileURL(file.string()),
                                                   [](ContextImageSaveResult) {});
                           });
}

void BrowserScreenshots::save(ScreenshotChoice choice) {
  switch (choice) {
  case ScreenshotChoice::pdf: capturePagePDF(); return;
  case ScreenshotChoice::currentView: captureScreenshot(false); return;
  case ScreenshotChoice::fullPage: captureScreenshot(true); return;
  }
}

void BrowserScreenshots::dismissChoices() { closeScreenshotChoices(); }

void BrowserScreenshots::registerPanels() {
  auto& registry = inputs.host.panels.registry();
  registry.add<TalvoScreenshotChoiceView>(BrowserPanel::screenshotChoices,
                                          {
                                              .make =
                                                  [this] {
                                                    return std::make_unique<TalvoScreenshotChoiceView>(
                                                        static_cast<TalvoScreenshotChoiceOwner&>(*this));
                                                  },
                                          });
  // Reads the fields at each call, so a newly made view and an updated one get their values the
  // same way.
  auto values = [this] { return TalvoScreenshotPresentationValues{isCapturing_, artifact_, errorMessage_}; };
  registry.add<TalvoScreenshotPresentationView>(
      BrowserPanel::screenshotResult,
      {
          .make =
              [this, values] {
                return std::make_unique<TalvoScreenshotPresentationView>(
                    values(),
                    TalvoScreenshotPresentationActions{
                        .closeArtifact =
                            [this] {
                              artifact_.reset();
                              publish();
                            },
                        .closeError =
                            [this] {
                              // Clears the message alone; if a picture is also held, publish keeps
                              // the panel open for it.
                              errorMessage_.reset();
                              publish();
                            },
                        .preview =
                            {
                                .dismiss = {},
                                .share = [this](const ScreenshotSharePayload& payload,
                                                std::function<void()> done) { share(payload, std::move(done)); },
                                .save = [this](const std::filesystem::path& file) { saveScreenshotToPhotos(file); },
                            },
                    });
              },
          .update = [values](TalvoScreenshotPresentationView& view) { view.update(values()); },
      });
}
