/*
 * Builds the sentence for a storage problem from three looked-up pieces: the sentence itself, the
 * name of the data concerned and, where the sentence gives one, a clause with the reason. The kind
 * of notice picks the sentence; reading and writing have separate sets of reasons. The pieces go
 * in as arguments, so each language can order them its own way.
 */
#include "language/StoreNoticeText.h"

#include "language/AppLanguage.h"

#include <cstdint>

namespace {

// The switch has no default, which lets a compiler that checks enum switches point out a new kind
// of data that has no name here.
std::string dataName(runtime::StoredData what) {
  switch (what) {
  case runtime::StoredData::settings: return AppLanguage::localized("store.data.settings");
  case runtime::StoredData::bookmarks: return AppLanguage::localized("store.data.bookmarks");
  case runtime::StoredData::history: return AppLanguage::localized("store.data.history");
  case runtime::StoredData::customRules: return AppLanguage::localized("store.data.customRules");
  case runtime::StoredData::userScripts: return AppLanguage::localized("store.data.userScripts");
  case runtime::StoredData::sitePreferences: return AppLanguage::localized("store.data.sitePreferences");
  case runtime::StoredData::bookshelf: return AppLanguage::localized("store.data.bookshelf");
  case runtime::StoredData::openTabs: return AppLanguage::localized("store.data.openTabs");
  case runtime::StoredData::redirectRules: return AppLanguage::localized("store.data.redirectRules");
  case runtime::StoredData::savedPages: return AppLanguage::localized("store.data.savedPages");
  case runtime::StoredData::openWindows: return AppLanguage::localized("store.data.openWindows");
  case runtime::StoredData::downloads: return AppLanguage::localized("store.data.downloads");
  }
  // Reached only by a value outside the cases above; the function must still return a text.
  return AppLanguage::localized("store.data.settings");
}

} // namespace

std::string storeFailureReason(runtime::FileError why) {
  switch (why) {
  case runtime::FileError::diskFull: return AppLanguage::localized("store.why.diskFull");
  case runtime::FileError::readOnly: return AppLanguage::localized("store.why.readOnly");
  case runtime::FileError::notPermitted: return AppLanguage::localized("store.why.notPermitted");
  case runtime::FileError::folderNotLocked: return AppLanguage::localized("store.why.folderNotLocked");
  // These share the general reason. They are listed rather than left to a default, so that a new
  // error stands out as unhandled.
  case runtime::FileError::notFound:
  case runtime::FileError::notRegular:
  case runtime::FileError::tooLarge:
  case runtime::FileError::ioFailure: break;
  }
  return AppLanguage::localized("store.why.other");
}

namespace {

// Reading has clauses of its own for a file that is too large or not a regular file, which
// storeFailureReason() folds into its general one.
std::string readFailureReason(runtime::FileError why) {
  switch (why) {
  case runtime::FileError::notPermitted: return AppLanguage::localized("store.why.notPermitted");
  case runtime::FileError::tooLarge: return AppLanguage::localized("store.why.tooLarge");
  case runtime::FileError::notRegular: return AppLanguage::localized("store.why.notAFile");
  default: break;
  }
  return AppLanguage::localized("store.why.readFailed");
}

} // namespace

std::string storeNotSavedText(runtime::StoredData what, runtime::FileError why) {
  return AppLanguage::localized("store.notSaved", dataName(what), storeFailureReason(why));
}

std::string storeNoticeText(const runtime::StoreNotice& notice) {
  switch (notice.kind) {
  case runtime::StoreNotice::Kind::notSaved: return storeNotSavedText(notice.what, notice.why);
  case runtime::StoreNotice::Kind::setAside:
    // Tested before the salvaged count, so an oversized file gets this sentence even if a count is
    // set.
    if (notice.why == runtime::FileError::tooLarge)
      return AppLanguage::localized("store.setAsideTooLarge", dataName(notice.what), notice.keptAs.string());
    // The count is optional: a missing one and 0 both lead to the plain sentence below, while 12
    // gives the salvaged one with 12 filled in.
    if (notice.kept && *notice.kept > 0)
      return AppLanguage::localized("store.setAsideSalvaged", dataName(notice.what),
                                    static_cast<std::int64_t>(*notice.kept), notice.keptAs.string());
    return AppLanguage::localized("store.setAside", dataName(notice.what), notice.keptAs.string());
  case runtime::StoreNotice::Kind::unreadable:
    // The one kind that takes its reason from the reading set; the others that state a reason use
    // the writing set.
    return AppLanguage::localized("store.unreadable", dataName(notice.what), readFailureReason(notice.why));
  case runtime::StoreNotice::Kind::notKeptAtQuit:
    return AppLanguage::localized("store.notKeptAtQuit", dataName(notice.what), storeFailureReason(notice.why));
  }
  // A kind outside the cases is told as a failed save.
  return storeNotSavedText(notice.what, notice.why);
}
