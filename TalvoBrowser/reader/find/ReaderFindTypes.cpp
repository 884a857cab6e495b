/*
 * Supplies the blank-query test that keeps the find bar from stepping.
 */
#include "reader/find/ReaderFindTypes.h"

#include "reader/text/Unicode.h"

namespace reader {

bool isBlankFindQuery(std::string_view query) { return text::trimWhitespace(query).empty(); }

} // namespace reader
