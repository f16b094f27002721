#pragma once
// The drop-down list: a label showing the selected item with an arrow at its
// right end, which opens into a fixed number of rows below it, scrolled by
// its own scroll bar and the mouse wheel. The items are an array of texts
// that the caller owns. Every drop-down is in one process-wide set, so their
// rows can all be refreshed when the media manager's name lists change. Its
// element is "Choice2".
#include "widgets/qvl_button.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_textbutton.h"

#include <wx/arrstr.h>
#include <wx/event.h>

#include <vector>

class qvl_choice2 : public qvl_button, public qvl_eventreceiver<wxMouseEvent> {
public:
    // Link ids: the scroll bar, and the label and rows from first_row_link on.
    enum { scroll_link = 0, first_row_link = 10 };

    qvl_choice2();
    ~qvl_choice2() override;

    // A release opens the list, or closes it where it was when opened; a
    // press outside the open list closes it.
    void on_mouse(qvl_mouseevent& event) override;
    // The label with its arrow; the open list once the registry has drawn
    // every other widget, above them all.
    void draw() override;
    int get_type() const override { return qvl_kind_choice2; }
    // Appends a "Choice2" element with the selected index.
    void save_xml(TiXmlElement& parent) override;
    // The index from value, or the fraction value of elements items.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Below 1 a hundredth per item (0.05 is the fifth item), from 1 on the
    // item number, beyond the ends the first or last item; then stored and
    // told to the link target (state 1). Not a number changes nothing.
    void set_value(float value) override;
    void set_x2(float x2) override;
    // Moves, leaves and releases of the label and the rows.
    void on_linked_value(const qvl_linkmessage& message) override;
    virtual void on_wheel(const wxMouseEvent& event);
    void receive(wxMouseEvent event) override { on_wheel(event); }

    // The caller keeps the array alive while it is set; none empties the list.
    void set_items(wxArrayString* texts);
    void set_visible_rows(int n);
    void set_selection(int index);
    void set_selection_by_text(const wxString& text);
    int get_selection() const { return selection; }
    wxString get_selection_text() const { return label.get_text(); }
    bool is_open() const { return open; }
    bool shows_scroll_bar() const { return show_scroll; }
    int get_first_visible() const { return static_cast<int>(first_visible); }
    int get_visible_rows() const { return visible_rows; }
    qvl_scrollbar& scroll_bar() { return scroll; }
    qvl_textbutton& row(int i) { return *rows[static_cast<size_t>(i)]; }

    // Refreshes the rows of every drop-down.
    static void refresh_all();

private:
    int item_count() const { return items ? static_cast<int>(items->GetCount()) : 0; }
    // Selects the index (limited to the items) and shows it in the first row.
    void select(int index);
    void update_caption();
    void update_rows();
    void draw_list(const qvl_color& grey);

    std::vector<qvl_ptr<qvl_textbutton>> rows;
    qvl_textbutton label;
    bool open = false;
    float list_rect[4] = {0, 0, 0, 0};
    bool show_scroll = false;
    int reopen_row = 0;
    qvl_scrollbar scroll;
    int visible_rows = 0;
    float first_visible = 0;
    wxString hover_text;
    int selection = 0;
    bool row_chosen = false;
    wxArrayString* items = nullptr;
};
