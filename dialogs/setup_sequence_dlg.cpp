/*
 * Shows one stored setup's settings as labelled rows in a list box, with the file names of the
 * setups before and after it in the chain beside the list. FillRows builds the rows from
 * setup_lines::LineText for the viewed setup. It puts one tab stop past the widest label and
 * breaks long values into extra rows. Every row carries its line index as item data. Arrows and
 * the wheel move the selection with wrap, and after each move ShowRowHelp posts that line's help
 * text to the list's parent. The previous and next neighbours are found by walking the chain from
 * m_pFirst, wrapping at both ends.
 */
#include "dialogs/setup_sequence_dlg.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/app_commands.h"
#include "core/res_string.h"
#include "dialogs/dialog_services.h"
#include "dialogs/setup_lines.h"
#include "files/meas_setup.h"
#include "files/setup_entry.h"
#include "platform/framework/controls.h"

namespace {

constexpr uint32_t kNextText = 64368, kPreviousText = 64367;
constexpr uint32_t kBlankLabel = 184;
constexpr int kTabGap = 8;     // pixels between the widest label and the values
constexpr int kRowMargin = 2;  // a value keeps this far from the list's right edge

// A value cut into pieces that each fit `room` pixels: each piece as long as
// fits, ending after its last folder separator or blank when it has one.
// Without room (a list not laid out) the value stays whole.
std::vector<core::Text> BreakValue(const core::Text& value, const plat::Font& font, int room) {
    // Example with 10 px per character, room 60 and value "ab cdefgh" (90 px): fit grows to 6 ("ab
    // cde"), the last blank at index 2 cuts it to "ab ", and the remaining "cdefgh" (60 px) fits
    // and ends the loop. The parts are "ab " and "cdefgh".
    std::vector<core::Text> parts;
    size_t start = 0;
    while (room > 0 && start < value.size() && font.text_extent(value.substr(start)).cx > room) {
        // fit starts at 1 even when one character is wider than room, so each pass consumes at
        // least one character and the loop ends.
        size_t fit = 1;
        while (start + fit < value.size() &&
               font.text_extent(value.substr(start, fit + 1)).cx <= room)
            ++fit;
        const size_t mark = value.substr(start, fit).find_last_of(u"\\ ");
        // A separator at index 0 is not used as the cut point, so the piece keeps the characters
        // that fit after it.
        if (mark != core::Text::npos && mark > 0) fit = mark + 1;
        parts.push_back(value.substr(start, fit));
        start += fit;
    }
    // The remainder is always pushed, so a value that fits gives one part and an empty value gives
    // one empty part; every line still gets a row.
    parts.push_back(value.substr(start));
    return parts;
}

// call_once registers the layout once per process. The list is in the middle, the previous label
// and edit are on the left, the next label and edit are on the right, and the spare label is at
// the lower right.
void RegisterSequenceTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate t;
        t.id = CSetupSequenceDlg::IDD;
        t.style = WS_CHILD;
        t.x = 1;
        t.y = 53;
        t.cx = 399;
        t.cy = 215;
        t.font_face = u"System";
        t.point_size = 8;
        const uint32_t edit = ES_READONLY | ES_LEFT | ES_MULTILINE | WS_BORDER;
        t.items = {
            {"LISTBOX", u"", CSetupSequenceDlg::kLinesId,
             WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 79, 17,
             232, 191},
            {"STATIC", u"Previous Setup:", CSetupSequenceDlg::kPreviousLabel, SS_LEFT, 10, 15, 55,
             25},
            {"EDIT", u"", CSetupSequenceDlg::kPreviousEdit, edit, 8, 46, 64, 35},
            {"STATIC", u"Next Setup:", CSetupSequenceDlg::kNextLabel, SS_LEFT, 322, 15, 71, 25},
            {"EDIT", u"", CSetupSequenceDlg::kNextEdit, edit, 322, 46, 71, 35},
            {"STATIC", u"", CSetupSequenceDlg::kSpareLabel, SS_LEFT, 323, 176, 71, 29},
        };
        register_dialog_template(t);
    });
}

}  // namespace

