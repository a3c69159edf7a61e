/*
 * Lists measurement setups in a report list view, either as the setup list or, in file-manager
 * mode, as the file list screen's entries. Rows come from a chain of ISetupEntry starting at
 * m_pFirst. FillList rebuilds the rows and the m_Rows vector together, fits and shortens the
 * columns, and hands the first entry's texts to the current screen mode. The focused row is the
 * marked one. Up, Down and the wheel move it with wrap-around. Enter's release or a double click
 * chooses it. Reload asks the services for a chain sorted by m_SortMode.
 */
#include "dialogs/setup_select_dlg.h"

#include <algorithm>
#include <mutex>

#include "core/app_commands.h"
#include "core/posted_records.h"
#include "core/res_string.h"
#include "dialogs/dialog_services.h"
#include "dialogs/file_list_screen.h"
#include "dialogs/setup_texts.h"
#include "files/listed_setup.h"
#include "files/meas_setup.h"
#include "files/setup_entry.h"
#include "platform/framework/controls.h"
#include "platform/framework/list_ctrl.h"
#include "platform/framework/message_box.h"
#include "widgets/text_fit.h"
#include "widgets/text_shorten.h"

namespace {

constexpr uint32_t kSetupListColumns = 64275;    // file, frequency, mode, time
constexpr uint32_t kFileManagerColumns = 64274;  // file, frequency, time
constexpr uint32_t kUpdateFailed = 64253;
constexpr uint32_t kVnaText = 64514, kSpecText = 64513, kPowerText = 61228;
// The focused state, not the selection, is what MarkedRow reads as the marked row.
constexpr uint32_t kMark = plat::LVIS_FOCUSED;
// The column of the setups' frequency ranges, in both forms of the list.
constexpr int kFrequencyColumn = 1;
constexpr uint32_t kSelected = plat::LVIS_SELECTED;
// The slots of the texts handed to the screen: instrument, measurement,
// summary and the measurement's text.
constexpr int kInstrumentSlot = 0, kMeasurementSlot = 1, kSummarySlot = 2, kTextSlot = 5;

void RegisterSetupSelectTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate t;
        t.id = CSetupSelectDlg::IDD;
        t.style = WS_CHILD;
        t.x = 0;
        t.y = 53;
        t.cx = 404;
        t.cy = 258;
        t.font_face = u"System";
        t.point_size = 8;
        t.items = {
            {"SysListView32", u"List1", CSetupSelectDlg::kListId,
             WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 15, 10, 375,
             240},
        };
        register_dialog_template(t);
    });
}

// Any class other than the network and spectrum analyzer classes gets the power text.
core::Text ModeText(int32_t measurement_class) {
    switch (measurement_class) {
        case CMeasSetup::kClassVna:
            return LoadResString(kVnaText);
        case CMeasSetup::kClassSa:
            return LoadResString(kSpecText);
        default:
            return LoadResString(kPowerText);
    }
}

}  // namespace

CSetupSelectDlg::CSetupSelectDlg(plat::CWnd* parent, CColorScheme* const* scheme_holder,
                                 bool file_manager)
    : CListDlg(IDD, parent, scheme_holder),
      m_RowFont(dialog_services::UiFont(dialog_services::SmallFontHeight())),
      m_bFileManager(file_manager) {
    plat::register_basic_controls();
    RegisterSetupSelectTemplate();
    AttachControl(kListId, &m_List);
    if (m_bFileManager) {
        const IDialogServices* services = IDialogServices::current();
        // Without services or an owner, m_pFirst is left as it was.
        m_pOwner = services ? services->GetFileListScreen() : nullptr;
        if (m_pOwner) m_pFirst = m_pOwner->GetFirstFileEntry();
    }
}

CSetupSelectDlg::~CSetupSelectDlg() = default;

bool CSetupSelectDlg::OnInitDialog() {
    CListDlg::OnInitDialog();
    m_List.SetFont(m_RowFont, false);
    m_List.SetColumns(LoadResString(m_bFileManager ? kFileManagerColumns : kSetupListColumns));
    m_List.LoadColumnWidths();
    // Only the file-manager list is filled here; the setup list waits for Reload or the update
    // command.
    if (m_bFileManager) FillList();
    return true;
}

// ------------------------------------------------------------ rows

