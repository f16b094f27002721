#include "tests/support/qvl_dialog_legibility.h"

#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/calctrl.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/wizard.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

namespace {

// The few GTK calls the checker makes, found in the toolkit the windowing
// library has loaded (the test programs are not built against GTK itself).
struct gtk_rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

using gtk_callback = void (*)(GtkWidget* widget, void* data);

// A function of the loaded toolkit, looked up by its name; empty when the
// process has none of that name.
template <class Signature>
class gtk_function {
public:
    explicit gtk_function(const char* name) : call_(reinterpret_cast<Signature*>(dlsym(RTLD_DEFAULT, name))) {}
    explicit operator bool() const { return call_ != nullptr; }
    template <class... Arguments>
    auto operator()(Arguments... arguments) const
    {
        return call_(arguments...);
    }

private:
    Signature* call_;
};

struct gtk_calls {
    gtk_function<void(GtkWidget*, gtk_rect*)> get_allocation{"gtk_widget_get_allocation"};
    gtk_function<void(GtkWidget*, int* minimum, int* natural)> get_preferred_width{"gtk_widget_get_preferred_width"};
    gtk_function<void(GtkWidget*, int width, int* minimum, int* natural)> get_preferred_height_for_width{
        "gtk_widget_get_preferred_height_for_width"};
    gtk_function<int(GtkWidget*)> is_drawable{"gtk_widget_is_drawable"};
    gtk_function<int(GtkWidget*)> get_mapped{"gtk_widget_get_mapped"};
    gtk_function<int(GtkWidget*)> get_has_window{"gtk_widget_get_has_window"};
    gtk_function<GtkWidget*(GtkWidget*)> get_parent{"gtk_widget_get_parent"};
    gtk_function<int(GtkWidget* from, GtkWidget* to, int x, int y, int* to_x, int* to_y)> translate_coordinates{
        "gtk_widget_translate_coordinates"};
    gtk_function<void(GtkWidget*, gtk_callback, void* data)> container_forall{"gtk_container_forall"};
    gtk_function<unsigned long()> label_type{"gtk_label_get_type"};
    gtk_function<unsigned long()> container_type{"gtk_container_get_type"};
    gtk_function<const char*(GtkWidget*)> label_text{"gtk_label_get_text"};
    gtk_function<int(void* instance, unsigned long type)> instance_is_a{"g_type_check_instance_is_a"};
    gtk_function<unsigned long()> entry_type{"gtk_entry_get_type"};
    gtk_function<unsigned long()> spin_button_type{"gtk_spin_button_get_type"};
    gtk_function<void*(GtkWidget*)> entry_layout{"gtk_entry_get_layout"};
    gtk_function<void(GtkWidget*, gtk_rect*)> entry_text_area{"gtk_entry_get_text_area"};
    gtk_function<const char*(GtkWidget*)> entry_text{"gtk_entry_get_text"};
    gtk_function<void(GtkWidget*, const char*)> set_entry_text{"gtk_entry_set_text"};
    gtk_function<void(void* layout, int* width, int* height)> layout_pixel_size{"pango_layout_get_pixel_size"};
    gtk_function<void*(void* layout)> layout_copy{"pango_layout_copy"};
    gtk_function<void(void* layout, const char* text, int length)> layout_set_text{"pango_layout_set_text"};
    gtk_function<void(void* object)> object_unref{"g_object_unref"};
    gtk_function<void(GtkWidget*, double* least, double* most)> spin_button_range{"gtk_spin_button_get_range"};

