#pragma once
// The check of an address typed for a new download: trimmed of white space
// and line breaks, a strict URL with the scheme http or https (in any case,
// never added), a host that decodes to non-empty text without white space,
// and a written port from 1 to 65535. The URL keeps the text as typed.
#include <optional>
#include <string_view>

#include "foundation/URL.h"

std::optional<foundation::URL> validatedDownloadURL(std::string_view typed);
