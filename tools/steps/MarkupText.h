// Text made fit for the tools' outputs: markup (the SVG pictures, the HTML page) and terminals.
#ifndef ZYRCAM_TOOLS_MARKUP_TEXT_H
#define ZYRCAM_TOOLS_MARKUP_TEXT_H

#include <string>
#include <string_view>

namespace zyrcam::croputil {

// Text for XML and HTML, in element content and in attribute values of either quote: &, <, >, "
// and ' as entities (&amp; &lt; &gt; &quot; &apos;). Each byte outside a well-formed UTF-8 sequence
// (the platform's shown-text rule says which are) and each control character that XML 1.0 does not
// allow (C0 other than tab, line feed and carriage return) becomes U+FFFD.
std::string markupText(std::string_view text);

// Text read from a log or a file, as a terminal line may show it: the platform's shown-text rule
// (control characters, C1 included, and bytes outside UTF-8 as escapes; \n, \r and \t by name),
// never cut.
std::string shownInFull(std::string_view text);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_MARKUP_TEXT_H