    bool found() const
    {
        return get_allocation && get_preferred_width && get_preferred_height_for_width && is_drawable &&
               get_mapped && get_has_window && get_parent && translate_coordinates && container_forall &&
               label_type && container_type && label_text && instance_is_a && entry_type && entry_layout &&
               entry_text_area && entry_text && set_entry_text && layout_pixel_size && spin_button_type &&
               layout_copy && layout_set_text && object_unref && spin_button_range;
    }
    bool is_a(GtkWidget* widget, const gtk_function<unsigned long()>& type) const
    {
        return instance_is_a(static_cast<void*>(widget), type()) != 0;
    }
};

const gtk_calls& gtk()
{
    static const gtk_calls calls;
    return calls;
}

bool gtk_found()
{
    return gtk().found();
}

gtk_rect allocation(GtkWidget* widget)
{
    gtk_rect r;
    gtk().get_allocation(widget, &r);
    return r;
}

// GTK gives a widget this allocation until it first lays it out.
bool never_allocated(const gtk_rect& r)
{
    return r.x == -1 && r.y == -1 && r.width == 1 && r.height == 1;
}

// The widget's allocation in the coordinates of another widget of its window.
gtk_rect rect_in(GtkWidget* widget, GtkWidget* other)
{
    gtk_rect r = allocation(widget);
    int x = 0;
    int y = 0;
    gtk().translate_coordinates(widget, other, 0, 0, &x, &y);
    return {x, y, r.width, r.height};
}

bool overlap(const gtk_rect& a, const gtk_rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const gtk_rect& a, const gtk_rect& outer)
{
    return a.x >= outer.x && a.y >= outer.y && a.x + a.width <= outer.x + outer.width &&
           a.y + a.height <= outer.y + outer.height;
}

std::string describe(const gtk_rect& r)
{
    std::ostringstream out;
    out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
    return out.str();
}

// A caption GTK draws: a label with text, shown.
struct caption {
    GtkWidget* label = nullptr;
    std::string text;
    gtk_rect rect; // in the window's coordinates
};

// The widgets of the type in the widget's tree, the widget too; none inside
// one found.
struct typed_widgets {
    const gtk_function<unsigned long()>* type;
    std::vector<GtkWidget*> found;
};

void collect_typed(GtkWidget* widget, typed_widgets& widgets)
{
    if (gtk().is_a(widget, *widgets.type)) {
        widgets.found.push_back(widget);
        return;
    }
    if (!gtk().is_a(widget, gtk().container_type))
        return;
    gtk().container_forall(
        widget, [](GtkWidget* child, void* data) { collect_typed(child, *static_cast<typed_widgets*>(data)); },
        &widgets);
}

void collect_labels(GtkWidget* widget, std::vector<GtkWidget*>& labels)
{
    typed_widgets widgets{&gtk().label_type, {}};
    collect_typed(widget, widgets);
    labels.insert(labels.end(), widgets.found.begin(), widgets.found.end());
}

std::vector<caption> shown_captions(GtkWidget* top)
{
    std::vector<GtkWidget*> labels;
    collect_labels(top, labels);
    std::vector<caption> captions;
    for (GtkWidget* label : labels) {
        const char* text = gtk().label_text(label);
        if (!gtk().is_drawable(label) || !text || !*text)
            continue;
        captions.push_back({label, text, rect_in(label, top)});
    }
    return captions;
}

std::string quoted(const caption& c)
{
    std::string text = c.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return "\"" + text + "\"";
}

// The text's natural size fits the room the label was given.
void check_whole(const caption& c, std::vector<std::string>& faults)
{
    int minimum = 0;
    int natural_width = 0;
    int natural_height = 0;
    gtk().get_preferred_width(c.label, &minimum, &natural_width);
    gtk().get_preferred_height_for_width(c.label, std::max(c.rect.width, natural_width), &minimum, &natural_height);
    if (c.rect.width >= natural_width && c.rect.height >= natural_height)
        return;
    std::ostringstream out;
    out << quoted(c) << " is cut: it has " << c.rect.width << " x " << c.rect.height << " pixels of the "
        << natural_width << " x " << natural_height << " its text needs";
    faults.push_back(out.str());
}

// The label lies inside the client area and inside every part of the window
// that clips what it holds (the widgets with a window of their own).
void check_inside(const caption& c, GtkWidget* top, const gtk_rect& client, std::vector<std::string>& faults)
{
    if (!inside(c.rect, client)) {
        faults.push_back(quoted(c) + " (" + describe(c.rect) + ") reaches out of the window's client area (" +
                         describe(client) + ")");
        return;
    }
    for (GtkWidget* parent = gtk().get_parent(c.label); parent && parent != top; parent = gtk().get_parent(parent)) {
        if (!gtk().get_has_window(parent))
            continue;
        const gtk_rect room = rect_in(parent, top);
        if (!inside(c.rect, room)) {
            faults.push_back(quoted(c) + " (" + describe(c.rect) + ") reaches out of the part that holds it (" +
                             describe(room) + ")");
            return;
        }
    }
}

// A control of the window that holds no caption of its own, where it is.
struct control_place {
    wxWindow* window = nullptr;
    gtk_rect rect;
};

bool holds(GtkWidget* ancestor, GtkWidget* widget)
{
    for (GtkWidget* w = widget; w; w = gtk().get_parent(w))
        if (w == ancestor)
            return true;
    return false;
}

// The shown controls without children (the captions' own controls among
// them), where the window shows them; a box only frames the controls in it.
void collect_controls(wxWindow& window, GtkWidget* top, std::vector<control_place>& controls)
{
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShownOnScreen() || child->IsTopLevel() || wxDynamicCast(child, wxStaticBox))
            continue;
        if (!child->GetChildren().empty()) {
            collect_controls(*child, top, controls);
            continue;
        }
        controls.push_back({child, rect_in(child->GetHandle(), top)});
    }
}

