#pragma once
// The second page of the dome projection correction wizard: a grid of N x N
// cells on which the user numbers the projectors 01 to N where they stand in
// the output. It opens with the linear layout (01 to N in the top row); a
// click on a cell numbers it with the next number, a click on a numbered
// cell or after the last number starts over with that cell as 01, and a
// double click empties the grid. Leaving forward checks that all N are
// placed from the top left without gaps and takes the layout's size: the
// largest column and row used. Main thread only.
#include <wx/grid.h>
#include <wx/wizard.h>

class qvl_keystone2DomeProProjectorlayoutWizardPage : public wxWizardPageSimple {
public:
    explicit qvl_keystone2DomeProProjectorlayoutWizardPage(wxWizard* parent);

    // True for a complete layout without gaps; otherwise a message says
    // what is wrong and the wizard stays.
    bool TransferDataFromWindow() override;

    // The grid for the previous page's projector count, with the linear
    // layout; nothing unless the previous page is the folder page.
    void set_up_grid();

    int layout_columns() const { return columns; }
    int layout_rows() const { return rows; }
    wxGrid* grid() const { return cells; }

private:
    void number_cell(int row, int column, int number);
    void empty_cells();
    bool refuse(const wxString& message, const wxString& caption);
    void on_left_click(wxGridEvent& event);
    void on_double_click(wxGridEvent& event);
    void on_show(wxShowEvent& event);
    void on_idle(wxIdleEvent& event);

    int columns = 0;
    int rows = 0;
    wxGrid* cells = nullptr;
    int clicks = 1;
    int projectors = 0;
    int first_row = 0;
    int first_column = 0;
    // Set up from an idle event since the page was last hidden.
    bool set_up_when_idle = false;

    wxDECLARE_EVENT_TABLE();
};
