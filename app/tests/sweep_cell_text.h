#pragma once
// The spectrum analyzer's sweep cell as the program in this process shows
// it, read as its letter and duration.
#include <regex>
#include <string>

#include "app/tests/product_run.h"
#include "platform/text/utf.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

namespace product_test {

// The sweep cell's text (user-interface thread).
inline std::string SweepCellText(ProductRun& run) {
    std::string text;
    run.OnUi([&] {
        CSpecAnMode* s = run.Spectrum();
        const CTextWidget* cell =
            s && s->readout_panel() ? s->readout_panel()->GetCell(1, 2) : nullptr;
        if (cell) text = plat::to_utf8(cell->GetValue());
    });
    return text;
}

// "S,55.6ms" as its letter and milliseconds; false for any other text.
inline bool ParseSweepCell(const std::string& text, char& letter, double& ms) {
    static const std::regex form(R"(^([SC]),([0-9]+\.[0-9])(ms|s)$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return false;
    letter = m[1].str()[0];
    ms = std::stod(m[2]) * (m[3] == "s" ? 1000.0 : 1.0);
    return true;
}

}  // namespace product_test
