#pragma once
// Why the web engine's download stopped, in the words a row shows for a
// continued download that stopped: the engine's own message is for logs.
#include <glib.h>

#include "downloads/model/PartialDownloadResumeError.h"

PartialDownloadResumeError engineFailureReason(const GError* error);
