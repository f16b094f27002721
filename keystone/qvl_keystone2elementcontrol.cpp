/*
 * Shows and changes the settings of the selected keystone elements. set_elements takes the
 * selection and, for grade, pivots, rotation and scale separately, keeps a list of the elements as
 * long as they all share the first one's value; a setting that differs gets an empty list and an
 * inactive field. The widgets report to on_linked_value, which writes the fields back through
 * those lists, changes a single element's scene, or hands order and duplicate requests to the
 * editor's keystone. Changes of grade and pivots are made first, then put to the layout, and
 * undone when it refuses them. While set_elements fills the fields, the applying flag is off, so
 * that values just read from the elements are not written back to them.
 */
#include "keystone/qvl_keystone2elementcontrol.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_palette.h"
#include "core/qvl_resources.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2_controls.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

const qvl_floatrect element_control_box{0, 0, 19.5f, 6.25f};
// In the units of the rotation field; rotation_per_unit converts between them and the element's
// own rotation.
const int lowest_rotation = -1800;
const int highest_rotation = 1800;
const int lowest_scale = 50;
const int highest_scale = 150;
// Narrower than what an element may hold, which is anything between 0 and 180 degrees, so
// show_scene limits the value before it reaches the field.
const int lowest_fov = 5;
const int highest_fov = 170;
const int start_fov = 45;
const float gap = 0.1f;
const float order_button_width = 2.0f;
const float order_button_height = 1.0f;
const float load_3ds_width = 4.45f;
// The scene's camera choices and fields of view: wide enough for "beamer_1"
// and "Projector FOV 170", each field of view on a row of its own.
const float scene_choice_width = 6.5f;
const float fov_width = 10.5f;
const int picture_rows = 3;
const int size_rows = 4;
// The position in this array is also the button's offset from link_to_end and the number handed to
// move_selected_elements. Reordering the captions alone would make the buttons do something other
// than they say.
const char* const order_captions[] = {"++", "+", "-", "--"};
const char* const helper_folder = "skin/keystone";

using element_list = std::vector<qvl_ptr<qvl_keystone2element>>;

// Draws the widget on the page's face colour: a widget drawn before may
// leave its text colour current.
void draw_on_face(qvl_widget& widget)
{
    gl_set_color(colour_keystone_face);
    widget.draw();
}

// Keeps the list while e shares the recorded value.
template <class Value>
void keep_if_shared(element_list& list, const qvl_ptr<qvl_keystone2element>& e, Value recorded, Value value)
{
    // An emptied list must stay empty, which is why it is tested before the value. With grades 20,
    // 32 and 20 the second element clears the list, and without the test the third would come back
    // as its only member.
    if (!list.empty() && recorded == value)
        list.push_back(e);
    else
        list.clear();
}

} // namespace

qvl_keystone2elementcontrol::qvl_keystone2elementcontrol()
{
    set_bbox(element_control_box.x1, element_control_box.y1, element_control_box.x2, element_control_box.y2);
    const qvl_ptr<qvl_widget> self(this);
    set_up_int_control(grade_field, _("Grade "), qvl_keystone2element::lowest_precision,
                       qvl_keystone2element::highest_precision, 0, self, link_grade);
    set_up_int_control(pivots_field, _("Pivots "), qvl_keystone2element::fewest_pivots,
                       qvl_keystone2element::most_pivots, 0, self, link_pivots);
    set_up_int_control(rotation_field, _("Rotation "), lowest_rotation, highest_rotation, 0, self, link_rotation);
    set_up_int_control(scale_field, _("Scale "), lowest_scale, highest_scale, 100, self, link_scale);
    set_up_order_buttons(self);
    // Has to run before set_up_helper_choices, which takes the width of its fields from the load
    // and duplicate buttons set up here.
    set_up_scene_controls(self);
    set_up_helper_choices(self);
}

qvl_keystone2elementcontrol::~qvl_keystone2elementcontrol()
{
    // show_scene gives these two fields the addresses of this object's name arrays. They are
    // detached before the members are destroyed, so that neither field is left pointing to an
    // array that is gone.
    projector_field.set_items(nullptr);
    viewer_field.set_items(nullptr);
}

