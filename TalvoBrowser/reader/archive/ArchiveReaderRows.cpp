/*
 * Finds the archive entry that saved progress points to, and passes that progress on only to the
 * entry it belongs to.
 */
#include "reader/archive/ArchiveReaderRows.h"

#include "reader/text/Unicode.h"

#include <fmt/format.h>

namespace reader {

std::optional<std::size_t> archiveEntryToResume(const std::vector<ArchiveTextEntry>& entries,
                                                const std::optional<ReaderReadingProgress>& progress) {
  if (!progress || !progress->archiveEntryPath) return std::nullopt;
  // The first matching entry wins; a path no longer in the list resumes nothing.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (text::canonicallyEqual(entries[i].path, *progress->archiveEntryPath)) return i;
  return std::nullopt;
}

std::optional<ReaderReadingProgress> archiveEntryInitialProgress(const ArchiveTextEntry& entry,
                                                                 const std::optional<ReaderReadingProgress>& current) {
  // Progress of another entry, or without an entry path, is withheld.
  if (current && current->archiveEntryPath && *current->archiveEntryPath == entry.path) return current;
  return std::nullopt;
}

} // namespace reader
