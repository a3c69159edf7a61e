/*
 * Implements the edit control. It offers single-line typing with a caret, a selection and
 * horizontal scrolling, or a multi-line text that wraps to the client width and scrolls by whole
 * lines. The text itself lives in the window (GetWindowText/SetWindowText). The selection indices
 * are kept apart from it, so they are clamped against the current length whenever they are read.
 * Every edit made by a key or a message runs through replace_selection: it writes the new text,
 * moves the caret, calls scroll_to_caret and sends EN_CHANGE. Painting then places the text with
 * GetTextOrigin (from scroll_x_) or, when multi-line, from first_line_ over GetDisplayLines.
 */
#include "platform/framework/edit.h"

#include <algorithm>
#include <mutex>

#include "platform/framework/controls.h"
#include "platform/framework/dialog.h"
#include "platform/text/line_break.h"

namespace plat {

namespace {
constexpr COLORREF kEditBack = RGB(255, 255, 255);
constexpr int kCaretWidth = 1;
}  // namespace

bool CEdit::Create(uint32_t style, const Rect& r, CWnd* parent, int id) {
    // WS_CHILD is always added, so an edit is never created as a top-level window.
    return CWnd::Create("EDIT", u"", style | WS_CHILD, r, parent, id);
}

// The window text can change without going through this class, which leaves stale indices. This
// pulls both ends back into 0..length while keeping their order, so the caret stays at sel_end_.
void CEdit::clamp_selection() {
    const int len = static_cast<int>(GetWindowText().size());
    sel_start_ = std::clamp(sel_start_, 0, len);
    sel_end_ = std::clamp(sel_end_, 0, len);
}

// Answers the selection ordered and clamped without changing the stored ends. For example,
// sel_start_=5 and sel_end_=2 give start=2, end=5.
void CEdit::GetSel(int& start, int& end) const {
    const int len = static_cast<int>(GetWindowText().size());
    start = std::clamp(std::min(sel_start_, sel_end_), 0, len);
    end = std::clamp(std::max(sel_start_, sel_end_), 0, len);
}

void CEdit::SetSel(int start, int end, bool no_scroll) {
    const int len = static_cast<int>(GetWindowText().size());
    // Any negative start collapses the selection onto the clamped caret, whatever end is.
    if (start < 0) {
        // Removes the selection; the caret stays.
        clamp_selection();
        sel_start_ = sel_end_;
    } else {
        // Only the upper bound is clamped here, since start is known to be non-negative. A start
        // after end is kept as given, and the caret goes to end.
        sel_start_ = std::min(start, len);
        sel_end_ = end < 0 ? len : std::min(end, len);
    }
    if (!no_scroll) scroll_to_caret();
    Invalidate();
}

void CEdit::replace_selection(std::u16string_view text, bool notify_change) {
    int start, end;
    GetSel(start, end);
    std::u16string now = GetWindowText();
    // room is how many characters fit once the selection is gone. For example, with limit_=10, a
    // 10-character text and 3 characters selected, room=3.
    const int room = limit_ - (static_cast<int>(now.size()) - (end - start));
    if (room <= 0 && !text.empty() && start == end) return;  // full: typing stops
    if (static_cast<int>(text.size()) > room)
        text = text.substr(0, static_cast<size_t>(std::max(0, room)));
    now.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    SetWindowText(now);
    // The caret lands just after the inserted text, with nothing selected.
    sel_start_ = sel_end_ = start + static_cast<int>(text.size());
    scroll_to_caret();
    Invalidate();
    if (notify_change) notify(EN_CHANGE);
}

// The flag is not used; a replacement made through this method or EM_REPLACESEL always sends
// EN_CHANGE.
void CEdit::ReplaceSel(std::u16string_view text, bool) {
    replace_selection(text, true);
}

void CEdit::LimitText(int max_chars) {
    // Zero or a negative count restores kDefaultLimit rather than allowing no characters at all.
    limit_ = max_chars <= 0 ? kDefaultLimit : max_chars;
}

void CEdit::SetReadOnly(bool on) {
    set_style(on ? style() | ES_READONLY : style() & ~ES_READONLY);
    Invalidate();
}

bool CEdit::IsReadOnly() const {
    return (style() & ES_READONLY) != 0;
}

void CEdit::HideCaret() {
    caret_shown_ = false;
    Invalidate(false);
}

void CEdit::ShowCaret() {
    caret_shown_ = true;
    Invalidate(false);
}

int CEdit::text_width(std::u16string_view text) const {
    return control_font(this).text_extent(text).cx;
}

// Answers the client x at which character 0 is drawn. Centred and right-aligned text never scrolls
// and is kept at least kMargin from the left edge.
int CEdit::GetTextOrigin() const {
    const int width = client_rect().width();
    const int full = text_width(GetWindowText());
    switch (style() & (ES_CENTER | ES_RIGHT)) {
        case ES_CENTER:
            return std::max(kMargin, (width - full) / 2);
        case ES_RIGHT:
            return std::max(kMargin, width - kMargin - full);
        default:
            // A text shorter than the last one never stays scrolled off.
            return kMargin - std::min(scroll_x_, std::max(0, full - text_room()));
    }
}

// The caret's x is the origin plus the width of the text before sel_end_, and its y centres one
// font line in the client height.
Point CEdit::GetCaretPos() const {
    const std::u16string text = GetWindowText();
    const int caret = std::clamp(sel_end_, 0, static_cast<int>(text.size()));
    const int line_h = control_font(this).metrics().height;
    return {GetTextOrigin() +
                text_width(std::u16string_view(text).substr(0, static_cast<size_t>(caret))),
            (client_rect().height() - line_h) / 2};
}

void CEdit::scroll_to_caret() {
    // Only left-aligned single-line edits scroll horizontally, which matches GetTextOrigin
    // ignoring scroll_x_ for the other alignments.
    if (multi_line() || (style() & (ES_CENTER | ES_RIGHT))) return;
    const std::u16string text = GetWindowText();
    const int caret = std::clamp(sel_end_, 0, static_cast<int>(text.size()));
    const int x = text_width(std::u16string_view(text).substr(0, static_cast<size_t>(caret)));
    const int room = text_room();
    // The scroll moves only as far as needed to bring the caret back into view. For example, with
    // room=150, scroll_x_=0 and the caret at x=180, scroll_x_ becomes 30. A caret left of the view
    // scrolls it so the caret sits at the left edge.
    if (x - scroll_x_ > room) scroll_x_ = x - room;
    if (x < scroll_x_) scroll_x_ = x;
    // Scrolled no further than the text's end needs: a text that fits
    // starts at the margin.
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, text_width(text) - room));
}