void qvl_keystone2elementcontrol::set_up_order_buttons(const qvl_ptr<qvl_widget>& self)
{
    for (size_t i = 0; i < order_fields.size(); ++i) {
        qvl_textbutton& button = order_fields[i];
        button.set_bbox(0, 0, order_button_width, order_button_height);
        button.set_text(order_captions[i]);
        button.set_label(_("Change element drawing order"));
        button.link_to(self, link_to_end + static_cast<int>(i));
    }
}

void qvl_keystone2elementcontrol::set_up_scene_controls(const qvl_ptr<qvl_widget>& self)
{
    set_up_text_button(load_3ds_field, _("Load 3DS"), load_3ds_width, self, link_load_3ds);
    // The width is read back from the load button, so that button has to be set up first.
    set_up_text_button(duplicate_field, _("Duplicate"), load_3ds_field.get_width(), self, link_duplicate);
    projector_field.set_x2(scene_choice_width);
    viewer_field.set_x2(scene_choice_width);
    projector_field.link_to(self, link_projector);
    viewer_field.link_to(self, link_viewer);
    set_up_int_control(viewer_fov_field, _("Viewer FOV"), lowest_fov, highest_fov, start_fov, self, link_viewer_fov);
    set_up_int_control(projector_fov_field, _("Projector FOV"), lowest_fov, highest_fov, start_fov, self,
                       link_projector_fov);
    for (qvl_intcontrol* fov : {&viewer_fov_field, &projector_fov_field})
        fov->set_x2(fov_width);
}

// Every "*.png" below the skin's keystone folder: the names without
// extension (and "Video") and the folders that hold them, each sorted by
// code point without repeats.
void qvl_keystone2elementcontrol::set_up_helper_choices(const qvl_ptr<qvl_widget>& self)
{
    wxArrayString files;
    const wxString folder = resource_path(helper_folder);
    if (wxDir::Exists(folder))
        wxDir::GetAllFiles(folder, &files, "*.png");
    // The sets do the sorting and drop the repeats: a grid.png that lies in three size folders
    // gives one picture entry and three sizes. Without the folder only the video entry remains,
    // and no size.
    std::set<wxString> pictures{video_entry};
    std::set<wxString> sizes;
    for (const wxString& file : files) {
        const wxFileName name(file);
        pictures.insert(name.GetFullName());
        // Only the innermost folder counts: for skin/keystone/1024/grid.png it is "1024", which is
        // the size part of the path a helper picture is looked up by.
        sizes.insert(name.GetDirs().empty() ? wxString() : name.GetDirs().Last());
    }
    for (const wxString& picture : pictures)
        picture_names.Add(picture.BeforeFirst('.'));
    for (const wxString& size : sizes)
        size_names.Add(size);
    // The field gets the address of the member array, not of a local, so the array has to outlive
    // its use by the field.
    size_field.set_items(&size_names);
    size_field.set_visible_rows(size_rows);
    size_field.set_x2(load_3ds_field.get_width() + duplicate_field.get_width() + gap);
    picture_field.set_items(&picture_names);
    picture_field.set_selection_by_text(video_entry);
    picture_field.set_visible_rows(picture_rows);
    picture_field.set_x2(size_field.get_width());
    picture_field.link_to(self, link_helper_picture);
    size_field.link_to(self, link_helper_size);
}

void qvl_keystone2elementcontrol::set_elements(const element_list& selected)
{
    precision_list.clear();
    pivots_list.clear();
    rotation_list.clear();
    scale_list.clear();
    elements.clear();
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(elements),
                 [](const qvl_ptr<qvl_keystone2element>& e) { return static_cast<bool>(e); });
    // With nothing selected the fields keep what they show. The four lists are already empty, so a
    // value changed now reaches no element.
    if (elements.empty())
        return;
    // From here until the end of the method, changes that the fields report are ignored by
    // apply_values and by the field of view branch of on_linked_value.
    applying = false;
    const qvl_ptr<qvl_keystone2element>& first = elements.front();
    show_scene(*first);
    precision_list = pivots_list = rotation_list = scale_list = {first};
    recorded_precision = first->iprecision;
    recorded_pivots = first->inumpivots;
    recorded_rotation = first->frotation;
    recorded_scale = first->iscale;
    for (size_t i = 1; i < elements.size(); ++i) {
        const qvl_ptr<qvl_keystone2element>& e = elements[i];
        // The settings are followed independently: elements with different grades but the same
        // number of pivots lose the grade field and keep the pivots field.
        keep_if_shared(precision_list, e, recorded_precision, static_cast<int>(e->iprecision));
        keep_if_shared(pivots_list, e, recorded_pivots, static_cast<int>(e->inumpivots));
        keep_if_shared(rotation_list, e, recorded_rotation, e->frotation);
        keep_if_shared(scale_list, e, recorded_scale, static_cast<int>(e->iscale));
    }
    grade_field.set_active_flag(!precision_list.empty());
    pivots_field.set_active_flag(!pivots_list.empty());
    rotation_field.set_active_flag(!rotation_list.empty());
    scale_field.set_active_flag(!scale_list.empty());
    // Where the elements differ, the field keeps its former number while the recorded value is the
    // first element's. A mismatch seen later in apply_values then meets an empty list and changes
    // no element.
    if (!precision_list.empty())
        grade_field.set_value(recorded_precision);
    if (!pivots_list.empty())
        pivots_field.set_value(recorded_pivots);
    if (!rotation_list.empty())
        rotation_field.set_value(static_cast<int32_t>(std::lround(recorded_rotation * rotation_per_unit)));
    if (!scale_list.empty())
        scale_field.set_value(recorded_scale);
    applying = true;
}