// The basic controls and this template are registered before any window is created from IDD, and
// the three controls are bound to their ids for when the dialog's window exists.
CSetupSequenceDlg::CSetupSequenceDlg(plat::CWnd* parent)
    : CListDlg(IDD, parent, dialog_services::ColorSchemeHolder()),
      m_LineFont(dialog_services::UiFont(dialog_services::SmallFontWidth())) {
    plat::register_basic_controls();
    RegisterSequenceTemplate();
    m_LabelIds.fill(kBlankLabel);
    AttachControl(kLinesId, &m_Lines);
    AttachControl(kNextEdit, &m_NextEditCtl);
    AttachControl(kPreviousEdit, &m_PreviousEditCtl);
}

CSetupSequenceDlg::~CSetupSequenceDlg() = default;

void CSetupSequenceDlg::SetFirstEntry(ISetupEntry* first, ISetupEntry* viewed) {
    m_pFirst = first;
    m_pViewedEntry = viewed;
}

bool CSetupSequenceDlg::OnInitDialog() {
    // The base runs first; the labels below use its m_ListFont.
    CListDlg::OnInitDialog();
    m_Lines.SetFont(m_LineFont, false);
    // Filling with row 0 selected gives ShowRowHelp at the end a row to report.
    FillRows(0);
    m_Lines.SetFocus();
    for (int id : {kNextLabel, kPreviousLabel, kSpareLabel})
        if (plat::CWnd* label = GetDlgItem(id)) label->SetFont(m_ListFont, false);
    if (plat::CWnd* next = GetDlgItem(kNextLabel)) next->SetWindowText(LoadResString(kNextText));
    if (plat::CWnd* previous = GetDlgItem(kPreviousLabel))
        previous->SetWindowText(LoadResString(kPreviousText));
    m_NextEditCtl.SetFont(m_LineFont, false);
    m_PreviousEditCtl.SetFont(m_LineFont, false);
    ShowRowHelp();
    return true;
}

void CSetupSequenceDlg::DoDataExchange() {
    // The exists checks let this run while an edit has no window; the names are applied whenever
    // the window is there.
    if (m_NextEditCtl.exists()) m_NextEditCtl.SetWindowText(m_NextName);
    if (m_PreviousEditCtl.exists()) m_PreviousEditCtl.SetWindowText(m_PreviousName);
}

void CSetupSequenceDlg::FillRows(int select) {
    // Old rows are cleared first, so with no viewed setup the list stays empty. In that case the
    // side names and edits are left as they were.
    m_Lines.ResetContent();
    if (!m_pViewedSetup) return;
    const plat::Font& font = m_LineFont;
    std::vector<std::pair<int, core::Text>> rows;
    int widest = 0;
    for (int line = 0; line < setup_lines::kLineCount; ++line) {
        core::Text text = setup_lines::LineText(line, *m_pViewedSetup);
        // Lines with no text get no row. A text without a tab is measured whole as its label
        // (substr to npos).
        if (text.empty()) continue;
        const size_t tab = text.find(u'\t');
        widest = std::max(widest, font.text_extent(text.substr(0, tab)).cx);
        rows.emplace_back(line, std::move(text));
    }
    // One tab stop, in the list font's dialog units, a little past the
    // widest label.
    const int base = std::max(1, plat::dialog_base_units(m_LineFont).cx);
    m_Lines.SetTabStops({(widest + kTabGap) * 4 / base + 1});
    // A value wider than the room right of the stop goes on in the rows
    // below it, under itself; those rows belong to the same line.
    const int values_at = m_Lines.ColumnStarts(u"\t").back();
    // When this room comes out zero or negative, BreakValue leaves every value whole.
    const int room = m_Lines.GetItemRect(0).width() - kRowMargin - values_at;
    for (const auto& [line, text] : rows) {
        const size_t tab = text.find(u'\t');
        // A line without a tab has no label head, and its whole text is the value.
        core::Text head = tab == core::Text::npos ? core::Text() : text.substr(0, tab + 1);
        core::Text value = tab == core::Text::npos ? text : text.substr(tab + 1);
        for (const core::Text& part : BreakValue(value, font, room)) {
            const int index = m_Lines.AddString(head + part);
            // Every row of a line carries the same line index, so a continuation row gives the
            // same help as the labelled row.
            m_Lines.SetItemData(index, static_cast<uintptr_t>(line));
            // Continuation rows start with a bare tab, so their text begins in the value column.
            head = u"\t";
        }
    }
    if (m_pViewedEntry) {
        // Both neighbours wrap, so a chain of one entry shows its own name on both sides.
        ISetupEntry* previous = GetPreviousSetup(m_pViewedEntry);
        ISetupEntry* next = GetNextSetup(m_pViewedEntry);
        m_PreviousName = previous ? previous->GetEntryFileName() : std::u16string();
        m_NextName = next ? next->GetEntryFileName() : std::u16string();
    }
    DoDataExchange();
    m_Lines.SetCurSel(select);
}

