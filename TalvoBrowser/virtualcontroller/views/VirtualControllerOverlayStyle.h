#pragma once
// The overlay's look: white text on dark, rounded chrome over any page.
namespace virtualcontrollerstyle {
// Installs the overlay's style sheet on the default display, once.
void install();
} // namespace virtualcontrollerstyle
