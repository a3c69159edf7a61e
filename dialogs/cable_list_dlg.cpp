#include "dialogs/cable_list_dlg.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "core/res_string.h"
#include "core/units.h"
#include "dialogs/dialog_services.h"
#include "files/lists/cable_type.h"
#include "platform/framework/controls.h"
#include "platform/text/number_text.h"
#include "platform/text/utf.h"
#include "widgets/text_shorten.h"

namespace {

constexpr int kTopKey = 3, kBottomKey = 4, kSelectKey = 5, kBackKey = 7;
constexpr int kCaptionHeight = 10;
// The rows' font (tenths of a point): nine loss columns fit the list.
constexpr uint32_t kRowFontSize = 70;
// Where the dialog stands on the screen.
constexpr int kLeft = 50, kTop = 50;
// The cells of a row: the name, Vp and the nine losses.
constexpr int kCells = 2 + CCableType::kColumns;
constexpr int kFirstLossCell = 2;
// Blank between two columns.
constexpr char16_t kColumnGap[] = u"   ";

// The frequency of a loss column in MHz, as it stands over the column.
core::Text ColumnFrequencyText(int column) {
    return plat::from_utf8(
        std::to_string(CCableType::kColumnHertz[static_cast<size_t>(column)] / 1000000));
}

void RegisterCableListTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate t;
        t.id = CCableListDlg::IDD;
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        t.cx = 370;
        t.cy = 210;
        t.caption = u"Cable List Dialog";
        t.items = {
            {"BUTTON", u"OK", plat::IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 69, 189, 50, 14},
            {"BUTTON", u"Cancel", plat::IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 263, 189, 50, 14},
            {"STATIC", u"", CCableListDlg::kHeaderId, SS_LEFT, 7, 3, 354, kCaptionHeight},
            {"STATIC", u"", CCableListDlg::kColumnsId, SS_LEFT, 94, 13, 267, 8},
            {"LISTBOX", u"", CCableListDlg::kListId,
             LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_TABSTOP, 7, 25,
             354, 162},
        };
        // The frequencies over the loss columns; they are placed over their
        // columns once the rows are known.
        for (int i = 0; i < CCableType::kColumns; ++i)
            t.items.push_back(
                {"STATIC", u"", CCableListDlg::kFirstFrequencyId + i, SS_LEFT, 94, 13, 20, 8});
        register_dialog_template(t);
    });
}

std::string Fixed(const char* conversion, double value) {
    return plat::format_number(conversion, value);
}

}  // namespace

// ------------------------------------------------------------ RecentCableIds

RecentCableIds& RecentCableIds::Get() {
    static RecentCableIds table;
    return table;
}

void RecentCableIds::Record(int32_t id) {
    const auto held = std::find(ids_.begin(), ids_.begin() + static_cast<ptrdiff_t>(count_), id);
    size_t last = static_cast<size_t>(held - ids_.begin());
    if (last == count_) {
        if (count_ < kMax) ++count_;
        last = count_ - 1;
    }
    // Everything before the id's old place (or before the end) moves down one.
    for (size_t i = last; i > 0; --i) ids_[i] = ids_[i - 1];
    ids_[0] = id;
}

// ------------------------------------------------------------ CCableListDlg

CCableListDlg::CCableListDlg(plat::CWnd* parent, CCableType** choice, bool metric)
    : CListBoxDlg(IDD, parent, kListId),
      m_ppChoice(choice),
      m_pInitial(choice ? *choice : nullptr),
      m_bMetric(metric) {
    plat::register_basic_controls();
    RegisterCableListTemplate();
}

CCableListDlg::~CCableListDlg() = default;

core::Text CCableListDlg::RowText(const CCableType& cable, bool metric) {
    std::string row = "\t" + Fixed("%2.1f", static_cast<double>(cable.GetVp()) * 100.0) + "%";
    for (int i = 0; i < CCableType::kColumns; ++i) {
        double loss = cable.GetColumnLoss(i);
        if (!metric) loss /= kFeetPerMetre;
        row += "\t" + Fixed("%1.4f", loss);
    }
    return u"  " + cable.GetName() + plat::from_utf8(row);
}

