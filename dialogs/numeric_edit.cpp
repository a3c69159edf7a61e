/*
 * Keypad number edits: CNumericEdit holds the shared caret, selection, sign and key handling, and
 * CDoubleEdit and CIntegerEdit add the range, the steps and the character filtering. A text is
 * read by ParseRealText or ParseWholeText, checked by Validate against the range, and on refusal
 * replaced by a limit or the default with a beep and full selection. m_bSelectAll records that the
 * whole text is selected after such a replacement, so the next digit starts a new number.
 * CDoubleEdit also remembers a limit it showed (m_Shown) so that an unchanged shown text reads as
 * the exact limit rather than its rounded text.
 */
#include "dialogs/numeric_edit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "core/text.h"
#include "platform/framework/list_ctrl.h"
#include "platform/framework/system_services.h"

namespace {

// The program's edit brush (see CreateEditBrush); UI thread.
std::unique_ptr<plat::Brush> g_editBrush;

// The 8-bit form of the text from its first non-blank character.
std::string NumberBytes(std::u16string_view text) {
    std::string s = core::LowBytes(text);
    // The blanks skipped are the ones isspace knows in the C locale, so "  12" reads as 12 and an
    // all-blank text becomes empty.
    const size_t first = s.find_first_not_of(" \t\n\r\f\v");
    return first == std::string::npos ? std::string() : s.substr(first);
}

void Beep() {
    plat::message_beep(plat::MB_ICONEXCLAMATION);
}

}  // namespace

std::optional<double> ParseRealText(std::u16string_view text) {
    const std::string s = NumberBytes(text);
    double v = 0;
    // from_chars stops at the first character that cannot continue the number, so "12.5kg" reads
    // 12.5; an empty or non-numeric text gives invalid_argument.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // end != s.data() guarantees s is not empty before s.front() is read. For "5e400" the whole
    // part "5e400" holds a nonzero digit, giving infinity; for "0.001e-400" the whole part "0"
    // gives zero.
    if (ec == std::errc::result_out_of_range && end != s.data()) {
        // Beyond the double range: infinity when the whole part is not 0,
        // else (a fraction too small to hold) zero.
        const bool negative = s.front() == '-';
        const std::string_view number(s.data(), static_cast<size_t>(end - s.data()));
        // With no point, find gives npos and min makes point the full length, so the whole number
        // counts as its whole part.
        const size_t point = std::min(number.find('.'), number.size());
        const bool whole = number.substr(0, point).find_first_of("123456789") != std::string::npos;
        const double magnitude = whole ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc()) return std::nullopt;
    return v;
}

std::optional<int64_t> ParseWholeText(std::u16string_view text) {
    std::string s = NumberBytes(text);
    // from_chars rejects a leading '+', so it is dropped here; "+42" reads 42.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // For "-99999999999999999999" the result is INT64_MIN; a positive overflow gives INT64_MAX, so
    // callers see a number beyond any 32-bit limit rather than no number.
    if (ec == std::errc::result_out_of_range) {
        return !s.empty() && s.front() == '-' ? std::numeric_limits<int64_t>::min()
                                              : std::numeric_limits<int64_t>::max();
    }
    if (ec != std::errc()) return std::nullopt;
    return v;
}

// --- CNumericEdit ------------------------------------------------------------

void CNumericEdit::CreateEditBrush() {
    // Made only once; a second call keeps the existing brush.
    if (!g_editBrush) g_editBrush = std::make_unique<plat::Brush>(plat::Brush::solid(EditColor()));
}

void CNumericEdit::DeleteEditBrush() {
    g_editBrush.reset();
}

bool CNumericEdit::HasEditBrush() {
    return g_editBrush != nullptr;
}

plat::COLORREF CNumericEdit::EditColor() {
    return plat::GetSysColor(plat::COLOR_ACTIVEBORDER);
}

const plat::Brush* CNumericEdit::CtlColor(plat::Dc* dc, uint32_t ctl_message) {
    // Read-only edits keep the platform's colours; only editable ones get the edit colour.
    if (IsReadOnly()) return CEdit::CtlColor(dc, ctl_message);
    // Built on the first call and kept for the program's life, so a brush is always returned even
    // before CreateEditBrush or after DeleteEditBrush.
    static const plat::Brush kStandIn = plat::Brush::solid(EditColor());
    if (dc) {
        dc->set_text_color(kEditTextColor);
        dc->set_bk_color(EditColor());
    }
    return g_editBrush ? g_editBrush.get() : &kStandIn;
}

