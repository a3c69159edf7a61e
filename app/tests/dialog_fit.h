#pragma once
// Every text of an open dialog against its control: each visible static,
// edit and list row measured with the control's own font against the
// control's rectangle; an overflow becomes a line of the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/edit.h"
#include "platform/framework/list_box.h"
#include "platform/framework/list_ctrl.h"
#include "platform/framework/wnd.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "widgets/screen_widget.h"
#include "widgets/text_fit.h"

namespace dialog_fit {

// Text inside an edit or a list row keeps this far from the sides.
constexpr int kInnerMargin = 2;

// The dialog that holds the focus, or null.
inline plat::CWnd* OpenDialog() {
    plat::CWnd* w = plat::CWnd::GetFocus();
    while (w && !dynamic_cast<plat::CDialog*>(w)) w = w->GetParent();
    return w;
}

// The lines of a text that a viewer wrapping at `width` in `font` would
// join with the line after them: a hard line break where the next line's
// first word still fits on the line is a break inside a paragraph, and the
// viewer's own wrapping then leaves a short line before it. Lines that start
// a paragraph on purpose are those after a blank line and those that start
// with a blank, a dash or a number ("2. ").
inline std::vector<std::u16string> BreaksInsideParagraphs(const std::u16string& text,
                                                          const plat::Font& font, int width) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    plat::Bitmap surface = plat::Bitmap::create(1, 1);
    plat::Dc dc(surface);
    dc.select_font(font);
    const auto height = [&](const std::u16string& s) {
        plat::Rect r{0, 0, width, 0};
        dc.draw_text(s, r,
                     plat::DT_LEFT | plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_CALCRECT);
        return r.height();
    };
    const auto starts_paragraph = [](const std::u16string& line) {
        const char16_t c = line[0];
        if (c == u' ' || c == u'\t' || c == u'-' || c == u'\u3000') return true;
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') ++digits;
        return digits > 0 && digits < line.size() && line[digits] == u'.';
    };
    std::vector<std::u16string> found;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        const std::u16string& next = lines[i + 1];
        if (line.empty() || next.empty() || starts_paragraph(next)) continue;
        // A word of an ideographic script is one character and needs no
        // blank before it.
        const bool ideograph = next[0] >= u'\u2e80';
        const std::u16string word = ideograph ? next.substr(0, 1) : next.substr(0, next.find(u' '));
        if (height(line + (ideograph ? u"" : u" ") + word) == height(line)) found.push_back(line);
    }
    return found;
}

class DialogFit {
  public:
    // Every overflow, one a line.
    std::string Report() const {
        std::string report;
        for (const std::string& f : failures) report += f + "\n";
        return report;
    }

    // Measures every visible control of `dialog`; an overflow becomes a line
    // of the report.
    void Check(plat::CWnd* dialog, const std::string& name) {
        ASSERT_NE(dialog, nullptr) << name;
        ++checked;
        for (plat::Window* w : dialog->children()) {
            auto* control = plat::CWnd::FromHandle(w);
            if (!control || !w->is_visible()) continue;
            const std::string kind = w->class_name();
            const plat::Rect r = control->GetClientRect();
            const std::string where = name + " control " + std::to_string(control->GetDlgCtrlID());
            if (kind == "STATIC") {
                Measure(where, control->GetWindowText(), control->GetFont(), r,
                        plat::DT_LEFT | plat::DT_WORDBREAK | plat::DT_NOPREFIX);
            } else if (kind == "EDIT") {
                const bool lines = w->style() & plat::ES_MULTILINE;
                Measure(where, control->GetWindowText(), control->GetFont(),
                        r.inflate(-kInnerMargin, 0),
                        plat::DT_LEFT | plat::DT_NOPREFIX |
                            (lines ? plat::DT_WORDBREAK : plat::DT_SINGLELINE));
            } else if (kind == "SysListView32") {
                // Each cell of a report list against its column.
                auto* list = dynamic_cast<plat::CListCtrl*>(control);
                ASSERT_NE(list, nullptr) << where;
                plat::CHeaderCtrl* header = list->GetHeaderCtrl();
                for (int i = 0; header && i < list->GetItemCount(); ++i)
                    for (int c = 0; c < header->GetItemCount(); ++c) {
                        const plat::Rect cell = header->GetItemRect(c);
                        Measure(
                            where + " row " + std::to_string(i) + " column " + std::to_string(c),
                            list->GetItemText(i, c), control->GetFont(),
                            {cell.left + plat::CListCtrl::kTextInset, 0,
                             cell.right - plat::CListCtrl::kTextInset, 20},
                            plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
                    }
            } else if (kind == "LISTBOX") {
                auto* list = dynamic_cast<plat::CListBox*>(control);
                ASSERT_NE(list, nullptr) << where;
                for (int i = 0; i < list->GetCount(); ++i)
                    Measure(where + " row " + std::to_string(i), list->GetText(i),
                            control->GetFont(), list->GetItemRect(i).inflate(-kInnerMargin, 0),
                            plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
            }
        }
    }

    // Measures the captions of a bar of keys (the soft keys a dialog
    // labels).
    void CheckKeys(const CScreenWidget* bar, const std::string& name) {
        ASSERT_NE(bar, nullptr) << name;
        DrawnTexts texts;
        bar->CollectTexts(texts);
        for (const DrawnText& t : texts)
            if (t.caption) Measure(name + " " + t.where, t);
    }

    void Measure(const std::string& where, const core::Text& text, const plat::Font& font,
                 const plat::Rect& box, uint32_t format) {
        DrawnText t;
        t.text = text;
        t.font = font;
        t.box = box;
        t.format = format;
        Measure(where, t);
    }
    void Measure(const std::string& where, DrawnText t) {
        if (t.text.empty()) return;
        ++measured;
        t.where = where;
        const TextOverflow o = MeasureOverflow(t);
        if (o.Fits()) return;
        failures.push_back(where + ": \"" + plat::to_utf8(t.text) + "\" is " +
                           std::to_string(o.width) + " px too wide, " + std::to_string(o.height) +
                           " px too tall");
    }

    int checked = 0;
    int measured = 0;
    std::vector<std::string> failures;
};

}  // namespace dialog_fit
