#pragma once
// Texts shortened to the width of their box. A name or caption that is too
// wide ends in an ellipsis. A value is not shortened here: its readout
// formats it again from the value with fewer digits (core::ValueForms) and
// shows the first form that fits.
#include <cstddef>
#include <functional>

#include "core/text.h"
#include "platform/gfx/font.h"

// The longest form of one line of `text` that is at most `width` pixels wide
// in `font`: the text itself when it fits, else its start cut at the end
// (never inside a character) and followed by an ellipsis.
core::Text ShortenToFit(const core::Text& text, const plat::Font& font, int width);

// The same shortening to at most `max_chars` characters (a field that holds
// a number of characters).
core::Text ShortenToLength(const core::Text& text, size_t max_chars);

// A text whose values are no longer at hand (a readout composed elsewhere),
// shortened until `fits` accepts it: decimal by decimal, the number with the
// most decimals left (the later one of equals) loses one, each number
// rounded once from its own digits in `text`, a number without decimals
// left its decimal point; when every number is whole and the text still
// does not fit, it is cut at the end and ends in an ellipsis.
core::Text ShortenWith(const core::Text& text, const std::function<bool(const core::Text&)>& fits);

// ShortenToFit on each line of a text of several lines ("\n" between them).
core::Text ShortenLinesToFit(const core::Text& text, const plat::Font& font, int width);