int CEdit::text_room() const {
    // The client width less both margins and one caret width, and never below 1. For example, a
    // width of 100 gives 93.
    return std::max(1, client_rect().width() - 2 * kMargin - kCaretWidth);
}

// Splits the text at '\n' into paragraphs, drops a trailing '\r' from each, then wraps each
// paragraph. An empty text yields one empty line, and a text ending in '\n' yields a final empty
// line.
std::vector<std::u16string> CEdit::GetDisplayLines() const {
    const Font font = control_font(this);
    // Unlike text_room, no caret width is reserved, because multi-line edits show no caret.
    const int room = std::max(1, client_rect().width() - 2 * kMargin);
    std::vector<std::u16string> lines;
    const std::u16string text = GetWindowText();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find(u'\n', pos);
        if (nl == std::u16string::npos) nl = text.size();
        std::u16string para = text.substr(pos, nl - pos);
        if (!para.empty() && para.back() == u'\r') para.pop_back();
        // Wrap where the paragraph is wider than the edit, at the last place
        // a line may break (a blank, or between CJK characters) that fits;
        // a word wider than the edit is cut.
        while (font.text_extent(para).cx > room) {
            size_t cut = para.size();
            // Shortens the candidate one character at a time until it fits. It stops at 1, so
            // every wrapped line takes at least one character, even one too wide to fit.
            while (cut > 1 && font.text_extent(std::u16string_view(para).substr(0, cut)).cx > room)
                --cut;
            size_t next = cut;
            // When a break is found before cut, the line ends at b.end and the remainder resumes
            // at b.next. Otherwise the word is cut at the fitting length and nothing is skipped.
            if (LineBreak b; last_line_break(para, cut, b)) {
                cut = b.end;
                next = b.next;
            }
            lines.push_back(para.substr(0, cut));
            para.erase(0, next);
        }
        lines.push_back(para);
        // This break ends the loop after the last paragraph; the while condition alone would not
        // stop it when the text ends exactly at its size.
        if (nl == text.size()) break;
        pos = nl + 1;
    }
    return lines;
}

// A single-line edit always counts as one line, whatever its text.
int CEdit::GetLineCount() const {
    return multi_line() ? static_cast<int>(GetDisplayLines().size()) : 1;
}

int CEdit::GetVisibleLineCount() const {
    // Guarded against a zero font height, and at least one line is reported even when the client
    // area is shorter than a line.
    const int h = std::max(1, control_font(this).metrics().height);
    return std::max(1, client_rect().height() / h);
}

int CEdit::LineScroll(int lines) {
    if (!multi_line()) return 0;
    // last_top keeps the last page full. For example, with 10 lines and 4 visible, first_line_
    // stays within 0..6.
    const int last_top = std::max(0, GetLineCount() - GetVisibleLineCount());
    // The sum is widened to long so a very large count cannot overflow int before it is clamped.
    const long target = static_cast<long>(first_line_) + lines;
    first_line_ = static_cast<int>(std::clamp<long>(target, 0, last_top));
    Invalidate();
    return first_line_;
}