void qvl_keystone2elementcontrol::show_scene(const qvl_keystone2element& first)
{
    // Copied into members because the choice fields keep the address they are given. Without a
    // scene both lists become empty, so no names of an element selected earlier remain.
    projector_names = first.has_scene() ? first.projector_names : wxArrayString();
    viewer_names = first.has_scene() ? first.viewer_names : wxArrayString();
    const auto fill = [](qvl_choice2& choice, wxArrayString& names) {
        choice.set_items(&names);
        choice.set_selection(0);
        choice.set_visible_rows(static_cast<int>(names.GetCount()));
    };
    fill(projector_field, projector_names);
    fill(viewer_field, viewer_names);
    if (!first.has_scene())
        return;
    const auto degrees = [](double fov) {
        // Limited first, then rounded: 179.6 degrees is shown as 170, 62.5 as 63 and 3 as 5. The
        // element keeps its own value, as applying is off while this runs.
        return static_cast<int32_t>(std::lround(std::clamp(fov, double(lowest_fov), double(highest_fov))));
    };
    projector_fov_field.set_value(degrees(first.projector_fov));
    viewer_fov_field.set_value(degrees(first.viewer_fov));
}

// Gives the element only when exactly one is selected, otherwise an empty pointer that callers
// have to test. With report set, the operator is told whether nothing or too much was selected.
qvl_ptr<qvl_keystone2element> qvl_keystone2elementcontrol::get_single_element(bool report) const
{
    if (elements.size() == 1)
        return elements.front();
    if (report)
        QVL_ERROR(elements.empty() ? _("Error: Nothing selected") : _("Error: More than one element selected"));
    return qvl_ptr<qvl_keystone2element>();
}

void qvl_keystone2elementcontrol::refresh()
{
    // A copy is passed because set_elements takes a reference and clears elements before reading
    // it; given the member itself, it would find an empty selection.
    set_elements(std::vector<qvl_ptr<qvl_keystone2element>>(elements));
}

void qvl_keystone2elementcontrol::apply_values()
{
    if (!applying)
        return;
    const auto each = [](const element_list& list, auto change) {
        for (const qvl_ptr<qvl_keystone2element>& e : list) {
            // set_elements stored only filled pointers; the test covers one that has become empty
            // since.
            if (e)
                change(*e);
        }
    };
    // This method runs for a change of any of the four fields, so the grade is compared first and
    // the layout asked only when it is the grade that differs.
    if (grade_field.get_int_value() != recorded_precision) {
        const int previous = recorded_precision;
        recorded_precision = grade_field.get_int_value();
        each(precision_list, [&](qvl_keystone2element& e) { e.iprecision = recorded_precision; });
        if (!layout_takes(_("Setting the grade"))) {
            // The elements in the list all shared the recorded grade, so one number restores them.
            // It is put back before the field is set: should the field report that as a change,
            // the comparison above finds no difference.
            recorded_precision = previous;
            each(precision_list, [&](qvl_keystone2element& e) { e.iprecision = previous; });
            grade_field.set_value(previous);
        }
    }
    // The comparison protects the operator's work: a new grid discards every pivot edit, and
    // without it a mere change of scale would rebuild the grids.
    if (pivots_field.get_int_value() != recorded_pivots)
        apply_pivots();
    // Rotation and scale are written whichever field has changed, and without asking the layout.
    // The 1.0 keeps the division in floating point, so fractions of the element's unit survive.
    each(rotation_list, [&](qvl_keystone2element& e) {
        e.frotation = rotation_field.get_int_value() * (1.0 / rotation_per_unit);
        e.apply_rotation();
    });
    each(scale_list, [&](qvl_keystone2element& e) {
        e.iscale = scale_field.get_int_value();
        e.apply_scale();
    });
}

