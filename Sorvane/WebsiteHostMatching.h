#pragma once
// Whether a data record belongs to the host a user clears: the same name, a
// record under the host, or a host under the record's domain, on whole labels.
#include <string>
#include <string_view>

namespace sorvane {

// Locale-free lower case, in Unicode normal form C so canonically equivalent
// names compare equal.
std::string normalizedLowercase(std::string_view text);

// Both arguments already passed through normalizedLowercase.
bool recordNameMatchesHost(std::string_view recordName, std::string_view host);

} // namespace sorvane