// No caption lies over another, nor under a control that is not its own.
void check_overlaps(const std::vector<caption>& captions, const std::vector<control_place>& controls,
                    std::vector<std::string>& faults)
{
    for (size_t i = 0; i < captions.size(); ++i) {
        for (size_t j = i + 1; j < captions.size(); ++j)
            if (overlap(captions[i].rect, captions[j].rect))
                faults.push_back(quoted(captions[i]) + " (" + describe(captions[i].rect) + ") overlaps " +
                                 quoted(captions[j]) + " (" + describe(captions[j].rect) + ")");
        for (const control_place& control : controls)
            if (!holds(control.window->GetHandle(), captions[i].label) && overlap(captions[i].rect, control.rect) &&
                !holds(captions[i].label, control.window->GetHandle()))
                faults.push_back(quoted(captions[i]) + " (" + describe(captions[i].rect) + ") lies under a " +
                                 wxString(control.window->GetClassInfo()->GetClassName()).utf8_string() + " (" +
                                 describe(control.rect) + ")");
    }
}

void for_each_descendant(wxWindow& window, const std::function<void(wxWindow&)>& visit)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        visit(*child);
        for_each_descendant(*child, visit);
    }
}

// Whether the window lies on a page of a notebook below the top.
bool on_a_page(wxWindow& window, wxWindow& top)
{
    for (wxWindow* w = &window; w && w != &top; w = w->GetParent()) {
        if (w->GetParent() && wxDynamicCast(w->GetParent(), wxBookCtrlBase))
            return true;
    }
    return false;
}

// Every column of a shown report list is at least as wide as the list makes
// it when it fits the column to its heading and its cells.
void check_columns(wxWindow& window, std::vector<std::string>& faults)
{
    for_each_descendant(window, [&faults](wxWindow& child) {
        auto* list = wxDynamicCast(&child, wxListCtrl);
        if (!list || !list->IsShownOnScreen() || !list->InReportView())
            return;
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            const int width = list->GetColumnWidth(column);
            list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
            const int needed = list->GetColumnWidth(column);
            list->SetColumnWidth(column, width);
            if (width >= needed)
                continue;
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(column, heading);
            std::ostringstream out;
            out << "the list column \"" << heading.GetText().Strip(wxString::both).utf8_string() << "\" is "
                << width << " pixels wide; its heading and cells need " << needed;
            faults.push_back(out.str());
        }
    });
}

// The grid's string renderer draws a cell's text this far inside the cell on
// every side.
constexpr int grid_text_inset = 1;

