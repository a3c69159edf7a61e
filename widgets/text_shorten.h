#pragma once
// Texts shortened to the width of their box the way their reader still
// reads them: a value loses its finest digits first and keeps its sign and
// unit whole, so that a value never runs into the next one or is cut inside
// a digit or a unit; a name or caption that is still too wide ends in an
// ellipsis.
#include <cstddef>
#include <functional>

#include "core/text.h"
#include "platform/gfx/font.h"

// The longest form of one line of `text` that is at most `width` pixels wide
// in `font`: the text itself when it fits; else, decimal by decimal, the
// number with the most decimals (the later one of equals) loses its last
// digit, and a number without decimals left its decimal point; when every
// number is whole and the text still does not fit, it is cut at the end and
// ends in an ellipsis.
core::Text ShortenToFit(const core::Text& text, const plat::Font& font, int width);

// The same shortening to at most `max_chars` characters (a field that holds
// a number of characters).
core::Text ShortenToLength(const core::Text& text, size_t max_chars);

// The same shortening until `fits` accepts the text.
core::Text ShortenWith(const core::Text& text, const std::function<bool(const core::Text&)>& fits);

// ShortenToFit on each line of a text of several lines ("\n" between them).
core::Text ShortenLinesToFit(const core::Text& text, const plat::Font& font, int width);