void CEdit::notify(uint32_t code) {
    notify_parent(this, code);
}

intptr_t CEdit::WindowProc(uint32_t msg, uintptr_t wp, intptr_t lp) {
    switch (msg) {
        case EM_GETSEL: {
            int s, e;
            GetSel(s, e);
            // wp and lp, when non-zero, are taken as pointers that receive the ordered start and
            // end. The pair is also answered packed by make_lparam.
            if (wp) *reinterpret_cast<uint32_t*>(wp) = static_cast<uint32_t>(s);
            if (lp) *reinterpret_cast<uint32_t*>(lp) = static_cast<uint32_t>(e);
            return make_lparam(s, e);
        }
        case EM_SETSEL:
            // wp goes through intptr_t so a start of -1 keeps its sign and removes the selection.
            SetSel(static_cast<int>(static_cast<intptr_t>(wp)), static_cast<int>(lp));
            return 0;
        case EM_REPLACESEL:
            // lp is read as a char16_t string; a null lp is ignored.
            if (lp) ReplaceSel(reinterpret_cast<const char16_t*>(lp), wp != 0);
            return 0;
        case EM_LIMITTEXT:
            LimitText(static_cast<int>(wp));
            return 0;
        case EM_GETLIMITTEXT:
            return limit_;
        case EM_SCROLLCARET:
            scroll_to_caret();
            Invalidate();
            return 1;
        case EM_LINESCROLL:
            // The line count comes from lp. The reply says whether the edit is multi-line, not
            // whether it actually scrolled.
            LineScroll(static_cast<int>(lp));
            return multi_line() ? 1 : 0;
        case EM_GETLINECOUNT:
            return GetLineCount();
        case EM_GETFIRSTVISIBLELINE:
            return first_line_;
        case EM_SETREADONLY:
            SetReadOnly(wp != 0);
            return 1;
        default:
            return CWnd::WindowProc(msg, wp, lp);
    }
}

void CEdit::OnChar(uint32_t ch, uint32_t, uint32_t) {
    // Read-only and multi-line edits take no typed characters.
    if (IsReadOnly() || multi_line()) return;
    if (ch == u'\b') {
        int s, e;
        GetSel(s, e);
        // Backspace with no selection selects the character before the caret so it can be deleted.
        // At position 0 nothing is selected and nothing happens.
        if (s == e && s > 0) {
            sel_start_ = s - 1;
            sel_end_ = s;
        }
        if (sel_start_ != sel_end_) replace_selection(u"", true);
        return;
    }
    // Other control characters below space, such as tab and enter, are not inserted.
    if (ch < 0x20) return;
    const char16_t c = static_cast<char16_t>(ch);
    replace_selection(std::u16string_view(&c, 1), true);
}

void CEdit::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
    // clamp_selection runs before any key is handled, so the stored ends are valid indices for the
    // moves and the delete below.
    const int len = static_cast<int>(GetWindowText().size());
    clamp_selection();
    // Multi-line edits have no caret, so only the arrow and page keys act, and they scroll lines
    // instead of moving a position.
    if (multi_line()) {
        switch (key) {
            case VK_UP:
                LineScroll(-1);
                return;
            case VK_DOWN:
                LineScroll(1);
                return;
            case VK_PRIOR:
                LineScroll(-GetVisibleLineCount());
                return;
            case VK_NEXT:
                LineScroll(GetVisibleLineCount());
                return;
            default:
                CWnd::OnKeyDown(key, repeat, flags);
                return;
        }
    }
    int caret = sel_end_;
    switch (key) {
        case VK_LEFT:
            caret =
                sel_start_ != sel_end_ ? std::min(sel_start_, sel_end_) : std::max(0, caret - 1);
            break;
        case VK_RIGHT:
            caret =
                sel_start_ != sel_end_ ? std::max(sel_start_, sel_end_) : std::min(len, caret + 1);
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = len;
            break;
        case VK_DELETE:
            if (IsReadOnly()) return;
            // Delete with no selection selects the character after the caret; at the end of the
            // text there is nothing to select.
            if (sel_start_ == sel_end_ && caret < len) sel_end_ = caret + 1;
            replace_selection(u"", true);
            return;
        default:
            CWnd::OnKeyDown(key, repeat, flags);
            return;
    }
    // Every move collapses the selection onto the new caret; shift-selection is not handled.
    sel_start_ = sel_end_ = caret;
    scroll_to_caret();
    Invalidate();
}

void CEdit::OnSetFocus(WindowHandle) {
    Invalidate(false);
    notify(EN_SETFOCUS);
}

void CEdit::OnKillFocus(WindowHandle) {
    Invalidate(false);
    notify(EN_KILLFOCUS);
}