// The text of every cell of a shown grid fits its cell as the grid's
// renderer measures it; a longer text is cut at the cell's edge. One line
// for each grid: how many cells are cut, and the first.
void check_grid_cells(wxWindow& window, std::vector<std::string>& faults)
{
    for_each_descendant(window, [&faults](wxWindow& child) {
        auto* grid = wxDynamicCast(&child, wxGrid);
        if (!grid || !grid->IsShownOnScreen())
            return;
        wxClientDC dc(grid->GetGridWindow());
        int cut = 0;
        std::ostringstream first;
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            for (int column = 0; column < grid->GetNumberCols(); ++column) {
                const wxString text = grid->GetCellValue(row, column);
                if (text.empty())
                    continue;
                const wxGridCellAttrPtr attr = grid->GetOrCreateCellAttrPtr(row, column);
                const wxGridCellRendererPtr renderer = attr->GetRendererPtr(grid, row, column);
                const wxSize needed =
                    renderer->GetBestSize(*grid, *attr, dc, row, column) + wxSize(2, 2) * grid_text_inset;
                const wxRect cell = grid->CellToRect(row, column);
                if (cell.width >= needed.x && cell.height >= needed.y)
                    continue;
                if (cut++ == 0)
                    first << "\"" << text.utf8_string() << "\" (row " << row + 1 << ", column " << column + 1
                          << ") has " << cell.width << " x " << cell.height << " pixels of the " << needed.x << " x "
                          << needed.y << " its text needs";
            }
        }
        if (cut > 0)
            faults.push_back("the text of " + std::to_string(cut) + " grid cells is cut; the first, " + first.str());
    });
}

// Days in a calendar's row.
constexpr int days_per_week = 7;

// The day names of every shown calendar stand apart: each of its seven
// columns holds the widest name and a space. (GTK's calendar draws the names
// side by side in columns of its least width: "SunMonTueWedThu".)
void check_calendars(wxWindow& window, std::vector<std::string>& faults)
{
    for_each_descendant(window, [&faults](wxWindow& child) {
        auto* calendar = wxDynamicCast(&child, wxCalendarCtrl);
        if (!calendar || !calendar->IsShownOnScreen())
            return;
        int widest = 0;
        for (int day = wxDateTime::Sun; day <= wxDateTime::Sat; ++day)
            widest = std::max(widest, calendar
                                          ->GetTextExtent(wxDateTime::GetWeekDayName(
                                              static_cast<wxDateTime::WeekDay>(day), wxDateTime::Name_Abbr))
                                          .x);
        const int needed = widest + calendar->GetTextExtent(" ").x;
        const int column = calendar->GetSize().x / days_per_week;
        if (column >= needed)
            return;
        std::ostringstream out;
        out << "the calendar's day names run together: its columns are " << column
            << " pixels wide, the widest name and a space need " << needed;
        faults.push_back(out.str());
    });
}

// The width of the text in the field's own font.
int text_width(GtkWidget* field, const std::string& text)
{
    void* layout = gtk().layout_copy(gtk().entry_layout(field));
    gtk().layout_set_text(layout, text.c_str(), -1);
    int width = 0;
    int height = 0;
    gtk().layout_pixel_size(layout, &width, &height);
    gtk().object_unref(layout);
    return width;
}

// The five digits that every number field shows whole, so that a number a
// digit beyond a four-digit range reads as typed while it is refused.
const char* const five_digits = "99999";

// The widest number the field must show: the widest of its range (its most,
// or its least with the minus sign) and five digits.
std::string longest_number(GtkWidget* field)
{
    double least = 0;
    double most = 0;
    gtk().spin_button_range(field, &least, &most);
    std::string longest = five_digits;
    for (const double end : {least, most}) {
        const std::string number = std::to_string(static_cast<long long>(end));
        if (text_width(field, number) > text_width(field, longest))
            longest = number;
    }
    return longest;
}

