#pragma once
// The read-aloud panel's four sheets built from these views: each shows the
// panel's context and answers through its actions.
#include "readaloud/views/TalvoReaderTTSSheets.h"

readaloud::TalvoReaderTTSSheetFactories readerTTSPanelSheets();
