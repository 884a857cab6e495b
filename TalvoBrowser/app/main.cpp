#include "app/launch/AppCommandLine.h"
#include "app/launch/RendererChoice.h"
#include "app/scene/TalvoBrowserApp.h"
#include "export/ScreenshotFiles.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "runtime/BackgroundWork.h"
#include "runtime/SignalHandlerGuard.h"

#include <glib.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // Names inside book archives are read as UTF-8 through the C library's
  // locale: a plain C locale would leave every non-ASCII name unreadable.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    setenv("LC_CTYPE", "C.UTF-8", 1);
    // A language whose locale the system lacks fails as a whole: the characters
    // stay UTF-8 all the same, or --help prints its translated texts as "?".
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  AppCommandLine::acceptSingleDashSpelling(argc, argv);
  // Over ssh or in a package build there is no display to open for these.
  if (auto status = AppCommandLine::answerWithoutDisplay(argc, argv)) return *status;
  app::applyRendererChoice();
  // An exception that escapes a signal handler is logged; the browser goes on.
  runtime::guardSignalHandlers();
  auto application = TalvoBrowserApp::create(TalvoBrowserApp::applicationIDForHome(g_getenv("TALVO_HOME")));
  int status = application->run(argc, argv);
  if (application->foundFolderInUse()) status = EXIT_FAILURE;
  // A book load still inside a chapter scan must end before the libraries it
  // uses are torn down: every one is cancelled and joined.
  application.reset();
  reader::ReaderDocumentStream::endAllWorkers();
  // Work on GIO's pool (classifying a catalog, decoding, imports) and our own
  // threads (conversions, searches, speech, settings writes, game queues):
  // each stops at its next step or ends (writes finish) before the exit
  // handlers destroy the statics it reads.
  runtime::endBackgroundWork();
  // The screenshots handed out this run were temporary copies.
  ScreenshotFiles::removeOwn();
  return status;
}
