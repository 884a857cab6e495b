#pragma once
// What the agent hands a model of the person's own page, with secrets masked
// by label (in every app language) and by shape. Masks go inside values only,
// so each form keeps its syntax: HTML keeps its tags and quotes, an address
// stays an address, a link list is masked field by field before it is written
// as JSON. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "nembra/WebPageValues.h"

namespace talvoagent {

enum class PageForm { text, html };

// Page text, a title or a saved site script or style sheet.
std::string maskedText(std::string_view text);
// Markup: text and attribute values masked (addresses as addresses), form
// values and text areas emptied; tags, names and quotes stay as they were.
std::string maskedHTML(std::string_view html);
// An address: the password of its user part, secret query values (by name or
// shape), every value of its fragment and tokens in its path.
std::string maskedAddress(std::string_view address);
std::string masked(std::string_view content, PageForm form);
std::vector<nembra::WebAIPageLink> maskedLinks(const std::vector<nembra::WebAIPageLink>& links);

} // namespace talvoagent