void CNumericEdit::Activate() {
    SetFocus();
    HideCaret();
    const int len = static_cast<int>(GetWindowText().size());
    SetSel(len, len);
}

void CNumericEdit::Reactivate() {
    // A call after the window is gone would act on no control.
    if (!exists()) return;
    Activate();
    // Activate put the caret at the end; a refused or stepped value that had been wholly selected
    // is selected again so the next digit still replaces it.
    if (m_bSelectAll) SetSel(0, -1);
}

void CNumericEdit::SetText(std::u16string_view text) {
    SetWindowText(text);
    const int len = static_cast<int>(text.size());
    SetSel(len, len);
}

bool CNumericEdit::HasSelection() const {
    int s, e;
    GetSel(s, e);
    return s != e;
}

bool CNumericEdit::DeleteSelection() {
    // With nothing selected the select-all flag is left as it is.
    if (!HasSelection()) return false;
    ReplaceSel(u"");
    m_bSelectAll = false;
    return true;
}

bool CNumericEdit::HoldsOutsideSelection(char16_t ch) const {
    const std::u16string text = GetWindowText();
    int s, e;
    GetSel(s, e);
    // s and e split the text into the parts a typed character would not replace. For "1.5" with
    // ".5" selected, before is "1" and after is empty, so a '.' is allowed.
    const auto before = std::u16string_view(text).substr(0, static_cast<size_t>(s));
    const auto after = std::u16string_view(text).substr(static_cast<size_t>(e));
    return before.find(ch) != std::u16string_view::npos ||
           after.find(ch) != std::u16string_view::npos;
}

// Hands the character to the base edit's own OnChar with a repeat count of 1, past the filtering
// in the subclasses' OnChar.
void CNumericEdit::InsertChar(char16_t ch) {
    // A control character (backspace) that removed a selection has done
    // its work; anything else is then typed at the caret.
    if (DeleteSelection() && ch < u' ') return;
    SetSel(-1, 0);
    CEdit::OnChar(ch, 1, 0);
}

void CNumericEdit::AddMinus() {
    // With the whole text selected (after a refusal or a step), "-" turns "5.0" into a lone "-"
    // ready for a new number.
    DeleteSelection();
    const std::u16string text = GetWindowText();
    // SetText puts the caret after the text, so the digits typed next follow it.
    if (text.find(u'-') == std::u16string::npos) SetText(u"-" + text);
}

void CNumericEdit::RemoveMinus() {
    // A selected "-5" is replaced by "-", as AddMinus does, rather than losing only its sign.
    if (HasSelection()) {
        AddMinus();
        return;
    }
    std::u16string text = GetWindowText();
    if (const size_t at = text.find(u'-'); at != std::u16string::npos) {
        text.erase(at, 1);
        SetText(text);
    }
}

void CNumericEdit::SelectAll() {
    SetSel(0, -1);
    m_bSelectAll = true;
}

bool CNumericEdit::Refused() {
    Beep();
    SelectAll();
    // Returns false so that Validate can end with return Refuse(...).
    return false;
}

void CNumericEdit::OnWheel(uint32_t, int delta, int, int) {
    // A delta of 0 counts as a step down.
    StepBy(delta > 0 ? 1 : -1, true);
}

// In this class the limit and step actions do nothing; the derived edits supply them.
void CNumericEdit::ShowLimit(bool) {}
void CNumericEdit::StepBy(int, bool) {}

void CNumericEdit::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
    switch (key) {
        case plat::VK_LEFT:
        case plat::VK_RIGHT:
            // Left and Right never reach the base edit, so they do not move the caret.
            ShowLimit(key == plat::VK_RIGHT);
            return;
        case plat::VK_UP:
        case plat::VK_DOWN:
            StepBy(key == plat::VK_UP ? 1 : -1, false);
            return;
        default:
            CEdit::OnKeyDown(key, repeat, flags);
    }
}

bool CNumericEdit::OnMouseWheel(uint32_t flags, int delta, plat::Point screen) {
    OnWheel(flags, delta, screen.x, screen.y);
    // The message's default processing still runs after the step, and true reports the wheel as
    // handled.
    Default();
    return true;
}

// --- CDoubleEdit -------------------------------------------------------------

namespace {

// The decimals a fixed-point format ("%7.1f") prints; -1 for any other.
int FixedDecimals(const std::string& format) {
    // "%7.1f" gives 1, "%5.2lf" gives 2 and "%.f" gives 0; "%d" or a format with no point gives
    // -1. Digits are read only up to the first non-digit after the point.
    const size_t point = format.find('.');
    if (point == std::string::npos || format.empty() || format.back() != 'f') return -1;
    int n = 0;
    for (size_t i = point + 1; i < format.size() && std::isdigit(uint8_t(format[i])); ++i)
        n = n * 10 + (format[i] - '0');
    return n;
}

}  // namespace

