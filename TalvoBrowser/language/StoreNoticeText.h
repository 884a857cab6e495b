#pragma once
// The line a store notice shows, in the app language.
#include <string>

#include "runtime/StoreReports.h"

std::string storeNoticeText(const runtime::StoreNotice& notice);
// "Your bookmarks could not be saved: the disk is full."
std::string storeNotSavedText(runtime::StoredData what, runtime::FileError why);
// Why a write was refused, as a clause: "the disk is full".
std::string storeFailureReason(runtime::FileError why);
