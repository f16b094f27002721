/*
 * Lets the user arrange the projectors by clicking cells of a square grid in order. Showing the
 * page takes the projector count from the previous page and fills the first row as the default
 * layout; clicks then replace it. The grid's texts are the layout itself: an empty cell is free,
 * and clicks holds how many are numbered. Leaving the page checks the arrangement and derives its
 * columns and rows.
 */
#include "keystone/qvl_keystone2DomeProProjectorlayoutWizardPage.h"

#include "core/qvl_messagebox.h"
#include "keystone/qvl_keystone2DomeProFolderPage.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

const int layout_border = 5;
const int cell_height = 30;
const int cell_width = 40;

} // namespace

wxBEGIN_EVENT_TABLE(qvl_keystone2DomeProProjectorlayoutWizardPage, wxWizardPageSimple)
    EVT_GRID_CELL_LEFT_CLICK(qvl_keystone2DomeProProjectorlayoutWizardPage::on_left_click)
    EVT_GRID_CELL_LEFT_DCLICK(qvl_keystone2DomeProProjectorlayoutWizardPage::on_double_click)
    EVT_SHOW(qvl_keystone2DomeProProjectorlayoutWizardPage::on_show)
    EVT_IDLE(qvl_keystone2DomeProProjectorlayoutWizardPage::on_idle)
wxEND_EVENT_TABLE()

qvl_keystone2DomeProProjectorlayoutWizardPage::qvl_keystone2DomeProProjectorlayoutWizardPage(wxWizard* parent)
    : wxWizardPageSimple(parent)
{
    auto* text = new wxStaticText(this, wxID_ANY,
                                  "Please enter the projector layout,\nContinue when this linear layout is "
                                  "correct.\nElse click first projector, then second, continue - \nDoubleclick to "
                                  "start over\n");
    cells = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The grid starts without cells because set_up_grid learns the projector count only when the
    // page is shown.
    cells->CreateGrid(0, 0);
    cells->SetColLabelSize(0);
    cells->SetRowLabelSize(0);
    cells->SetDefaultRowSize(cell_height);
    cells->SetDefaultColSize(cell_width);
    cells->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, layout_border);
    sizer->Add(cells, 1, wxEXPAND | wxALL, layout_border);
    SetSizerAndFit(sizer);
    Layout();
    Centre(wxBOTH);
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::number_cell(int row, int column, int number)
{
    if (number == 1) {
        first_row = row;
        first_column = column;
    }
    // Callers set clicks before calling, since reaching the full count here highlights the block
    // from number 1 to this cell. With 3 projectors in the default row, the third call selects
    // columns 0 to 2.
    if (clicks == projectors)
        cells->SelectBlock(first_row, first_column, row, column);
    else
        cells->ClearSelection();
    cells->SetCellValue(row, column, wxString::Format("%02i", number));
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::empty_cells()
{
    clicks = 0;
    cells->ClearGrid();
}

// Needs the folder page directly before this one; otherwise the grid stays as it was. Any
// arrangement made earlier is discarded.
void qvl_keystone2DomeProProjectorlayoutWizardPage::set_up_grid()
{
    const auto* folder_page = dynamic_cast<const qvl_keystone2DomeProFolderPage*>(GetPrev());
    if (!folder_page)
        return;
    projectors = static_cast<int>(folder_page->warpmap_count());
    if (cells->GetNumberRows() > 0)
        cells->DeleteRows(0, cells->GetNumberRows());
    if (cells->GetNumberCols() > 0)
        cells->DeleteCols(0, cells->GetNumberCols());
    // One row and one column per projector leave room for a single line either way.
    cells->AppendRows(projectors);
    cells->AppendCols(projectors);
    for (int i = 0; i < projectors; ++i) {
        clicks = i + 1;
        number_cell(0, i, i + 1);
    }
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::on_left_click(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int column = event.GetCol();
    // A click on a complete layout or a taken cell starts over, and that same click becomes number
    // 1. So the first click after the default row clears it.
    if (clicks == projectors || !cells->GetCellValue(row, column).empty())
        empty_cells();
    ++clicks;
    number_cell(row, column, clicks);
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::on_double_click(wxGridEvent&)
{
    empty_cells();
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::on_show(wxShowEvent& event)
{
    if (event.IsShown())
        set_up_grid();
    event.Skip();
}

void qvl_keystone2DomeProProjectorlayoutWizardPage::on_idle(wxIdleEvent& event)
{
    // The flag limits this to one set-up per showing; without it, every idle event would wipe the
    // user's clicks. Hiding the page rearms it.
    if (IsShown() && !set_up_when_idle) {
        set_up_when_idle = true;
        set_up_grid();
    } else if (!IsShown()) {
        set_up_when_idle = false;
    }
    event.Skip();
}

bool qvl_keystone2DomeProProjectorlayoutWizardPage::TransferDataFromWindow()
{
    if (clicks != projectors)
        return refuse(wxString::Format("Projector count must be: %d", projectors), "Projectors missing");
    if (cells->GetCellValue(0, 0).empty())
        return refuse("Projector count must start at top left field ", "Projectors missarangement");
    columns = 0;
    rows = 0;
    for (int c = 0; c < projectors; ++c) {
        for (int r = 0; r < projectors; ++r) {
            if (cells->GetCellValue(r, c).empty())
                continue;
            // Each filled cell needs filled neighbours to its left and above, unless it lies on
            // that edge, so the numbers form one piece from the top left corner.
            if ((c > 0 && cells->GetCellValue(r, c - 1).empty()) || (r > 0 && cells->GetCellValue(r - 1, c).empty()))
                return refuse("Projector layout has gaps", "Projector layout gaps");
            // Columns and rows are the extent of the filled cells: four projectors in a square
            // give 2 and 2, four in the first row give 4 and 1.
            columns = std::max(columns, c + 1);
            rows = std::max(rows, r + 1);
        }
    }
    return true;
}

bool qvl_keystone2DomeProProjectorlayoutWizardPage::refuse(const wxString& message, const wxString& caption)
{
    qvl_messagebox box(this, message, caption, wxOK);
    box.ShowModal();
    return false;
}