// A new grid replaces the pivots: the elements as they were are kept aside
// until the layout takes the new ones, and read back when it does not.
void qvl_keystone2elementcontrol::apply_pivots()
{
    const int previous = recorded_pivots;
    recorded_pivots = pivots_field.get_int_value();
    std::vector<std::pair<qvl_keystone2element*, TiXmlElement>> kept;
    for (const qvl_ptr<qvl_keystone2element>& e : pivots_list) {
        // Elements with a fixed grid stay in the list but are passed over, so they are neither
        // rebuilt nor read back.
        if (!e || e->fixed_grid())
            continue;
        kept.emplace_back(e.get(), TiXmlElement("kept"));
        // Must come before the new count is set: the saved element has to carry the old grid size
        // and the old pivots, or reading it back could not restore them.
        e->save_xml(kept.back().second);
        e->inumpivots = recorded_pivots;
        e->build_grid();
    }
    if (layout_takes(_("Setting the pivots")))
        return;
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // save_xml appended its element below "kept", hence the first child. Going from 4 to 6 pivots
    // and being refused, load_xml builds a 4 x 4 grid again and fills in the stored pivots. Each
    // element gets a load offset of its own.
    for (auto& [e, element] : kept)
        e->load_xml(element.FirstChildElement(), registry ? registry->new_load_offset() : 0);
    // Put back before the field is set, so that a change reported by the field would not start
    // another rebuild.
    recorded_pivots = previous;
    pivots_field.set_value(previous);
}

// Asked after the elements have been changed, so the layout is judged with the new values in
// place; the caller has to undo them on false. Without an editor keystone there is nothing to ask
// and the change stands.
bool qvl_keystone2elementcontrol::layout_takes(const wxString& change)
{
    qvl_keystone2* keystone = qvl_keystone2::of_editor();
    return !keystone || keystone->growth_allowed(change);
}

void qvl_keystone2elementcontrol::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    if (state == qvl_intcontrol::value_changed_state) {
        // The fields of view belong to one element's scene and not to the shared lists, so they
        // take a way of their own below.
        if (link != link_viewer_fov && link != link_projector_fov) {
            apply_values();
            return;
        }
        // Without this test, filling the fields would write the limited numbers back: an element
        // at 179.6 degrees would drop to 170 merely by being selected.
        if (!applying)
            return;
        if (const qvl_ptr<qvl_keystone2element> e = get_single_element(true))
            (link == link_viewer_fov ? e->viewer_fov : e->projector_fov) =
                (link == link_viewer_fov ? viewer_fov_field : projector_fov_field).get_int_value();
        return;
    }
    // Buttons and choices act on release alone; the other mouse states of a click end here, so
    // that one click does not act twice.
    if (state != qvl_mouse::release)
        return;
    qvl_keystone2* keystone = qvl_keystone2::of_editor();
    switch (link) {
    case link_to_end:
    case link_towards_end:
    case link_towards_start:
    case link_to_start:
        // The difference is the button's place in order_captions, from 0 for "++" to 3 for "--".
        if (keystone)
            keystone->move_selected_elements(link - link_to_end);
        break;
    case link_duplicate:
        if (keystone)
            keystone->duplicate_selected_element();
        break;
    case link_load_3ds:
        load_3ds();
        break;
    case link_viewer:
    case link_projector:
        // Only the camera's name is stored here. The next render_3ds_scene sees that the view
        // differs from the one its picture was made for and asks for a new picture.
        if (const qvl_ptr<qvl_keystone2element> e = get_single_element(true))
            (link == link_viewer ? e->mesh_current_viewer : e->mesh_current_projector) =
                (link == link_viewer ? viewer_field : projector_field).get_selection_text();
        break;
    case link_helper_picture:
    case link_helper_size:
        choose_helper_picture();
        break;
    default:
        break;
    }
}