void CSetupSelectDlg::Reload() {
    IDialogServices* services = IDialogServices::current();
    // Without services, the chain is null and the list is filled empty.
    m_pFirst = services ? services->SortSetupList(m_SortMode) : nullptr;
    FillList();
    // Reload may run before the dialog window exists, so Invalidate waits for it.
    if (exists()) Invalidate();
}

void CSetupSelectDlg::FillList() {
    m_List.DeleteAllRows();
    // Rows and m_Rows are cleared together, so every row value indexes the new vector.
    m_Rows.clear();
    if (!m_pFirst) {
        // With no rows, nothing is marked. SelectHighlighted then clears m_pChosen and resets
        // m_CurrentRow to 0.
        SelectHighlighted();
    } else {
        for (ISetupEntry* e = m_pFirst; e; e = e->GetNextEntry()) {
            const core::Text frequency = setup_texts::FrequencyText(e->GetFrequencySpan());
            const core::Text time = setup_texts::FormatTimeStamp(e->GetEntryTime());
            std::vector<core::Text> texts = {e->GetEntryFileName(), frequency};
            if (!m_bFileManager) texts.push_back(ModeText(e->GetMeasurementClass()));
            texts.push_back(time);
            const int row = m_List.AddRow(texts);
            // EntryAt maps a row back to its entry through this value rather than through the
            // row's position.
            m_List.SetRowValue(row, static_cast<int32_t>(m_Rows.size()));
            m_Rows.push_back(e);
        }
        const int count = m_List.GetItemCount();
        if (count > 0) {
            // With m_CurrentRow 7 and 5 rows, row 2 gets the focus mark. No row is selected,
            // because 7 is not below 5.
            m_List.SetItemState(m_CurrentRow % count, kMark, kMark);
            if (m_List.exists()) m_List.SetFocus();
            if (m_CurrentRow < count) m_List.SetItemState(m_CurrentRow, kSelected, kSelected);
        }
    }
    // Widths are fitted before shortening, so that shortening measures against the final widths.
    FitNameColumn();
    ShortenLongTexts();
    EnsureRowVisible(m_CurrentRow);
    // This shows the first entry's texts, or blanks when the chain is empty.
    ShowSetupInfo(m_pFirst);
}

void CSetupSelectDlg::FitNameColumn() {
    plat::CHeaderCtrl* header = m_List.GetHeaderCtrl();
    // Width can only be moved into the name column from at least one other column.
    if (!header || header->GetItemCount() < 2) return;
    constexpr int kPadding = 2 * plat::CListCtrl::kTextInset;
    const auto widest = [&](int column) {
        int w = 0;
        for (int row = 0; row < m_List.GetItemCount(); ++row)
            w = std::max(w, m_RowFont.text_extent(m_List.GetItemText(row, column)).cx);
        return w + kPadding;
    };
    const auto width = [&](int column) {
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        header->GetItem(column, &item);
        return item.cxy;
    };
    const auto set_width = [&](int column, int cxy) {
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        item.cxy = cxy;
        header->SetItem(column, item);
    };
    // If names need 140 but the column has 100, need is 40. A column of width 80 whose widest text
    // is 60 gives 20, and the name column grows to 120. A column with no spare width gives
    // nothing.
    int need = widest(0) - width(0);
    for (int c = 1; c < header->GetItemCount() && need > 0; ++c) {
        const int take = std::min(need, width(c) - widest(c));
        // Columns already narrower than their widest text are skipped, not widened.
        if (take <= 0) continue;
        set_width(c, width(c) - take);
        set_width(0, width(0) + take);
        need -= take;
    }
}

// A text wider than its column loses characters from its middle for an
// ellipsis, so that its start and its end still read (a name's date or
// number at its end tells setups apart). A frequency range loses decimals
// instead, each end rounded from its own digits: cut in its middle, its two
// ends would read as one number.
void CSetupSelectDlg::ShortenLongTexts() {
    plat::CHeaderCtrl* header = m_List.GetHeaderCtrl();
    if (!header) return;
    // Each column is checked against its own width after FitNameColumn.
    for (int c = 0; c < header->GetItemCount(); ++c) {
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        header->GetItem(c, &item);
        const int room = item.cxy - 2 * plat::CListCtrl::kTextInset;
        const auto fits = [&](const core::Text& t) { return m_RowFont.text_extent(t).cx <= room; };
        for (int row = 0; row < m_List.GetItemCount(); ++row) {
            const core::Text text = m_List.GetItemText(row, c);
            if (fits(text)) continue;
            m_List.SetItemText(row, c,
                               c == kFrequencyColumn ? ShortenWith(text, fits)
                                                     : ShortenInMiddle(m_RowFont, text, room));
        }
    }
}