// Every shown number field shows its whole text, and has room for the
// longest number of its range and for five digits: a text wider than the field's text area is
// scrolled or cut at its edge, where a cut digit reads as another ("1000" as
// "l000") and "99999" shows as "9999". (A text field scrolls a long text,
// such as a path, on purpose.)
void check_number_fields(GtkWidget* top, std::vector<std::string>& faults)
{
    typed_widgets fields{&gtk().spin_button_type, {}};
    collect_typed(top, fields);
    for (GtkWidget* field : fields.found) {
        if (!gtk().is_drawable(field))
            continue;
        gtk_rect area;
        gtk().entry_text_area(field, &area);
        const std::string longest = longest_number(field);
        const int longest_width = text_width(field, longest);
        if (longest_width > area.width) {
            std::ostringstream out;
            out << "the number field's longest number \"" << longest << "\" is " << longest_width
                << " pixels wide; the field shows " << area.width;
            faults.push_back(out.str());
        }
        const char* text = gtk().entry_text(field);
        if (!text || !*text)
            continue;
        int width = 0;
        int height = 0;
        gtk().layout_pixel_size(gtk().entry_layout(field), &width, &height);
        if (width <= area.width)
            continue;
        std::ostringstream out;
        out << "the field's text \"" << text << "\" is " << width << " pixels wide; the field shows " << area.width;
        faults.push_back(out.str());
    }
}

bool is_label(const control_place& place)
{
    return wxDynamicCast(place.window, wxStaticText) != nullptr;
}

// Each one's vertical middle lies within the other's height.
bool same_row(const gtk_rect& a, const gtk_rect& b)
{
    const int a_middle = a.y + a.height / 2;
    const int b_middle = b.y + b.height / 2;
    return a_middle >= b.y && a_middle < b.y + b.height && b_middle >= a.y && b_middle < a.y + a.height;
}

// The nearest control on the place's row to its right (or left), none when
// nothing is there.
const control_place* next_on_row(const control_place& place, const std::vector<control_place>& controls, bool right)
{
    const control_place* nearest = nullptr;
    int nearest_gap = 0;
    for (const control_place& other : controls) {
        if (&other == &place || !same_row(place.rect, other.rect))
            continue;
        const int gap = right ? other.rect.x - (place.rect.x + place.rect.width)
                              : place.rect.x - (other.rect.x + other.rect.width);
        if (gap < 0 || (nearest && gap >= nearest_gap))
            continue;
        nearest = &other;
        nearest_gap = gap;
    }
    return nearest;
}

std::string label_text(const control_place& place)
{
    return "\"" + place.window->GetLabel().utf8_string() + "\"";
}

// A label stands beside the field it names: two labels side by side between
// two fields leave one of them beside a field it does not name
// ("[100] X Y [100]").
void check_label_places(const std::vector<control_place>& controls, std::vector<std::string>& faults)
{
    for (const control_place& label : controls) {
        if (!is_label(label))
            continue;
        const control_place* after = next_on_row(label, controls, true);
        if (!after || !is_label(*after))
            continue;
        const control_place* before = next_on_row(label, controls, false);
        const control_place* beyond = next_on_row(*after, controls, true);
        if (before && beyond && !is_label(*before) && !is_label(*beyond))
            faults.push_back("the labels " + label_text(label) + " and " + label_text(*after) +
                             " stand side by side between two fields: one of them is beside a field it does not "
                             "name");
    }
}

// A box may end this many pixels further from the right edge of the room it
// lies in than from the left.
constexpr int box_slack = 1;

