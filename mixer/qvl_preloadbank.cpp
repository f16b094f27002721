/*
 * Keeps a grid of places that each hold a clip, fills it from media files or a preload file,
 * writes it back and draws it. places_ holds the grid row by row, and loading, saving and drawing
 * go by its index. Reading a file checks the whole document first, then empties the bank and
 * leaves the loading to fill_, which update() carries on. Since a half-filled bank would describe
 * only part of its file, the methods that make its text run the fill to its end first.
 */
#include "mixer/qvl_preloadbank.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_palette.h"
#include "core/qvl_resources.h"
#include "core/qvl_scissor_guard.h"
#include "core/qvl_shell.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "mixer/qvl_clip_ranges.h"
#include "mixer/qvl_preload_fill.h"
#include "mixer/qvl_preloadbutton.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/numdlg.h>

#include <algorithm>

namespace {

// Saving writes this name and reading looks for it, so a change here makes the preload files
// already saved unreadable.
const char* const root_name = "quorvelle_preload_file";
const char* const default_file = "./preload/default.qvlpreload";
const char* const preload_folder = "./preload/";

const float backdrop_margin = 0.01f;
const float scroll_bar_width = 0.02f;
const float scroll_bar_margin = 0.01f;
const float scroll_bar_room = 1.1f;
const float scroll_bar_depth = 1;
// The grid is drawn clear of the bank's bottom eighth.
const float hidden_bottom_share = 0.125f;
// The enlarged place: at most this share of the height per unit.
const float largest_enlarged_scale = 0.8f;
const float enlarged_room_below = 3;
const float enlarged_drop = 0.75f;
const float enlarged_depth = 0.1f;

// What a preload file may hold: a description for each place (every element
// under the root is read as one), each within the places and with the
// numbers of its clip and layer, and as many elements and attributes as the
// XML reader takes of any document: a description of a clip and its layer
// as the program writes it holds about a hundred, so that a bank of the
// most places, each filled, holds less than half of them.
const qvl_document_bounds& preload_bounds()
{
    static const qvl_document_bounds bounds = [] {
        std::vector<qvl_number_range> numbers = clip_and_layer_ranges();
        // Places count from 0 in the file, hence the 1 taken off. A place within this range but
        // beyond the bank's present size is no fault: the fill leaves it out.
        numbers.push_back({"place", 0, qvl_preloadbank::most_places - 1, true});
        return qvl_document_bounds(
            wxTRANSLATE("a preload bank"), numbers,
            {{"*", qvl_preloadbank::most_places, wxTRANSLATE("clip descriptions"), root_name}}, most_xml_nodes);
    }();
    return bounds;
}

} // namespace

qvl_preloadbank::qvl_preloadbank()
    : qvl_filesaveable("preloadbank", "*.qvlpreload", _("Please Select a Preload File")),
      backdrop_(new qvl_button), scroll_bar_(new qvl_scrollbar)
{
    backdrop_->set_bbox(backdrop_margin, backdrop_margin, 1 - backdrop_margin, 1 - backdrop_margin);
    // A value of 1 shows the top of the grid, as draw_grid shifts it by 1 minus the value.
    scroll_bar_->set_value(1);
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->add_to_update_set(*this);
}

// After shutdown() the fill and the places are gone already, and the first two steps find nothing
// to do.
qvl_preloadbank::~qvl_preloadbank()
{
    fill_.reset();
    delete_places();
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance()) {
        registry->queue_delete(backdrop_);
        registry->queue_delete(scroll_bar_);
    }
}

// ---- Places ----

void qvl_preloadbank::create_places(int rows, int columns)
{
    delete_places();
    columns_ = std::clamp<int>(columns, 1, most_places);
    // Columns are settled first and rows get what is left, so the product stays within
    // most_places. If that were 100, 30 columns would allow 3 rows. As columns_ is at least 1 and
    // at most most_places, the division is defined and leaves room for at least one row.
    rows_ = std::clamp<int>(rows, 1, most_places / columns_);
    // The number given to a place counts from 1, its index in places_ from 0.
    for (int number = 1; number <= rows_ * columns_; ++number) {
        const qvl_ptr<qvl_preloadspacebase> place(new qvl_preloadspacebase(number));
        place->button().set_x2(place->clip().get_width());
        place->button().set_y2(place->clip().get_height());
        places_.push_back(place);
    }
}

void qvl_preloadbank::delete_places()
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    while (!places_.empty()) {
        if (registry)
            registry->queue_delete(places_.back());
        places_.pop_back();
    }
}