std::u16string CDoubleEdit::Format(double value) const {
    // A value half way between two last digits (7.25 in tenths) rounds away
    // from zero, as the screens round, not to the even digit printf takes.
    const int decimals = FixedDecimals(m_Format);
    // Rounding is done only for 0 to 9 decimals and finite values; other formats and infinities go
    // to FormatText unchanged.
    if (decimals >= 0 && decimals <= 9 && std::isfinite(value)) {
        const double scale = std::pow(10.0, decimals);
        // For 7.25 with one decimal: 72.5 rounds to 73, giving 7.3; -7.25 gives -7.3, since round
        // goes away from zero.
        value = std::round(value * scale) / scale;
    }
    return core::FormatText(m_Format.c_str(), value);
}

void CDoubleEdit::SetValue(double value) {
    // Any remembered limit is dropped, because the new text is a value, not a limit.
    m_Shown.reset();
    SetText(Format(value));
    SetSel(-1, 0);
    m_bSelectAll = false;
}

const CDoubleEdit::ShownLimit* CDoubleEdit::LimitOnShow() const {
    // Any edit that changes the text ends the limit's hold. With a maximum of 27.389 shown as
    // "27.4", the unchanged text reads as 27.389.
    return m_Shown && GetWindowText() == m_Shown->text ? &*m_Shown : nullptr;
}

bool CDoubleEdit::GetValue(double& value) const {
    if (const ShownLimit* limit = LimitOnShow()) {
        value = limit->value;
        return true;
    }
    if (const auto v = ParseRealText(GetWindowText())) {
        value = *v;
        return true;
    }
    // The default is given only with the false answer; a caller that ignores false gets it as the
    // value.
    value = m_Default;
    return false;
}

double CDoubleEdit::Clamp(double value) const {
    // The maximum is applied first, so if the minimum is above the maximum the minimum wins.
    return std::max(std::min(value, m_Max), m_Min);
}

void CDoubleEdit::ShowExactLimit(double limit, bool refused_above) {
    // SetValue clears m_Shown, so the limit must be stored after it, with the text just shown.
    SetValue(limit);
    m_Shown = ShownLimit{GetWindowText(), limit, refused_above};
}

bool CDoubleEdit::Refuse(double shown, bool above) {
    // Only a limit is remembered exactly; the default is shown as a plain value.
    if (shown == m_Max || shown == m_Min)
        ShowExactLimit(shown, above);
    else
        SetValue(shown);
    return Refused();
}

bool CDoubleEdit::Validate() {
    // The flag describes only this call: it is cleared before each check.
    m_bTookRefusedMaximum = false;
    if (const ShownLimit* limit = LimitOnShow()) {
        // The limit shown stands: it is taken exactly, its text kept.
        m_bTookRefusedMaximum = limit->refused_above;
        return true;
    }
    double v = 0;
    // from_chars also accepts "nan", which no range holds, so it is refused as a text without a
    // number.
    if (!GetValue(v) || std::isnan(v)) return Refuse(m_Default);
    // A text beyond the double range reads as infinity and is refused here or below. With a range
    // of 0 to 10, 10.0000000005 is accepted; "1e400" shows 10 and beeps, and Enter on that
    // unchanged text then succeeds with TookRefusedMaximum true.
    if (v > m_Max + m_UpperTolerance) return Refuse(m_Max, true);
    if (v < m_Min - m_LowerTolerance) return Refuse(m_Min);
    // An accepted value is not clamped: within the tolerance it may lie just outside the range,
    // and it is only reformatted.
    SetValue(v);
    return true;
}

void CDoubleEdit::ResetToDefault() {
    SetValue(m_Default);
    SelectAll();
}

void CDoubleEdit::Step(double step) {
    double v = 0;
    // An unreadable text is replaced by the default, not stepped.
    if (!GetValue(v)) {
        ResetToDefault();
        return;
    }
    SetValue(v + step);
    // A step past a limit is refused back to it: with a maximum of 10, 9.5 stepped by 1 shows 10
    // with a beep.
    Validate();
    SelectAll();
}

void CDoubleEdit::ShowLimit(bool maximum) {
    // The limit is shown as chosen, not as refused, so a later Validate reports no refused
    // maximum.
    ShowExactLimit(maximum ? m_Max : m_Min, false);
    SelectAll();
}