// A shown box with nothing beside it spans the room its window or page
// gives, keeping as much room on its right as on its left: a box left
// narrower ends short of the others, its controls crowded at its left.
void check_box_widths(wxWindow& window, std::vector<std::string>& faults)
{
    for_each_descendant(window, [&faults](wxWindow& child) {
        auto* box = wxDynamicCast(&child, wxStaticBox);
        if (!box || !box->IsShownOnScreen())
            return;
        const wxRect r = box->GetRect();
        for (wxWindow* sibling : box->GetParent()->GetChildren()) {
            if (sibling == box || !sibling->IsShownOnScreen() || sibling->IsTopLevel())
                continue;
            const wxRect s = sibling->GetRect();
            const bool rows_meet = s.GetTop() <= r.GetBottom() && r.GetTop() <= s.GetBottom();
            const bool apart = s.GetRight() < r.GetLeft() || r.GetRight() < s.GetLeft();
            if (rows_meet && apart)
                return;
        }
        const int left = r.GetLeft();
        const int right = box->GetParent()->GetClientSize().x - (r.GetRight() + 1);
        if (right <= left + box_slack)
            return;
        std::ostringstream out;
        out << "the box \"" << box->GetLabel().utf8_string() << "\" ends " << right
            << " pixels short of the right edge of its room, " << left << " from its left";
        faults.push_back(out.str());
    });
}

// The windows of the window whose size GTK has not yet given them.
bool empty(const wxSize& size)
{
    return size.x <= 0 || size.y <= 0;
}

// Every shown window has the size GTK was asked to give it; GTK leaves a
// window of no width or height where it was.
bool settled(wxWindow& window)
{
    bool all = true;
    for_each_descendant(window, [&all](wxWindow& child) {
        const wxSize size = child.GetSize();
        if (!all || !child.IsShownOnScreen() || empty(size))
            return;
        const gtk_rect r = allocation(child.GetHandle());
        all = gtk().get_mapped(child.GetHandle()) && r.width == size.x && r.height == size.y;
    });
    return all;
}

// Every label shown has been laid out (a caption changed gets a new one),
// but those of windows without room, which GTK never lays out.
bool labels_allocated(wxWindow& window)
{
    std::vector<GtkWidget*> roomless;
    for_each_descendant(window, [&roomless](wxWindow& child) {
        if (child.IsShownOnScreen() && empty(child.GetSize()))
            roomless.push_back(child.GetHandle());
    });
    std::vector<GtkWidget*> labels;
    collect_labels(window.GetHandle(), labels);
    return std::none_of(labels.begin(), labels.end(), [&roomless](GtkWidget* label) {
        return gtk().is_drawable(label) && never_allocated(allocation(label)) &&
               std::none_of(roomless.begin(), roomless.end(), [label](GtkWidget* w) { return holds(w, label); });
    });
}

std::string title_of(wxWindow& window)
{
    auto* top = wxDynamicCast(&window, wxTopLevelWindow);
    const wxString title = top ? top->GetTitle() : window.GetName();
    return "\"" + title.utf8_string() + "\"";
}

// The notebooks of the window in the order of its children, outer before
// inner.
std::vector<wxBookCtrlBase*> notebooks_of(wxWindow& window)
{
    std::vector<wxBookCtrlBase*> books;
    for_each_descendant(window, [&books](wxWindow& child) {
        if (auto* book = wxDynamicCast(&child, wxBookCtrlBase))
            books.push_back(book);
    });
    return books;
}

void check_pages(wxWindow& window, const std::vector<wxBookCtrlBase*>& books, size_t next, const std::string& place,
                 std::vector<std::string>& faults)
{
    if (next == books.size()) {
        if (!qvl_run_events_until([&window] { return qvl_layout_settled(window); })) {
            faults.push_back(place + ": GTK did not lay the window out");
            return;
        }
        for (const std::string& fault : qvl_cut_captions(window))
            faults.push_back(place + ": " + fault);
        return;
    }
    wxBookCtrlBase* book = books[next];
    if (!book->IsShownOnScreen()) {
        check_pages(window, books, next + 1, place, faults);
        return;
    }
    const int shown = book->GetSelection();
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
        book->SetSelection(page);
        check_pages(window, books, next + 1, place + " / \"" + book->GetPageText(page).utf8_string() + "\"",
                    faults);
    }
    book->SetSelection(static_cast<size_t>(shown));
}

} // namespace

