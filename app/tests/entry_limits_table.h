#pragma once
// A table of entry-limit cells run against the program in this process: each
// cell types its keys into a value entry of a screen and ends it with Enter.
// A value beyond the entry's range is refused: the entry stays open showing
// the limit in its place (read back from the edit at its display
// resolution), a second Enter takes it, the message the screen gives for it
// shows and is answered, and the setting then holds the limit exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/res_string.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"

namespace entry_limits {

// How the table reaches one running program.
struct Program {
    // Types key names ("F3 2 7 POINT 4"), space separated.
    std::function<void(const std::string&)> type;
    // Waits until the condition holds; false when it never did.
    std::function<bool(const std::function<bool()>&)> await;
    // Runs on the user-interface thread and waits for it.
    std::function<bool(const std::function<void()>&)> on_ui;
    // The screen's frame (user-interface thread).
    std::function<plat::Window*()> frame;
};

struct Cell {
    std::string name;
    std::string keys;  // from the screen's menu key to the last character typed
    // The limit a refused value is replaced by; NAN: the value is in range
    // and the entry takes it at once.
    double shown = NAN;
    double resolution = 0.1;        // of the edit's last decimal, in the setting's unit
    double stored = NAN;            // what the setting holds afterwards
    double tolerance = 0;           // of the stored value (a setting kept in single precision)
    uint32_t message = 0;           // the message that shows after the second Enter
    std::function<double()> read;   // the setting (user-interface thread)
    std::string accept = "RETURN";  // the key that ends the entry
};

// Open windows over the frame: the value entry's edit and units caption
// when one is open, and every text shown.
struct Over {
    bool any = false, entry = false;
    std::string edit, units, texts;
};

inline Over Look(Program& p) {
    // The value edit of the keypad entries, and of the threshold offset's.
    constexpr int kValueEdits[] = {1139, 1508};
    constexpr int kUnitsCaption = 1188;
    Over o;
    p.on_ui([&] {
        plat::Window* frame = p.frame();
        const std::function<void(plat::Window*)> gather = [&](plat::Window* w) {
            o.texts += plat::to_utf8(w->text()) + "|";
            for (plat::Window* c : w->children()) gather(c);
        };
        for (plat::Window* w : plat::top_level_windows()) {
            if (w == frame || !w->is_visible()) continue;
            o.any = true;
            gather(w);
            for (int id : kValueEdits)
                if (plat::Window* e = w->child_by_id(id)) {
                    o.entry = true;
                    o.edit = plat::to_utf8(e->text());
                    if (plat::Window* u = w->child_by_id(kUnitsCaption))
                        o.units = plat::to_utf8(u->text());
                    break;
                }
        }
    });
    return o;
}

// The value the edit shows, in hertz when its caption names a frequency unit
// and in milliseconds when it names seconds.
inline double Shown(const Over& o) {
    const char* text = o.edit.c_str();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return NAN;
    const std::pair<uint32_t, double> kUnits[] = {{887, 1},   {685, 1e3},   {686, 1e6},
                                                  {687, 1e9}, {63177, 1e3}, {63178, 1}};
    for (const auto& [id, multiplier] : kUnits)
        if (o.units == plat::to_utf8(LoadResString(id))) return v * multiplier;
    return v;
}

// Runs one cell; a cell that fails closes what it left open so the next
// one starts on the screen again.
inline void Run(Program& p, const Cell& c) {
    SCOPED_TRACE(c.name + " (" + c.keys + ")");
    bool ok = true;
    p.type(c.keys + " " + c.accept);
    Over o;
    if (!std::isnan(c.shown)) {
        // Half the last shown decimal, and the rounding of the text read.
        const double within = c.resolution * 0.5 * (1 + 1e-9) + std::abs(c.shown) * 1e-12;
        ok = p.await([&] {
            o = Look(p);
            return o.entry && std::abs(Shown(o) - c.shown) <= within;
        });
        EXPECT_TRUE(ok) << "the refused value is not replaced by the limit " << c.shown
                        << ": the entry "
                        << (o.entry ? "shows \"" + o.edit + " " + o.units + "\""
                                    : std::string("is closed"));
        if (ok) p.type("RETURN");
    }
    if (ok && c.message) {
        const std::string text = plat::to_utf8(LoadResString(c.message));
        ok = p.await([&] {
            o = Look(p);
            return !o.entry && o.texts.find(text) != std::string::npos;
        });
        EXPECT_TRUE(ok) << "no message " << c.message << " \"" << text
                        << "\"; over the frame: " << o.texts;
        if (ok) p.type("RETURN");
    }
    double got = NAN;
    if (ok) {
        ok = p.await([&] {
            o = Look(p);
            p.on_ui([&] { got = c.read(); });
            return !o.any && std::abs(got - c.stored) <= c.tolerance;
        });
        EXPECT_TRUE(ok) << "the setting holds " << got << ", not the limit " << c.stored
                        << "; over the frame: " << (o.any ? o.texts : "nothing");
    }
    if (!ok) p.type("ESCAPE ESCAPE");
}

inline void RunAll(Program& p, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) Run(p, c);
}

// The keys that type a number as written ("-27.4": "2 7 POINT 4 PLUS").
inline std::string Digits(const std::string& number, const std::string& sign = "PLUS") {
    std::string keys;
    for (char ch : number) {
        if (ch == '-') continue;
        if (!keys.empty()) keys += ' ';
        keys += ch == '.' ? std::string("POINT") : std::string(1, ch);
    }
    if (!number.empty() && number[0] == '-') keys += " " + sign;
    return keys;
}

// The number at `decimals` places, as a display shows it.
inline std::string AtDecimals(double v, int decimals) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

}  // namespace entry_limits