qvl_preloadspacebase& qvl_preloadbank::place(int index) const
{
    // The range is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= place_count())
        throw "Null pointer";
    return *places_[static_cast<size_t>(index)];
}

// Answers an index out of range with an empty pointer, where place() throws.
qvl_ptr<qvl_preloadclip> qvl_preloadbank::preload_clip(int index) const
{
    if (index < 0 || index >= place_count() || !places_[static_cast<size_t>(index)])
        return qvl_ptr<qvl_preloadclip>();
    return places_[static_cast<size_t>(index)]->clip_pointer();
}

void qvl_preloadbank::clear_all()
{
    for (const qvl_ptr<qvl_preloadspacebase>& place : places_)
        place->clip().load_media("null", false);
}

void qvl_preloadbank::import_files()
{
    wxFileDialog dialog(nullptr, _("Open Media"), "", "", _("Any media file |*.*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    import_paths(paths);
}

void qvl_preloadbank::import_paths(const wxArrayString& paths)
{
    if (paths.empty())
        return;
    const long start = wxGetNumberFromUser(_("Loading the selected files starting at the preload place with the number:"),
                                           _("Start loading at preload place:"), _("Start place:"), 1, 1,
                                           place_count(), nullptr);
    for (size_t k = 0; k < paths.size(); ++k) {
        // The user counts from 1, the index from 0. Start 3 in a bank of four puts two files at 2
        // and 3 and drops the rest. A cancelled dialog returns -1, which makes the first target -2
        // and loads nothing.
        const long target = start - 1 + static_cast<long>(k);
        if (target < 0 || target >= place_count())
            return;
        places_[static_cast<size_t>(target)]->clip().load_media(paths[k], false);
    }
}

// ---- Preload file ----

TiXmlElement qvl_preloadbank::file_root()
{
    TiXmlElement root(root_name);
    root.SetAttribute("version", file_version);
    return root;
}

void qvl_preloadbank::describe_place(int index, TiXmlElement& root)
{
    qvl_preloadclip& clip = places_[static_cast<size_t>(index)]->clip();
    // A place without a medium writes nothing, which is why each description carries its index:
    // media in places 0 and 5 alone give two elements, marked 0 and 5.
    if (!clip.get_media())
        return;
    TiXmlElement description(qvl_preload_fill::description_name);
    description.SetAttribute("place", index);
    clip.save_description(description);
    root.InsertEndChild(description);
}

// The bank's file is always of all the places its file held: a fill under
// way is finished first.
wxString qvl_preloadbank::file_text(std::string& text)
{
    finish_filling();
    TiXmlElement root = file_root();
    for (int i = 0; i < place_count(); ++i)
        describe_place(i, root);
    TiXmlDocument document;
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    text = printer.Str();
    const wxString too_large = xml_size_fault(text.size());
    // The answer is the reason the text would be refused, empty when it may be written. The bounds
    // are those read_preload_document applies, so that the bank does not write a file it would
    // then turn down.
    return too_large.empty() ? preload_bounds().fault(*document.RootElement()) : too_large;
}

std::optional<std::string> qvl_preloadbank::state_text()
{
    // The parts reach places_ by index when they run, so a print begun for other places is begun
    // anew. After a bank shrank from eight places to four, the part for index 7 would reach past
    // the end.
    if (!state_print_ || state_print_places_ != places_) {
        finish_filling();
        std::vector<qvl_parted_print::part> parts;
        for (int i = 0; i < place_count(); ++i)
            parts.push_back([this, i](TiXmlElement& root) { describe_place(i, root); });
        state_print_ = std::make_unique<qvl_parted_print>(file_root(), std::move(parts));
        state_print_places_ = places_;
    }
    return qvl_parted_print::go_on_for_a_look(state_print_);
}

bool qvl_preloadbank::write_preload_file(const wxString& name)
{
    std::string text;
    wxString problem;
    // The text is complete and checked before the file is touched, so a place that throws while it
    // is described costs nothing already saved.
    try {
        problem = file_text(text);
    } catch (...) {
        QVL_ERROR(_("Could not save preload"));
        return false;
    }
    if (!problem.empty()) {
        QVL_ERROR(wxString::Format(_("Could not save preload %s: its file would be refused as it loads (%s). The "
                                     "file keeps what it held."),
                                   name, problem));
        return false;
    }
    if (!replace_file(name, text, problem)) {
        QVL_ERROR(_("Could not save preload") + " " + name + ": " + problem);
        return false;
    }
    return true;
}

// Needs nothing of a bank's state, so checker() can hand it on, and a file is judged there by the
// same rules as when it loads.
bool qvl_preloadbank::read_preload_document(const wxString& name, TiXmlDocument& document, wxString& problem)
{
    if (!load_xml_file(name, document, problem))
        return false;
    const TiXmlElement* root = document.FirstChildElement(root_name);
    problem = root ? preload_bounds().fault(*root) : _("it is no preload file");
    return problem.empty();
}

// The bank is emptied only once the file has read as a preload file.
bool qvl_preloadbank::read_preload_file(const wxString& name)
{
    qvl_glcontext_guard context;
    auto document = std::make_unique<TiXmlDocument>();
    wxString problem;
    if (!read_preload_document(name, *document, problem)) {
        QVL_ERROR(_("Could not load preload") + " " + name + ": " + problem);
        return false;
    }
    // The old fill ends before the new one is made. Assigning over it would keep both alive for a
    // moment, each with its own progress window, and clear_all would empty places that a fill
    // still had under way.
    fill_.reset();
    clear_all();
    // Taken before the pointer moves into the fill. The document itself stays where it is, so the
    // reference remains good.
    const TiXmlElement& root = *document->FirstChildElement(root_name);
    fill_ = std::make_unique<qvl_preload_fill>(std::move(document), root, place_count());
    // Set before the filling starts, as go_on_filling names this file in its step cause and its
    // error message.
    last_read_file_ = name;
    // The first stretch loads here, so a small bank is full on return. True means that the file
    // was accepted; trouble with a place's clip is reported by go_on_filling.
    go_on_filling();
    return true;
}

void qvl_preloadbank::update()
{
    qvl_widget::update();
    go_on_filling();
}

void qvl_preloadbank::go_on_filling()
{
    if (!fill_)
        return;
    const qvl_step_cause cause([file = last_read_file_] { return "filling the preload places from " + file; });
    try {
        if (fill_->fill(places_))
            fill_.reset();
    } catch (...) {
        // The places not reached stay as clear_all left them, and the loop in finish_filling ends.
        fill_.reset();
        QVL_ERROR(_("Could not load preload") + " " + last_read_file_);
    }
}

void qvl_preloadbank::finish_filling()
{
    // Each round loads at least one place or drops the fill, so the loop ends, but it holds the
    // caller beyond the step budget until then.
    while (fill_)
        go_on_filling();
}

bool qvl_preloadbank::save_file(const wxFileName& file_name)
{
    return write_preload_file(file_name.GetFullPath());
}

bool qvl_preloadbank::load_file(const wxFileName& file_name)
{
    return read_preload_file(file_name.GetFullPath());
}

qvl_filesaveable::file_check qvl_preloadbank::checker() const
{
    return document_check(&read_preload_document);
}

void qvl_preloadbank::shutdown()
{
    make_private_folder(user_data_folder() + preload_folder);
    // A bank still filling from its file is that file: the stop ends in time
    // and leaves it whole.
    if (!fill_ && !last_read_file_.empty() && last_read_file_ == user_data_folder() + default_file)
        write_preload_file(last_read_file_);
    // The places go last, since the write above still describes them.
    fill_.reset();
    delete_places();
}

// ---- Drawing ----

void qvl_preloadbank::draw()
{
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(colour_panel);
    qvl_widget::draw();
    // draw_grid reads the first place, so an empty bank must stop here, with the matrix popped to
    // match the push.
    if (place_count() < columns_ || places_.empty()) {
        glPopMatrix();
        return;
    }
    const qvl_floatrect screen = get_screen_rect();
    // Height over width on the screen: 800 by 400 pixels give 0.5. A rectangle without width
    // counts as square, which avoids a division by zero.
    const float aspect = screen.x2 > screen.x1 ? (screen.y2 - screen.y1) / (screen.x2 - screen.x1) : 1;
    // Comes before the grid, which gives up the bar's width.
    lay_out_scroll_bar(get_height());
    qvl_preloadspacebase* opened = nullptr;
    draw_grid(aspect, opened);
    place_opened_ = opened != nullptr;
    if (opened) {
        draw_enlarged(*opened, aspect);
    } else if (scroll_bar_->get_width() > 0) {
        glTranslatef(get_width() - scroll_bar_->get_width() - scroll_bar_margin, scroll_bar_margin, scroll_bar_depth);
        scroll_bar_->set_page(columns_, rows_);
        gl_set_color(colour_control);
        scroll_bar_->draw();
    }
    glPopMatrix();
}

void qvl_preloadbank::lay_out_scroll_bar(float height)
{
    // A width of 0 stands for no bar, both here and in draw_grid: four rows of six columns get
    // none, six rows of four do.
    if (rows_ >= columns_) {
        scroll_bar_->set_x2(scroll_bar_width);
        scroll_bar_->set_y2(height - scroll_bar_width);
    } else {
        scroll_bar_->set_x2(0);
    }
}

// From the top down, row by row; an opened place takes no cell.
void qvl_preloadbank::draw_grid(float aspect, qvl_preloadspacebase*& opened)
{
    const qvl_preloadspacebase& first = *places_.front();
    const float gap = first.get_gap_x();
    const float cw = first.get_cell_width() + gap;
    const float ch = first.is_animated() ? 0 : first.get_cell_height() + first.get_gap_y();
    const float t = static_cast<float>(columns_) * cw + 2 * gap;
    const float w = get_width();
    const float h = get_height();
    glPushMatrix();
    glTranslatef(0, h, 0);
    // Both axes are divided by the grid's width t, and dividing by aspect evens out the bank's
    // shape. Where the bank covers 800 by 400 pixels, a grid unit is 800 / t pixels wide and 400 /
    // t / 0.5, again 800 / t, high. Only the room for the bar narrows the cells a little.
    glScalef((w - scroll_bar_room * scroll_bar_->get_width()) / t, (h / t) / aspect, 1);
    glTranslatef(gap, 0, 0);
    const float p = scroll_bar_->get_value();
    const float f = rows_ < columns_ ? 1 : static_cast<float>(rows_ - columns_ + 1);
    // Ten rows of four columns make f 7. At value 1 the shift is one row down, which sets the
    // first row just under the top edge; at 0 the grid stands seven rows higher and the last three
    // rows follow below the edge.
    glTranslatef(0, (1 - p) * f * ch - ch, qvl_depth_step);
    const qvl_floatrect screen = get_screen_rect();
    const float visible_bottom = screen.y1 + hidden_bottom_share * (screen.y2 - screen.y1);
    int column = 1;
    for (const qvl_ptr<qvl_preloadspacebase>& place : places_) {
        // Skipping the step to the next cell lets the places after it close up. Were several open,
        // the last would be the one handed back.
        if (place->is_opened()) {
            opened = place.get();
            continue;
        }
        {
            // The matrix is restored so that nothing a place does to it shifts the next cell, and
            // the braces end the clipping with each place.
            glPushMatrix();
            const auto clip = qvl_scissor_guard::clip_to_rect(screen.x1, visible_bottom, screen.x2, screen.y2);
            gl_set_color(colour_panel);
            place->draw();
            place->draw_outline();
            glPopMatrix();
        }
        // A single column steps by each place's own height; ch comes from the first place and is 0
        // while that one is animated.
        if (columns_ == 1) {
            glTranslatef(0, -(place->get_cell_height() + place->get_gap_y()), 0);
            continue;
        }
        glTranslatef(cw, 0, 0);
        // The step to the right has been taken already, so the row's end goes back by all columns
        // and down one row. Counting from 1 makes this fall after the third place of three
        // columns, not before it.
        if (column % columns_ == 0)
            glTranslatef(-static_cast<float>(columns_) * cw, -ch, 0);
        ++column;
    }
    glPopMatrix();
}

// Leaves the matrix changed; the pop at the end of draw() undoes it.
void qvl_preloadbank::draw_enlarged(qvl_preloadspacebase& place, float aspect)
{
    glTranslatef(0, 0, enlarged_depth);
    gl_set_color(colour_panel);
    backdrop_->draw_framed();
    const qvl_preloadclip& clip = place.clip();
    // With aspect 0.5 and a clip 1 high the scale is 0.5 / 4 = 0.125. The shift after the scaling
    // is in the place's own units, so its origin lies 1.75 units, about 0.22, below the bank's top
    // edge.
    const float s = std::min(aspect, largest_enlarged_scale) / (clip.get_height() + enlarged_room_below);
    glTranslatef(get_width() / 2, get_height(), 0);
    glScalef(s, s, 1);
    glTranslatef(-clip.get_width(), -(clip.get_height() + enlarged_drop), enlarged_depth);
    place.draw();
}
