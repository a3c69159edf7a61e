#pragma once
// Pixels of a screenshot counted by colour, with ImageMagick.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/gfx/geometry.h"

namespace screenshot_pixels {

// The pixels of `png` in `colour` ("#RRGGBB"), within `crop` when given.
inline long CountColour(const std::string& png, const std::string& colour,
                        std::optional<plat::Rect> crop = std::nullopt) {
    std::string cmd = "convert '" + png + "'";
    if (crop)
        cmd += " -crop " + std::to_string(crop->width()) + "x" + std::to_string(crop->height()) +
               "+" + std::to_string(crop->left) + "+" + std::to_string(crop->top);
    // The colour's pixels black on white, then negated: any colour, black
    // too, is counted as the white it becomes.
    cmd += " -fill white +opaque '" + colour + "' -fill black -opaque '" + colour +
           "' -negate -colorspace Gray -format '%[fx:round(mean*w*h)]' info: 2>/dev/null";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return -1;
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, out) != nullptr;
    pclose(out);
    return read ? std::atol(text) : -1;
}

}  // namespace screenshot_pixels