void qvl_keystone2elementcontrol::load_3ds()
{
    const qvl_ptr<qvl_keystone2element> e = get_single_element(true);
    if (!e)
        return;
    wxFileDialog dialog(the_main_window(), _("3DS File"), wxEmptyString, wxEmptyString, "*.3ds", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return;
    e->load_3ds_scene(dialog.GetPath());
    // Loading has replaced the camera names and set the fields of view to 60 degrees; the refresh
    // brings them into the page's fields.
    if (e && e->has_scene())
        refresh();
}

void qvl_keystone2elementcontrol::choose_helper_picture()
{
    const wxString picture = picture_field.get_selection_text();
    // Unlike the scene settings, the helper picture goes to all selected elements, whether or not
    // they had the same one before.
    for (const qvl_ptr<qvl_keystone2element>& e : elements) {
        if (!e)
            continue;
        // The video entry is only a caption of the list, so it is stored as an empty name and not
        // as that of a picture.
        e->helper_texture = picture == video_entry ? wxString() : picture;
        e->helper_texture_size = size_field.get_selection_text();
    }
}

// ---- Drawing ----

// Two columns below the top left corner: the shared settings and the order
// buttons on the left; on the right the scene rows (of a single element) and
// the helper choices.
void qvl_keystone2elementcontrol::draw()
{
    glPushMatrix();
    // The origin moves to just inside the top left corner: with the box 6.25 high and a gap of 0.1
    // it lies at x 0.1 and y 6.15, and the rows go down from there.
    glTranslatef(gap, box_.y2 - gap, qvl_depth_step);
    glPushMatrix();
    // The right column starts beside the pivots field and one field height down. The inner push
    // and pop return to the corner, so the left column does not depend on where the right one
    // ended.
    glTranslatef(pivots_field.get_width() + gap, -pivots_field.get_height(), 0);
    draw_right_column();
    glPopMatrix();
    draw_left_column();
    glPopMatrix();
}

void qvl_keystone2elementcontrol::draw_right_column()
{
    const qvl_ptr<qvl_keystone2element> single = elements.size() == 1 ? elements.front() : qvl_ptr<qvl_keystone2element>();
    // Draws two widgets side by side and returns to the origin of the first, so the caller still
    // has to step down with below.
    const auto beside = [](qvl_widget& first, qvl_widget& second) {
        draw_on_face(first);
        glPushMatrix();
        glTranslatef(first.get_width() + gap, 0, 0);
        draw_on_face(second);
        glPopMatrix();
    };
    const auto below = [](const qvl_widget& row) { glTranslatef(0, -(row.get_height() + gap), 0); };
    if (single && single->has_scene()) {
        beside(projector_field, viewer_field);
        // An open list needs the room of the rows beneath it, so they are left out. Returning is
        // fine for the matrix stack: beside has popped its own matrix, and draw pops the one that
        // holds the steps down.
        if (projector_field.is_open() || viewer_field.is_open())
            return;
        // The fields of view take a row each, above the helper choices.
        below(viewer_field);
        draw_on_face(projector_fov_field);
        below(projector_fov_field);
        draw_on_face(viewer_fov_field);
    } else if (single) {
        beside(load_3ds_field, duplicate_field);
    }
    // Done for every selection: with several elements no row was drawn above, yet the helper
    // choices still start one button height further down.
    below(load_3ds_field);
    draw_on_face(picture_field);
    if (picture_field.is_open())
        return;
    below(picture_field);
    draw_on_face(size_field);
}

void qvl_keystone2elementcontrol::draw_left_column()
{
    // These steps accumulate without a push, as draw restores the matrix afterwards. The pivots
    // field and the three fields below it each lie one depth step beyond the one before.
    glTranslatef(0, -pivots_field.get_height(), qvl_depth_step);
    draw_on_face(pivots_field);
    for (qvl_intcontrol* field : {&grade_field, &rotation_field, &scale_field}) {
        glTranslatef(0, -(field->get_height() + gap), qvl_depth_step);
        draw_on_face(*field);
    }
    glTranslatef(0, -(scale_field.get_height() + gap), 0);
    for (qvl_textbutton& button : order_fields) {
        draw_on_face(button);
        // The buttons stand edge to edge without a gap: at a width of 2 they start at x 0, 2, 4
        // and 6.
        glTranslatef(button.get_width(), 0, 0);
    }
}