int CSetupSelectDlg::MarkedRow() const {
    // This is the first focused row from the top, or -1 when none has the focus.
    return m_List.GetNextItem(-1, plat::LVNI_FOCUSED);
}

ISetupEntry* CSetupSelectDlg::EntryAt(int row) const {
    if (row < 0 || row >= m_List.GetItemCount()) return nullptr;
    // A row value outside m_Rows yields null rather than an entry.
    const int32_t index = m_List.GetRowValue(row);
    return index >= 0 && index < static_cast<int32_t>(m_Rows.size())
               ? m_Rows[static_cast<size_t>(index)]
               : nullptr;
}

ISetupEntry* CSetupSelectDlg::GetSelectedSetup() const {
    return EntryAt(MarkedRow());
}

void CSetupSelectDlg::SetHighlightRow(int row) {
    // Only the focus mark is added; marks already on other rows stay.
    if (row < 0 || row >= m_List.GetItemCount()) return;
    m_List.SetItemState(row, kMark, kMark);
}

void CSetupSelectDlg::MarkRow(int row) {
    const int marked = MarkedRow();
    // The old row loses both marks first, so only one row carries them.
    if (marked >= 0) m_List.SetItemState(marked, 0, kSelected | kMark);
    m_List.SetItemState(row, kSelected | kMark, kSelected | kMark);
    EnsureRowVisible(row);
    ShowSetupInfo(EntryAt(row));
}

void CSetupSelectDlg::MoveHighlight(bool down) {
    const int count = m_List.GetItemCount();
    const int marked = MarkedRow();
    if (count == 0 || marked < 0) return;
    // With 5 rows, Up from row 0 gives (0 + 4) % 5 = 4, and Down from row 4 gives 0.
    const int row = down ? (marked + 1) % count : (marked + count - 1) % count;
    MarkRow(row);
    // m_CurrentRow follows arrow moves, so a refill reopens there. GoToRow and MarkRow leave it
    // unchanged.
    m_CurrentRow = row;
}

void CSetupSelectDlg::GoToRow(int row) {
    const int marked = MarkedRow();
    if (marked >= 0) m_List.SetItemState(marked, 0, kSelected | kMark);
    // An empty list is left unmarked; the last-row action on it asks for row -1 and stops here.
    if (m_List.GetItemCount() == 0) return;
    MarkRow(row);
}

// The row scrolls wholly into sight: a row only partly inside the list
// (its last line of pixels) counts as out of sight.
void CSetupSelectDlg::EnsureRowVisible(int row) {
    if (row >= 0 && row < m_List.GetItemCount()) m_List.EnsureVisible(row, false);
}

void CSetupSelectDlg::ShowSetupInfo(ISetupEntry* entry) {
    // A fresh pair is handed over each time. Without services, it is destroyed on return.
    auto pair = std::make_unique<CBufferPair>();
    if (entry) {
        pair->Set(kInstrumentSlot, entry->GetInstrumentName());
        pair->Set(kMeasurementSlot, entry->GetMeasurementName());
        pair->Set(kSummarySlot, setup_texts::Summary(*entry));
        pair->Set(kTextSlot, entry->GetMeasurementText());
    } else {
        for (int slot : {kInstrumentSlot, kMeasurementSlot, kSummarySlot, kTextSlot})
            pair->Set(slot, u" ");
    }
    if (IDialogServices* services = IDialogServices::current())
        services->HandOverToCurrentMode(std::move(pair));
}

// ------------------------------------------------------------ choosing

void CSetupSelectDlg::SelectHighlighted() {
    const int marked = MarkedRow();
    // Nothing marked means nothing is chosen, and a refill reopens at row 0.
    if (marked < 0) {
        m_pChosen = nullptr;
        m_CurrentRow = 0;
        return;
    }
    m_CurrentRow = marked;
    m_pChosen = EntryAt(marked);
    // In file-manager mode with an owner, choosing acts through the owner; otherwise it posts a
    // recall of the entry.
    if (m_bFileManager && m_pOwner) {
        ChooseInFileManager();
    } else {
        Recall(m_pChosen);
    }
}

void CSetupSelectDlg::Recall(ISetupEntry* entry) {
    CSortedItem* item = entry ? entry->GetListItem() : nullptr;
    // An entry without a list item is not recalled.
    if (item) PostSetupRecall(m_pListParent, item);
}

