#pragma once
// The texts and decisions of the archive reader screen, apart from its widgets.
#include "reader/formats/ReaderDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reader {

// The entry the saved progress names, compared as canonically equal text;
// none when the progress names no entry or one that is not listed.
std::optional<std::size_t> archiveEntryToResume(const std::vector<ArchiveTextEntry>& entries,
                                                const std::optional<ReaderReadingProgress>& progress);

// The progress an entry's reader starts from: the current one when it names
// that very entry, otherwise none (the beginning).
std::optional<ReaderReadingProgress> archiveEntryInitialProgress(const ArchiveTextEntry& entry,
                                                                 const std::optional<ReaderReadingProgress>& current);

} // namespace reader
