/*
 * Turns a screenshot failure into text in the app language; a value outside the listed cases gives
 * an empty string.
 */
#include "window/TalvoScreenshotError.h"

#include "language/AppLanguage.h"

std::string errorDescription(TalvoScreenshotError error) {
  switch (error) {
  case TalvoScreenshotError::captureFailed: return AppLanguage::localized("screenshot.captureFailed");
  case TalvoScreenshotError::photoAccessDenied: return AppLanguage::localized("screenshot.photoDenied");
  }
  return {};
}
