#pragma once
// The window's screenshots: the choice card, the three captures of the
// selected page (a PDF to the share sheet; the visible area or the full page
// to the preview), the progress layer and the error alert. Results are files
// named after the page's title and the time, in a folder of ours in the
// temporary folder.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ScreenshotArtifact.h"
#include "export/TalvoScreenshotChoiceView.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

class FullPageScreenshotCapture;
class PagePDFCapture;
class TalvoScreenshotPresentationView;

struct BrowserScreenshotsInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
};

class BrowserScreenshots : private TalvoScreenshotChoiceOwner {
public:
  // Adds the choice card and the result layer to the host's registry.
  explicit BrowserScreenshots(BrowserScreenshotsInputs inputs);
  ~BrowserScreenshots();

  // The page tool and the more menu's entry.
  void showScreenshotChoices();
  void closeScreenshotChoices();
  void capturePagePDF();
  void captureScreenshot(bool fullPage);
  // Saves a previewed PNG to the Pictures folder (no control calls it).
  void saveScreenshotToPhotos(const std::filesystem::path& file);

  bool isCapturing() const { return isCapturing_; }
  const std::optional<ScreenshotArtifact>& artifact() const { return artifact_; }
  const std::optional<ScreenshotSharePayload>& sharePayload() const { return sharePayload_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  // A finished PDF goes to this instead of the share sheet (tests).
  std::function<void(const ScreenshotSharePayload&)> presentShareSheet;

private:
  // The choice card's answers.
  void save(ScreenshotChoice choice) override;
  void dismissChoices() override;
  void registerPanels();
  // A new file for a capture of the selected page, named after its title (or its host).
  std::filesystem::path captureFile(std::string_view extension) const;
  void publish();
  bool beginCapture();
  void finishPDF(bool written, const std::filesystem::path& file);
  void finishImage(std::optional<std::string> png, std::filesystem::path file);
  // A finished capture goes once the main loop is free (its completion is still on the stack).
  template <typename Capture>
  void retire(std::unique_ptr<Capture> capture) {
    retired.push_back(std::shared_ptr<void>(std::move(capture)));
    retiring = runtime::runWhenIdle([this] { retired.clear(); });
  }
  void fail(std::string message);
  void share(const ScreenshotSharePayload& payload, std::function<void()> done);

  BrowserScreenshotsInputs inputs;
  bool isCapturing_ = false;
  std::optional<ScreenshotArtifact> artifact_;
  std::optional<ScreenshotSharePayload> sharePayload_;
  std::optional<std::string> errorMessage_;
  std::unique_ptr<FullPageScreenshotCapture> fullPage;
  std::unique_ptr<PagePDFCapture> pdf;
  std::vector<std::shared_ptr<void>> retired;
  runtime::SourceHandle retiring;
  runtime::LifetimeToken lifetime;
};
