/*
 * Prints a page to a PDF on paper cut to the page's own size. The constructor asks a script for
 * the metrics, the answer leads to print, and the print job's report leads to finish, where a
 * failed measurement ends as well. Output goes to a partial file that is renamed to the real path
 * once it is known to hold something.
 */
#include "export/PagePDFCapture.h"

#include <algorithm>
#include <system_error>

#include "nembra/WebPageModel.h"
#include "nembra/WebPagePrintJob.h"
#include "resources/TalvoResources.h"

namespace {

// A missing or non-numeric value reads as 0, which forPage's maximums and lower limits absorb.
double number(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

} // namespace

// A view of 1000 by 800 with content of 1000 by 3000 gives 800 by 2400.8 points: 3001 pixels times
// 0.8. The height limit is reached at 17999 pixels of content.
PagePDFSize PagePDFSize::forPage(double viewWidth, double viewHeight, double contentWidth, double contentHeight) {
  const double width = std::max(viewWidth, contentWidth) * pointsPerCSSPixel;
  const double height = (std::max(viewHeight, contentHeight) + spareCSSPixels) * pointsPerCSSPixel;
  return {std::max(width, 1.0), std::clamp(height, 1.0, maximumPageHeightPoints)};
}

PagePDFCapture::PagePDFCapture(nembra::WebPageModel& page, std::filesystem::path file_,
                               std::function<void(bool)> done)
    : page(page), file(std::move(file_)), completion(std::move(done)) {
  // Staying in the target's folder keeps the later rename within one file system.
  partial = file.parent_path() / ("." + file.filename().string() + ".partial");
  page.scripts().evaluateScript(
      resources::bytes("screenshot/page-metrics.js").value_or(""), nlohmann::json::object(),
      lifetime.guard([this](std::optional<nlohmann::json> metrics) {
        if (!metrics || !metrics->is_object()) return finish(false);
        print(PagePDFSize::forPage(number(*metrics, "viewportWidth"), number(*metrics, "viewportHeight"),
                                   number(*metrics, "contentWidth"), number(*metrics, "contentHeight")));
      }));
}

PagePDFCapture::~PagePDFCapture() {
  // A late metrics answer must not reach a dying object. The job's callback holds a bare this, so
  // the job is released while the other members still exist.
  lifetime.end();
  printing.reset();
}

void PagePDFCapture::print(const PagePDFSize& size) {
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("talvo-page", "Page", size.widthPoints, size.heightPoints, GTK_UNIT_POINTS);
  const auto setup = runtime::GObjectRef<GtkPageSetup>::adopt(gtk_page_setup_new());
  gtk_page_setup_set_paper_size(setup.get(), paper);
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  for (auto setMargin : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                         gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin})
    setMargin(setup.get(), 0, GTK_UNIT_POINTS);
  const auto settings = runtime::GObjectRef<GtkPrintSettings>::adopt(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  const runtime::GLibText uri(g_filename_to_uri(partial.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set_paper_size(settings.get(), paper);
  gtk_paper_size_free(paper);
  printing = std::make_unique<nembra::WebPagePrintJob>(page.webView(), setup.get(), settings.get(),
                                                       [this](bool printed) { finish(printed); });
}

void PagePDFCapture::finish(bool written) {
  if (!completion) return;
  // For a missing file file_size returns the largest possible value, which passes the size test,
  // so the error has to be checked too.
  std::error_code error;
  // "finished" also follows "failed": only a file that is there counts.
  if (written && std::filesystem::file_size(partial, error) > 0 && !error) {
    std::filesystem::rename(partial, file, error);
    written = !error;
  } else {
    written = false;
  }
  if (!written) std::filesystem::remove(partial, error);
  // Clearing the member before the call makes a second report return at the top. Nothing of this
  // object is used after the call.
  auto done = std::move(completion);
  completion = nullptr;
  done(written);
}