// Focus is taken before anything else, so a click on a multi-line edit still focuses it.
void CEdit::OnLButtonDown(uint32_t, Point p) {
    SetFocus();
    if (multi_line()) return;
    const std::u16string text = GetWindowText();
    const int origin = GetTextOrigin();
    int best = 0;
    int best_dist = std::abs(p.x - origin);
    // Measures every prefix and keeps the character boundary nearest to the click's x. Because the
    // comparison is strict, a tie keeps the earlier boundary.
    for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
        const int x =
            origin + text_width(std::u16string_view(text).substr(0, static_cast<size_t>(i)));
        if (std::abs(p.x - x) < best_dist) {
            best = i;
            best_dist = std::abs(p.x - x);
        }
    }
    sel_start_ = sel_end_ = best;
    Invalidate();
}

void CEdit::paint_single_line(Dc& dc, const Rect& r, COLORREF text_color) {
    const std::u16string text = GetWindowText();
    int s, e;
    GetSel(s, e);
    const int line_h = dc.font().metrics().height;
    const int y = (r.height() - line_h) / 2;
    const int origin = GetTextOrigin();
    const std::u16string_view v(text);
    const auto sz = [](int i) { return static_cast<size_t>(i); };
    const int x_s = origin + text_width(v.substr(0, sz(s)));
    const int x_e = origin + text_width(v.substr(0, sz(e)));
    // The clip is inset by one pixel so text scrolled past the edges cannot draw over the frame.
    dc.intersect_clip(r.inflate(-1, -1));
    dc.set_bk_mode(TRANSPARENT);
    dc.set_text_color(text_color);
    // The unselected text before and after the selection is drawn first. The selection's
    // background and its white text are then painted over the gap between x_s and x_e.
    dc.text_out(origin, y, v.substr(0, sz(s)));
    dc.text_out(x_e, y, v.substr(sz(e)));
    if (e > s) {
        dc.fill_rect({x_s, y, x_e, y + line_h}, kSelectionBack);
        dc.set_text_color(kSelectionText);
        dc.text_out(x_s, y, v.substr(sz(s), sz(e - s)));
    }
    const bool focused = focus_window() == this;
    // The caret is drawn only while this edit has focus, HideCaret has not been called, and the
    // edit is writable.
    if (focused && caret_shown_ && !IsReadOnly()) {
        const Point c = GetCaretPos();
        dc.fill_rect({c.x, y, c.x + kCaretWidth, y + line_h}, text_color);
    }
}

void CEdit::paint_multi_line(Dc& dc, const Rect& r) {
    const std::vector<std::u16string> lines = GetDisplayLines();
    const int line_h = std::max(1, dc.font().metrics().height);
    dc.intersect_clip(r.inflate(-1, -1));
    dc.set_bk_mode(TRANSPARENT);
    // Lines start half a margin down, which is 1 pixel with kMargin=3, and stop once y reaches the
    // bottom of the client area.
    int y = kMargin / 2;
    for (size_t i = static_cast<size_t>(first_line_); i < lines.size() && y < r.bottom; ++i) {
        int x = kMargin;
        const int w = text_width(lines[i]);
        // Alignment is worked out per line from that line's own width; ES_RIGHT wins when both
        // bits are set.
        if (style() & ES_CENTER) x = (r.width() - w) / 2;
        if (style() & ES_RIGHT) x = r.width() - kMargin - w;
        dc.text_out(x, y, lines[i]);
        y += line_h;
    }
}

void CEdit::OnPaint() {
    CPaintDC pdc(this);
    Dc& dc = pdc.dc();
    dc.select_font(control_font(this));
    // A read-only edit asks for static colours and falls back to the dialog face colour, so it
    // looks like a label. A writable edit falls back to white.
    const uint32_t ctl = IsReadOnly() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    const Brush fallback = Brush::solid(IsReadOnly() ? CDialog::kFaceColor : kEditBack);
    const Brush bg = control_colors(this, dc, ctl, fallback);
    // The text colour is read after control_colors, which is handed the dc, so a colour it sets is
    // the one used for the text.
    const COLORREF text_color = dc.text_color();
    const Rect r = client_rect();
    dc.fill_rect(r, bg);
    if (style() & WS_BORDER) dc.frame_rect(r, Brush::solid(kControlFrame));
    dc.set_text_color(text_color);
    if (multi_line()) {
        paint_multi_line(dc, r);
    } else {
        paint_single_line(dc, r, text_color);
    }
}

void register_edit_control() {
    // call_once registers the class only on the first call, however many times or from however
    // many threads this is called.
    static std::once_flag once;
    std::call_once(
        once, [] { register_control_class("EDIT", [] { return std::make_unique<CEdit>(); }); });
}

}  // namespace plat