std::vector<std::string> qvl_cut_captions(wxWindow& window)
{
    if (!gtk_found())
        return {"the GTK calls that measure captions are not in the process"};
    GtkWidget* top = window.GetHandle();
    const wxSize client = window.GetClientSize();
    const gtk_rect client_area{0, 0, client.x, client.y};
    const std::vector<caption> captions = shown_captions(top);
    std::vector<control_place> controls;
    collect_controls(window, top, controls);
    std::vector<std::string> faults;
    std::vector<caption> laid_out;
    for (const caption& c : captions) {
        if (never_allocated(allocation(c.label))) {
            faults.push_back(quoted(c) + " is not shown: its control has no room");
            continue;
        }
        check_whole(c, faults);
        check_inside(c, top, client_area, faults);
        laid_out.push_back(c);
    }
    check_overlaps(laid_out, controls, faults);
    check_label_places(controls, faults);
    check_box_widths(window, faults);
    check_number_fields(top, faults);
    check_calendars(window, faults);
    check_columns(window, faults);
    check_grid_cells(window, faults);
    return faults;
}

void qvl_show_typed_text(wxWindow& field, const wxString& text)
{
    typed_widgets fields{&gtk().entry_type, {}};
    if (gtk_found())
        collect_typed(field.GetHandle(), fields);
    ASSERT_EQ(fields.found.size(), 1u) << "the control has one text field";
    gtk().set_entry_text(fields.found.front(), text.utf8_str());
}

bool qvl_layout_settled(wxWindow& window)
{
    return gtk_found() && gtk().get_mapped(window.GetHandle()) && settled(window) && labels_allocated(window);
}

std::vector<std::string> qvl_illegible_window(wxWindow& window, qvl_pages pages)
{
    window.Show();
    std::vector<std::string> faults;
    if (pages == qvl_pages::shown) {
        check_pages(window, {}, 0, title_of(window), faults);
        return faults;
    }
    auto* wizard = wxDynamicCast(&window, wxWizard);
    if (!wizard || !wizard->GetCurrentPage()) {
        check_pages(window, notebooks_of(window), 0, title_of(window), faults);
        return faults;
    }
    wxWizardPage* first = wizard->GetCurrentPage();
    int number = 1;
    for (wxWizardPage* page = first; page; page = page->GetNext(), ++number) {
        if (page != wizard->GetCurrentPage())
            wizard->ShowPage(page);
        check_pages(window, notebooks_of(*page), 0, title_of(window) + " / page " + std::to_string(number), faults);
    }
    if (first != wizard->GetCurrentPage())
        wizard->ShowPage(first, false);
    return faults;
}

void qvl_expect_legible_window(wxWindow& window, qvl_pages pages)
{
    for (const std::string& fault : qvl_illegible_window(window, pages))
        ADD_FAILURE() << fault;
}

std::set<std::string> qvl_marks_used(wxWindow& window)
{
    static const std::regex mark(R"(\(\s*(r|s|p|m|gm)\s*\))");
    std::set<std::string> marks;
    for_each_descendant(window, [&marks](wxWindow& child) {
        if (!wxDynamicCast(&child, wxControl))
            return;
        const std::string caption = child.GetLabel().utf8_string();
        for (auto found = std::sregex_iterator(caption.begin(), caption.end(), mark); found != std::sregex_iterator();
             ++found)
            marks.insert("(" + (*found)[1].str() + ")");
    });
    return marks;
}

std::set<std::string> qvl_unexplained_marks(wxWindow& window)
{
    std::set<std::string> unexplained = qvl_marks_used(window);
    for_each_descendant(window, [&](wxWindow& child) {
        auto* line = wxDynamicCast(&child, wxStaticText);
        if (!line || !line->IsShownOnScreen() || on_a_page(child, window))
            return;
        const std::string text = line->GetLabel().utf8_string();
        for (auto mark = unexplained.begin(); mark != unexplained.end();)
            mark = text.find(*mark + ":") != std::string::npos ? unexplained.erase(mark) : std::next(mark);
    });
    return unexplained;
}