int CSetupSequenceDlg::GetSelectedItemData() const {
    const int selected = m_Lines.GetCurSel();
    // -1 means no selection; otherwise the line index stored by FillRows.
    return selected < 0 ? -1 : static_cast<int>(m_Lines.GetItemData(selected));
}

void CSetupSequenceDlg::ShowRowHelp() {
    const int line = GetSelectedItemData();
    // Nothing is posted when there is no selection, no viewed setup, or (below) the line has a
    // negative help id.
    if (line < 0 || !m_pViewedSetup) return;
    const int32_t id = m_pViewedSetup->GetPropertyHelpId(line);
    if (id < 0) return;
    m_HelpText = LoadResString(static_cast<uint32_t>(id));
    // The parent gets its own copy: the dialog may be gone before it reads it.
    PostCommandObject<kCmdReadout>(m_pListParent, std::make_unique<core::Text>(m_HelpText));
}

ISetupEntry* CSetupSequenceDlg::GetNextSetup(ISetupEntry* entry) const {
    // For chain A→B→C: next(C) is A, next(null) is A, and an entry not in the chain also gives A.
    if (!entry) return m_pFirst;
    for (ISetupEntry* e = m_pFirst; e; e = e->GetNextEntry())
        if (e == entry) return e->GetNextEntry() ? e->GetNextEntry() : m_pFirst;
    return m_pFirst;
}

ISetupEntry* CSetupSequenceDlg::GetPreviousSetup(ISetupEntry* entry) const {
    ISetupEntry* walk = m_pFirst;
    if (!walk) return nullptr;
    // The first entry's predecessor is the last; the walk stops at the end.
    while (walk->GetNextEntry() && walk->GetNextEntry() != entry) walk = walk->GetNextEntry();
    return walk;
}

void CSetupSequenceDlg::Step(bool forward) {
    const int count = m_Lines.GetCount();
    if (count == 0) return;
    const int selected = m_Lines.GetCurSel();
    int row = 0;
    // Wraps at both ends: with 5 rows, forward from 4 gives 0 and back from 0 gives 4. With no
    // selection, either direction selects row 0.
    if (selected >= 0) row = forward ? (selected + 1) % count : (selected + count - 1) % count;
    m_Lines.SetCurSel(row);
}

void CSetupSequenceDlg::OnAction(int code) {
    switch (code) {
        case kActionFirst:
            // With no rows the selection is cleared (-1). For kActionLast an empty list gives
            // count − 1 = −1, which clears it the same way.
            m_Lines.SetCurSel(m_Lines.GetCount() ? 0 : -1);
            break;
        case kActionLast:
            m_Lines.SetCurSel(m_Lines.GetCount() - 1);
            break;
        case kActionRefill:
            FillRows(0);
            break;
        default:
            break;
    }
}

bool CSetupSequenceDlg::OnArrow(uint32_t key, bool pressed) {
    // Only presses act; a release returns false, so it is left to other handlers.
    if (!pressed) return false;
    switch (key) {
        case plat::VK_LEFT:
        case plat::VK_DOWN:
            Step(true);
            break;
        case plat::VK_UP:
        case plat::VK_RIGHT:
            Step(false);
            break;
        default:
            // Other keys return false and post no help.
            return false;
    }
    ShowRowHelp();
    return true;
}

bool CSetupSequenceDlg::OnWheel(int delta) {
    // A zero or positive delta steps forward, a negative one back. Focus returns to the list
    // afterwards.
    Step(delta >= 0);
    ShowRowHelp();
    m_Lines.SetFocus();
    return true;
}