void CDoubleEdit::StepBy(int direction, bool wheel) {
    // direction is 1 or -1, so a down step is the step's negative.
    Step(direction * (wheel ? m_WheelStep : m_ArrowStep));
}

void CDoubleEdit::OnChar(uint32_t ch, uint32_t, uint32_t) {
    // A typed character makes a new number, even one that reads as the
    // limit's text.
    m_Shown.reset();
    // Tested before any change, so '+' and '-' act on the sign the text shows now.
    const bool has_minus = GetWindowText().find(u'-') != std::u16string::npos;
    switch (ch) {
        case u'+':
            if (has_minus) {
                // The sign is removed only when the range has both signs; otherwise a negative
                // text keeps its minus.
                if (m_Max > 0 && m_Min < 0) RemoveMinus();
            } else if (m_Min < 0) {
                // With a minimum below zero and a maximum of 0 or less, '+' on an unsigned text
                // adds the minus, since only negatives are allowed.
                AddMinus();
            }
            return;
        case u'-':
            if (m_Min < 0) AddMinus();
            return;
        case u'.':
            // A second point is dropped, but one that replaces the selected point is allowed.
            if (!HoldsOutsideSelection(u'.')) InsertChar(u'.');
            return;
        default:
            // Digits and control characters such as backspace are typed; any other character is
            // dropped.
            if ((ch >= u'0' && ch <= u'9') || ch < u' ') InsertChar(static_cast<char16_t>(ch));
    }
}

// --- CIntegerEdit ------------------------------------------------------------

void CIntegerEdit::SetValue(int32_t value) {
    SetText(core::FormatText("%d", value));
    SetSel(-1, 0);
    m_bSelectAll = false;
}

std::optional<int64_t> CIntegerEdit::Read() const {
    return ParseWholeText(GetWindowText());
}

bool CIntegerEdit::GetValue(int32_t& value) const {
    const auto v = Read();
    if (!v) return false;
    // Clamped after the 64-bit read: "3000000000" gives 2147483647.
    value = static_cast<int32_t>(std::clamp<int64_t>(*v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    return true;
}

bool CIntegerEdit::Refuse(int32_t shown) {
    SetValue(shown);
    return Refused();
}

bool CIntegerEdit::Validate() {
    // The 64-bit reading is compared, so "99999999999" is above any 32-bit maximum.
    const auto v = Read();
    if (!v) return Refuse(m_Default);
    if (*v > m_Max) return Refuse(m_Max);
    if (*v < m_Min) return Refuse(m_Min);
    // An accepted text is left as typed; "007" stays "007".
    return true;
}

void CIntegerEdit::ResetToDefault() {
    SetValue(m_Default);
    SelectAll();
}

void CIntegerEdit::Step(int32_t step) {
    const auto v = Read();
    if (!v) {
        ResetToDefault();
        return;
    }
    // Within 64 bits the sum cannot overflow; Validate pulls it back.
    const int64_t sum = std::clamp<int64_t>(*v, INT32_MIN, INT32_MAX) + step;
    // Printed with %lld because the sum may not fit 32 bits: with a maximum of 100, "100" stepped
    // by 5 shows "105", which Validate refuses back to 100.
    SetText(core::FormatText("%lld", static_cast<long long>(sum)));
    Validate();
    SelectAll();
}

void CIntegerEdit::ShowLimit(bool maximum) {
    SetValue(maximum ? m_Max : m_Min);
    SelectAll();
}

void CIntegerEdit::StepBy(int direction, bool wheel) {
    Step(direction * (wheel ? m_WheelStep : m_ArrowStep));
}

void CIntegerEdit::OnChar(uint32_t ch, uint32_t, uint32_t) {
    const bool has_minus = GetWindowText().find(u'-') != std::u16string::npos;
    switch (ch) {
        case u'+':
            // '+' does nothing on a text without a minus, or when no negatives are allowed.
            if (!has_minus || m_Min >= 0) return;
            if (m_Max >= 1) {
                RemoveMinus();
            } else {
                // With no positive values allowed the minus stays; on a wholly selected "-5"
                // AddMinus leaves a lone "-".
                AddMinus();
            }
            return;
        case u'-':
            if (m_Min < 0) AddMinus();
            return;
        default:
            // Digits and control characters are typed; anything else, the point included, is
            // dropped.
            if ((ch >= u'0' && ch <= u'9') || ch < u' ') InsertChar(static_cast<char16_t>(ch));
    }
}