bool CCableListDlg::OnInitDialog() {
    CListBoxDlg::OnInitDialog();
    static constexpr uint32_t kLabels[] = {kBlankLabel,  kBlankLabel,  kBlankLabel, kTopLabel,
                                           kBottomLabel, kSelectLabel, kBlankLabel, kBackLabel};
    ShowSoftKeyLabels(m_pSoftKeys, kLabels);
    SetWindowText(LoadResString(kCaptionText));
    const uint32_t loss_unit = m_bMetric ? UNIT_DB_PER_METRE : UNIT_DB_PER_FOOT;
    SetItemText(kHeaderId, LoadResString(kHeaderText) + u" " + LossUnitText(loss_unit));
    // The row of frequencies says its unit over the names.
    SetItemText(kColumnsId, FrequencyUnitName(FREQ_MHZ));
    for (int i = 0; i < CCableType::kColumns; ++i)
        SetItemText(kFirstFrequencyId + i, ColumnFrequencyText(i));
    SetItemText(plat::IDOK, LoadResString(kOkText));
    SetItemText(plat::IDCANCEL, LoadResString(kCancelText));
    m_RowFont = dialog_services::UiFont(kRowFontSize);
    if (m_RowFont) {
        m_List.SetFont(m_RowFont, true);
        for (int id = kFirstFrequencyId; id < kFirstFrequencyId + CCableType::kColumns; ++id)
            if (plat::CWnd* item = GetDlgItem(id)) item->SetFont(m_RowFont);
        for (int id : {kHeaderId, kColumnsId})
            if (plat::CWnd* item = GetDlgItem(id)) item->SetFont(m_RowFont);
    }
    FillList(0);
    LayOutColumns();
    const plat::Rect r = GetWindowRect();
    MoveWindow({kLeft, kTop, kLeft + r.right - r.left, kTop + r.bottom - r.top});
    RedrawSoftKeys();
    return false;
}

void CCableListDlg::AddCableRow(CCableType* cable) {
    const int row = m_List.AddString(RowText(*cable, m_bMetric));
    m_List.SetItemData(row, reinterpret_cast<uintptr_t>(cable));
}

void CCableListDlg::FillList(int default_row) {
    m_List.ResetContent();
    m_nSeparatorRow = -1;
    if (!m_pHead) return;
    int first_cable_row = -1;
    const RecentCableIds& recent = RecentCableIds::Get();
    for (size_t i = 0; i < recent.Count(); ++i) {
        if (CCableType* cable = m_pHead->FindById(recent.At(i))) {
            AddCableRow(cable);
            if (first_cable_row < 0) first_cable_row = m_List.GetCount() - 1;
        }
    }
    // The dashes carry no cable: that is how a selection knows them.
    if (recent.Count()) m_nSeparatorRow = m_List.AddString(core::Text(kSeparatorLength, u'-'));
    for (CCableType* cable = m_pHead; cable; cable = cable->GetNext()) {
        AddCableRow(cable);
        if (first_cable_row < 0) first_cable_row = m_List.GetCount() - 1;
    }
    m_List.SetCurSel(first_cable_row >= 0 ? first_cable_row : default_row);
}