void CSetupSelectDlg::ChooseInFileManager() {
    // What choosing does depends on the owner's current soft-key page. Other pages do nothing.
    switch (m_pOwner->GetSoftKeyPage()) {
        case IFileListScreen::kPageClose:
            // The popup is closed only when the owner handles the key code and a parent is there
            // to receive the command.
            if (m_pOwner->OnKeyCode(0) && m_pListParent)
                m_pListParent->PostMessage(plat::WM_COMMAND, kCmdClosePopup, IDD);
            break;
        case IFileListScreen::kPageDelete:
            m_pOwner->DeleteTraceFiles(0);
            break;
        default:
            break;
    }
}

void CSetupSelectDlg::OnAction(int code) {
    switch (code) {
        case kActionFirstRow:
            GoToRow(0);
            return;
        case kActionLastRow:
            GoToRow(m_List.GetItemCount() - 1);
            return;
        case kActionSortClass:
            // Class sorting cycles 1, 2, 3, 1. Each other sort toggles between its pair. From any
            // other mode, the first press gives the first value.
            m_SortMode = m_SortMode == 1 ? 2 : m_SortMode == 2 ? 3 : 1;
            break;
        case kActionSortOperator:
            m_SortMode = m_SortMode == 4 ? 5 : 4;
            break;
        case kActionSortName:
            m_SortMode = m_SortMode == 6 ? 7 : 6;
            break;
        case kActionSortLocation:
            m_SortMode = m_SortMode == 8 ? 9 : 8;
            break;
        case kActionSortDate:
            m_SortMode = m_SortMode == 10 ? 11 : 10;
            break;
        default:
            return;
    }
    // FillList rebuilds from the current chain with the new mode; only Reload asks the services to
    // sort by it.
    FillList();
}

// ------------------------------------------------------------ keys and messages

bool CSetupSelectDlg::OnKeyDown(uint32_t key, uint16_t, uint32_t) {
    switch (key) {
        case plat::VK_RETURN:
            // The press is only recorded; the release does the choosing.
            m_bEnterPressed = true;
            return true;
        case plat::VK_UP:
            MoveHighlight(false);
            return true;
        case plat::VK_DOWN:
            MoveHighlight(true);
            return true;
        default:
            return false;
    }
}

bool CSetupSelectDlg::OnKeyUp(uint32_t key, uint16_t repeat, uint32_t flags) {
    if (key != plat::VK_RETURN) return CListDlg::OnKeyUp(key, repeat, flags);
    // The release chooses only after a press seen here, and only when m_bActedOn is clear. Both
    // flags are reset on every Enter release.
    if (m_bEnterPressed && !m_bActedOn) SelectHighlighted();
    m_bEnterPressed = false;
    m_bActedOn = false;
    return true;
}

bool CSetupSelectDlg::OnWheel(int delta) {
    // A delta of zero counts as a downward move.
    MoveHighlight(delta >= 0);
    return true;
}

bool CSetupSelectDlg::OnCommand(uintptr_t wparam, intptr_t lparam) {
    if (plat::loword(wparam) != kUpdateDialogList) return CListDlg::OnCommand(wparam, lparam);
    // Any exception from the refill becomes a message box, and the command is still reported
    // handled.
    try {
        FillList();
    } catch (...) {
        dialog_services::ShowMessage(LoadResString(kUpdateFailed), plat::MB_OK);
    }
    return true;
}

intptr_t CSetupSelectDlg::WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == plat::WM_NOTIFY) {
        const auto* info = reinterpret_cast<const plat::NMLISTVIEW*>(lparam);
        if (info && info->idFrom == kListId) {
            switch (info->code) {
                case plat::NM_DBLCLK:
                    // A double click chooses the marked row, whichever row was clicked.
                    SelectHighlighted();
                    return 0;
                case plat::NM_CLICK:
                case plat::NM_SETFOCUS:
                    // A click or focus shows the marked entry's texts only when a row is marked.
                    if (ISetupEntry* e = GetSelectedSetup()) ShowSetupInfo(e);
                    return 0;
                default:
                    break;
            }
        }
    } else if (msg == plat::WM_DESTROY) {
        // Column widths are saved before the base class handles the destruction.
        m_List.SaveColumnWidths();
    }
    return CListDlg::WindowProc(msg, wparam, lparam);
}