void CCableListDlg::LayOutColumns() {
    const plat::Font font = m_List.GetFont();
    const auto width = [&](std::u16string_view text) { return font.text_extent(text).cx; };
    const auto cells = [](const std::u16string& row) {
        std::vector<std::u16string> out;
        size_t pos = 0;
        for (size_t tab = row.find(u'\t'); tab != std::u16string::npos;
             tab = row.find(u'\t', pos)) {
            out.push_back(row.substr(pos, tab - pos));
            pos = tab + 1;
        }
        out.push_back(row.substr(pos));
        return out;
    };
    // Each column is as wide as its widest cell; a loss column at least as
    // wide as its frequency.
    std::array<int, kCells> widths{};
    for (int i = 0; i < CCableType::kColumns; ++i)
        widths[kFirstLossCell + i] = width(ColumnFrequencyText(i));
    for (int r = 0; r < m_List.GetCount(); ++r) {
        if (r == m_nSeparatorRow) continue;
        const std::vector<std::u16string> row = cells(m_List.GetText(r));
        for (size_t c = 0; c < row.size() && c < kCells; ++c)
            widths[c] = std::max(widths[c], width(row[c]));
    }
    // The list's own stops: its first column starts at its indent, and the
    // text keeps as far from the right edge.
    const std::u16string empty_cells(kCells - 1, u'\t');
    const int indent = m_List.ColumnStarts(u"").front();
    const int base = std::max(1, plat::dialog_base_units(font).cx);
    // A stop in dialog units lands up to a quarter of the base unit past
    // the pixel asked for.
    const int slack = base / 4 + 1;
    const int gap = width(kColumnGap);
    int after_names = 0;
    for (int c = 1; c < kCells; ++c) after_names += gap + slack + widths[c];
    const int name_room = m_List.GetClientRect().width() - 2 * indent - after_names;
    if (widths[0] > name_room) {
        // The names give way to the losses: each too long a name is
        // shortened to the room left.
        for (int r = 0; r < m_List.GetCount(); ++r) {
            if (r == m_nSeparatorRow) continue;
            const std::u16string text = m_List.GetText(r);
            const size_t tab = text.find(u'\t');
            const core::Text name = text.substr(0, tab);
            if (width(name) <= name_room) continue;
            const uintptr_t data = m_List.GetItemData(r);
            const int selected = m_List.GetCurSel();
            m_List.DeleteString(r);
            m_List.InsertString(
                r, ShortenToFit(name, font, std::max(0, name_room)) + text.substr(tab));
            m_List.SetItemData(r, data);
            m_List.SetCurSel(selected);
        }
        widths[0] = std::max(0, name_room);
    }
    std::vector<int> stops;
    int x = indent + widths[0] + gap;
    for (int c = 1; c < kCells; ++c) {
        // The stop at or right of x, in dialog units from the indent.
        stops.push_back(((x - indent) * 4 + base - 1) / base);
        m_List.SetTabStops(stops);
        x = m_List.ColumnStarts(empty_cells)[static_cast<size_t>(c)] + widths[c] + gap;
    }
    // Each header stands where the list draws its column.
    const std::vector<int> starts = m_List.ColumnStarts(empty_cells);
    plat::CWnd* unit = GetDlgItem(kColumnsId);
    if (!unit) return;
    plat::Rect header = unit->GetWindowRect();
    plat::Point top_left{header.left, header.top};
    ScreenToClient(top_left);
    const auto place = [&](plat::CWnd* item, int cell, int cell_width) {
        plat::Point at{starts[static_cast<size_t>(cell)], 0};
        m_List.ClientToScreen(at);
        ScreenToClient(at);
        item->MoveWindow({at.x, top_left.y, at.x + cell_width, top_left.y + header.height()});
    };
    place(unit, 0, widths[0]);
    for (int i = 0; i < CCableType::kColumns; ++i)
        if (plat::CWnd* item = GetDlgItem(kFirstFrequencyId + i))
            place(item, kFirstLossCell + i, widths[kFirstLossCell + i]);
}

bool CCableListDlg::OnSoftKey(int index, bool pressed) {
    if (index == kTopKey || index == kBottomKey) return false;  // the list moves on the press
    if (pressed) return false;
    if (index == kSelectKey) {
        OnSelect();
        return true;
    }
    if (index == kBackKey) {
        OnCancel();
        return true;
    }
    return true;
}

void CCableListDlg::OnSelect() {
    const int row = m_List.GetCurSel();
    if (row < 0) {
        Finish(nullptr);
        return;
    }
    CCableType* choice = m_ppChoice ? *m_ppChoice : m_pInitial;
    auto* cable = reinterpret_cast<CCableType*>(m_List.GetItemData(row));
    if (cable) {
        choice = cable;
        RecentCableIds::Get().Record(cable->GetId());
    }
    if (m_ppChoice) *m_ppChoice = choice;
    Finish(choice);
}

void CCableListDlg::OnCancel() {
    if (m_ppChoice && m_List.GetCurSel() >= 0) *m_ppChoice = m_pInitial;
    StopCaptureWatch();
    EndDialog(plat::IDCANCEL);
}

void CCableListDlg::SetItemText(int id, const core::Text& text) {
    if (plat::CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

void CCableListDlg::Finish(CCableType* choice) {
    StopCaptureWatch();
    EndDialog(choice ? plat::IDOK : plat::IDCANCEL);
}
