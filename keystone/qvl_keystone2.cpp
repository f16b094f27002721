/*
 * Manages a keystone setup: an ordered list of surfaces, soft edges and grabbers, the mask, and
 * the side panels that edit them. Control events arrive in on_linked_value, which builds, creates
 * or imports; keys arrive in on_io_event and move or step the pivots. element_list holds the
 * elements in order, while selection_list is a snapshot of the element selection, refreshed when
 * an element or grabber panel opens and used for duplicating and reordering. The constructor needs
 * a current OpenGL context and sets up the controls before it builds the first layout from them.
 */
#include "keystone/qvl_keystone2.h"

#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_keystone2_controls.h"
#include "keystone/qvl_keystone2grabber_dmx.h"
#include "keystone/qvl_keystone2grabber_ipsink.h"
#include "keystone/qvl_keystone2grabber_uvra.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace {

// Pixels of the render size that an arrow key moves the drag set.
constexpr float arrow_step = 1;
constexpr float shift_arrow_step = 10;

const float panel_top = 7;
const float panel_right = 20;
const float editor_edge = 30;
const float kind_right = 7;
const float panorama_right = 10;
const float beamers_right = 8;
const float softedges_right = 9;
const float overlap_right = 4;
// The mask's buttons and number fields: wide enough for "Import from
// picture" and "Brightness 255".
const float bitmap_button_right = 9.5f;
const float bitmap_field_right = 7.5f;
const int most_beamers = 8;
const float overlap_start = 0.5f;
const int largest_pen = 400;
const int largest_pen_value = 100;
const int start_pen_size = 150;
const int start_pen_weight = 100;
const int start_sharpness = 10;
const int start_brightness = 0;
// The mask hides the output on the "Bitmap" page until the operator lowers
// its opacity.
const float start_preview_opacity = 1;
const float half_height = 0.5f;
// Around the centre soft_edge_y = 0.6 these limits reach from 0.6 - 0.6 = 0 to 0.6 + 0.4 = 1, so a
// panorama's soft edge covers the full height.
const float soft_edge_low = -0.6f;
const float soft_edge_high = 0.4f;
const float soft_edge_y = 0.6f;
const char* const comment_path = "/keystone/";
const char* const comment_key = "crosshair_comment";

// The plain surface and the soft edge of "Create Element".
const int plain_pivots = 2;
// Corners are offsets from the element's position: at 0.5, 0.5 this surface covers 0 to 1 on both
// axes.
const qvl_floatrect plain_corners{-0.5f, -0.5f, 0.5f, 0.5f};
const int soft_edge_pivots = 4;
const int soft_edge_precision = 2;
const qvl_floatrect soft_edge_corners{-0.1f, -0.5f, 0.1f, 0.5f};
const qvl_floatrect whole_texture{0, 0, 1, 1};
// The surfaces and soft edges of a panorama.
const int beamer_pivots = 2;
const int beamer_precision = 32;
const int panorama_edge_pivots = 3;
const int panorama_edge_precision = 3;
// Where "Create Element" puts a new DMX grabber.
const double new_grabber_x = 0.4;
const double new_grabber_y = 0.4;

// Takes the smaller of the wanted sample count and the card's limit and writes it back to the
// settings: a wish for 16 on a card that allows 8 is stored as 8. If the query fails, largest
// stays 0 and so does the count.
int keystone_sample_count()
{
    qvl_use<qvl_settings> settings;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &largest);
    const int wanted = settings->get(qvl_ranges::keystone_multisampling);
    const int count = std::min(wanted, static_cast<int>(largest));
    settings->set_int("/performance/", "keystone_multisampling_size", count);
    return count;
}

} // namespace

// The table is built on the first call and shared by all later ones. It is returned by reference,
// so a change made by one caller is seen by the next.
std::map<std::string, qvl_keystone2::loader_entry>& qvl_keystone2::element_loaders()
{
    static std::map<std::string, loader_entry> loaders{
        {"Keystone2Element",
         {[](qvl_keystone2& editor) {
              return editor.make_plain_element(plain_pivots, qvl_keystone2::plain_precision, qvl_keystone2element::type_plain,
                                               plain_corners, whole_texture, 0.5, 0.5);
          },
          true}},
        {"Keystone2Grabber_DMX", {[](qvl_keystone2& editor) { return new qvl_keystone2grabber_dmx(editor); }, false}},
        {"Keystone2Grabber_IPSink", {[](qvl_keystone2& editor) { return new qvl_keystone2grabber_ipsink(editor); }, false}},
        {"Keystone2Grabber_UVRA", {[](qvl_keystone2&) { return new qvl_keystone2grabber_uvra; }, false}}};
    return loaders;
}

qvl_keystone2::qvl_keystone2()
    : qvl_filesaveable("keystone2", "*.qvlkeystone2", _("Please Select a Keystone File")),
      samples(keystone_sample_count())
{
    const qvl_ptr<qvl_widget> self(this);
    pages.set_y2(panel_top);
    pages.set_x2(panel_right);
    pages.add_page(_("Keystone"), this, &qvl_keystone2::draw_keystone_page, 0);
    pages.add_page(_("Bitmap"), this, &qvl_keystone2::draw_bitmap_page, 0);
    pages.add_page(_("IO"), this, &qvl_keystone2::draw_io_page, 0);
    pages.link_to(self, link_pages);
    set_up_keystone_page(self);
    set_up_bitmap_page(self);
    set_x2(editor_edge);
    set_y2(editor_edge);
    join_update_set();
    // Comes last because it reads the beamer count, soft edge and overlap controls set up above.
    // The count starts at 1, so the first layout is a single keystone surface.
    build_panorama();
}

qvl_keystone2::~qvl_keystone2()
{
    clear_elements();
    delete_multisample_buffers();
    clear_panel_elements();
}

// Empties the lists the panels got through set_elements; clear_elements works on element_list and
// selection_list and leaves these alone.
void qvl_keystone2::clear_panel_elements()
{
    element_control.clear_elements();
    dmx_control.clear_elements();
    network_control.clear_elements();
    uvra_control.clear_elements();
}

void qvl_keystone2::set_up_keystone_page(const qvl_ptr<qvl_widget>& self)
{
    set_up_text_button(create_button, _("Create Element"), kind_right, self, link_create);
    // append_element recognises a kind by comparing with these same translated texts, so a name
    // changed here must be changed there too, or the button creates nothing.
    kind_names.Add(_("Keystone"));
    kind_names.Add(_("Softedge"));
    kind_names.Add(_("DMX Grabber"));
    kind_names.Add(_("Network Grabber"));
    kind_names.Add(_("UVRA Grabber"));
    kind_choice.set_items(&kind_names);
    kind_choice.set_visible_rows(static_cast<int>(kind_names.GetCount()));
    kind_choice.set_x2(kind_right);
    // This button and the Build button below share link_build, so either one discards the present
    // elements and builds the panorama anew.
    set_up_text_button(panorama_button, _("Panorama Wizard"), panorama_right, self, link_build);
    set_up_int_control(beamer_count, _("Beamers"), 1, most_beamers, 1, self, -1);
    beamer_count.set_x2(beamers_right);
    set_up_text_button(softedges_caption, _("Add Softedges"), softedges_right, self, -1);
    softedges.set_value(1);
    overlap.set_range(0, qvl_keystone2::largest_overlap);
    overlap.set_value(overlap_start);
    overlap.set_x2(overlap_right);
    overlap.set_label(_("Overlap in percent"));
    overlap.set_caption(_("Overlap"));
    set_up_text_button(build_button, _("Build"), panorama_right, self, link_build);
}

void qvl_keystone2::set_up_bitmap_page(const qvl_ptr<qvl_widget>& self)
{
    set_up_int_control(pen_size, _("Pen size"), 1, largest_pen, start_pen_size, self, link_pen_size);
    set_up_int_control(pen_weight, _("Pen weight"), 1, largest_pen_value, start_pen_weight, self, link_pen_weight);
    set_up_int_control(sharpness, _("Sharpness"), 1, largest_pen_value, start_sharpness, self, link_sharpness);
    set_up_int_control(brightness, _("Brightness"), 1, largest_pen_value, start_brightness, self, link_brightness);
    for (qvl_intcontrol* field : {&pen_size, &pen_weight, &sharpness, &brightness})
        field->set_x2(bitmap_field_right);
    set_up_text_button(clear_button, _("Clear Bitmask"), bitmap_button_right, self, link_clear_mask);
    set_up_text_button(import_button, _("Import from picture"), bitmap_button_right, self, link_import_mask);
    set_up_text_button(export_button, _("Export to picture"), bitmap_button_right, self, link_export_mask);
    {
        qvl_use<qvl_settings> settings;
        // The text falls back to "Screen 1" when none is stored; on_linked_value writes an edited
        // one back under the same path and key.
        set_up_text_button(comment, settings->get_string(comment_path, comment_key, "Screen 1"),
                           bitmap_button_right, self, link_comment);
    }
    comment.set_label(_("Doubleclick to change comment"));
    set_up_text_button(preview_opacity_caption, _("Preview opacity"), bitmap_button_right, self, -1);
    preview_opacity.set_label(_("Preview opacity"));
    preview_opacity.horizontal = true;
    preview_opacity.set_bbox(0, 0, bitmap_button_right, 1);
    preview_opacity.set_value(start_preview_opacity);
    preview_opacity.set_default_value(start_preview_opacity);
    for (const char* tool : {"Brush", "Crosshair", "Crosshair with comment", "Polygon"})
        tool_names.Add(wxGetTranslation(tool));
    tool_choice.set_items(&tool_names);
    tool_choice.set_visible_rows(static_cast<int>(tool_names.GetCount()));
    // The mask starts at what the controls show.
    bitmask.set_pen_size(pen_size.get_int_value());
    bitmask.set_pen_weight(pen_weight.get_int_value());
    bitmask.set_sharpness(sharpness.get_int_value());
    bitmask.set_brightness(brightness.get_int_value());
}

// ---- Elements ----

wxString qvl_keystone2::element_class(int type)
{
    // find_element compares its kind with these names. The grabber names must all contain
    // "grabber", since it recognises grabbers by that part.
    switch (type) {
    case qvl_keystone2element::type_plain:
    case qvl_keystone2element::type_overlap_last:
    case qvl_keystone2element::type_overlap_first:
    case qvl_keystone2element::type_overlap_both:
        return "element";
    case qvl_keystone2element::type_ramp_rising:
    case qvl_keystone2element::type_ramp_falling:
        return "softedge";
    case qvl_keystone2element::type_grabber_uvra:
        return "grabber_uvra";
    case qvl_keystone2element::type_grabber_dmx:
        return "grabber_dmx";
    case qvl_keystone2element::type_grabber_ip:
        return "grabber_ip";
    default:
        return "unknown";
    }
}

// Returns the element at the given place, counted from 0, among those of its group: surfaces, soft
// edges or grabbers. A kind containing "grabber" matches grabbers of any type, so with a UVRA
// grabber before a DMX grabber, index 1 gives the DMX one. Elements of unknown type are not
// counted. An index past the end gives an empty pointer.
qvl_ptr<qvl_keystone2element> qvl_keystone2::find_element(const wxString& kind, int index) const
{
    const bool any_grabber = kind.Contains("grabber");
    int elements_before = 0;
    int soft_edges_before = 0;
    int grabbers_before = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        const wxString found = element_class(element->type);
        int* count = found == "element" ? &elements_before : found == "softedge" ? &soft_edges_before
                                                           : found.Contains("grabber") ? &grabbers_before
                                                                                       : nullptr;
        const bool matches = any_grabber ? found.Contains("grabber") : found == kind;
        if (count && matches && *count == index)
            return element;
        if (count)
            ++*count;
    }
    return qvl_ptr<qvl_keystone2element>();
}

// With duplicate names the first element in list order wins; an empty pointer means no match.
qvl_ptr<qvl_keystone2element> qvl_keystone2::find_element_by_name(const wxString& name) const
{
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        if (element && element->get_element_name() == name)
            return element;
    }
    return qvl_ptr<qvl_keystone2element>();
}

// Builds the element with the overlap the control shows at this moment and sets its position. It
// does not join element_list; the caller has to put the returned pointer into a qvl_ptr.
qvl_keystone2element* qvl_keystone2::make_plain_element(int n, int precision, int type,
                                                        const qvl_floatrect& corners,
                                                        const qvl_floatrect& texture_range, double x, double y)
{
    auto* element = new qvl_keystone2element(n, precision, type, corners, texture_range,
                                             overlap.get_scaled_value());
    element->set_position(x, y);
    return element;
}

// Adds the element first and asks growth_allowed afterwards, so the question is put with the new
// element already in the list; a refusal takes it out again. The size comparison skips the
// question when append_element added nothing.
void qvl_keystone2::create_element(const wxString& kind)
{
    const size_t before = element_list.size();
    append_element(kind);
    if (element_list.size() > before && !growth_allowed(wxString::Format(_("Creating the %s"), kind)))
        delete_element(element_list.back());
}

// Surfaces and soft edges need no further input. Grabbers join the list before the call that sets
// up their size, settings or transfer type. An unknown kind adds nothing.
void qvl_keystone2::append_element(const wxString& kind)
{
    qvl_keystone2element* made = nullptr;
    if (kind == _("Keystone"))
        made = make_plain_element(plain_pivots, qvl_keystone2::plain_precision, qvl_keystone2element::type_plain, plain_corners,
                                  whole_texture, 0.5, 0.5);
    else if (kind == _("Softedge"))
        made = make_plain_element(soft_edge_pivots, soft_edge_precision, qvl_keystone2element::type_ramp_rising,
                                  soft_edge_corners, whole_texture, 0.5, 0.5);
    if (made) {
        element_list.emplace_back(made);
        return;
    }
    if (kind == _("Network Grabber")) {
        auto* network = new qvl_keystone2grabber_ipsink(*this);
        element_list.emplace_back(network);
        network->define_grab_size();
        return;
    }
    if (kind == _("UVRA Grabber")) {
        auto* uvra = new qvl_keystone2grabber_uvra;
        element_list.emplace_back(uvra);
        uvra->settings_dialog();
        return;
    }
    if (kind != _("DMX Grabber"))
        return;
    auto* grabber = new qvl_keystone2grabber_dmx(*this);
    grabber->set_position(new_grabber_x, new_grabber_y);
    element_list.emplace_back(grabber);
    grabber->choose_transfer_type();
}

void qvl_keystone2::build_panorama()
{
    clear_elements();
    // A count below 1 is treated as one beamer.
    const int n = std::max(1, beamer_count.get_int_value());
    const bool soft = softedges.get_value() > 0.5f;
    const float o = overlap.get_scaled_value();
    if (n == 1) {
        create_element(_("Keystone"));
    } else {
        // h is half a beamer's width and w half a soft edge's. For two beamers and an overlap of
        // 0.25, h = 0.5 / 2 = 0.25 and w = 2 x 0.25 x 0.25 = 0.125, with centres at 0.25 and 0.75.
        // The rising edge sits at 0.25 + 0.25 - 0.125 = 0.375 and spans 0.25 to 0.5; the falling
        // one sits at 0.625 and spans 0.5 to 0.75.
        const float h = half_height / static_cast<float>(n);
        const float w = 2 * o * h;
        std::vector<qvl_ptr<qvl_keystone2element>> beamers;
        std::vector<qvl_ptr<qvl_keystone2element>> edges;
        const auto edge = [&](int type, double x) {
            edges.emplace_back(make_plain_element(panorama_edge_pivots, panorama_edge_precision, type,
                                                  {-w, soft_edge_low, w, soft_edge_high}, whole_texture, x,
                                                  soft_edge_y));
        };
        for (int i = 1; i <= n; ++i) {
            const double centre = (2.0 * i - 1) * h;
            int type = qvl_keystone2element::type_plain;
            // The outer beamers overlap on their inner side only, the ones between on both sides.
            // Without soft edges each surface stays plain.
            if (soft)
                type = i == 1   ? qvl_keystone2element::type_overlap_last
                       : i == n ? qvl_keystone2element::type_overlap_first
                                : qvl_keystone2element::type_overlap_both;
            // A beamer with a left neighbour gets a falling ramp along its left side; one with a
            // right neighbour gets a rising ramp along its right side below. Three beamers thus
            // have four edges.
            if (soft && i > 1)
                edge(qvl_keystone2element::type_ramp_falling, centre - h + w);
            // Each beamer shows its own share of the texture's width: the second of four gets 0.25
            // to 0.5.
            const qvl_floatrect range{static_cast<float>(i - 1) / n, 0, static_cast<float>(i) / n, 1};
            beamers.emplace_back(
                make_plain_element(beamer_pivots, beamer_precision, type, {-h, -half_height, h, half_height},
                                   range, centre, half_height));
            if (soft && i < n)
                edge(qvl_keystone2element::type_ramp_rising, centre + h - w);
        }
        // Surfaces go in before the soft edges, whatever order the loop made them in: with three
        // beamers, places 0 to 2 are surfaces and 3 to 6 are edges.
        element_list.insert(element_list.end(), beamers.begin(), beamers.end());
        element_list.insert(element_list.end(), edges.begin(), edges.end());
    }
    // The list can be empty here, because create_element removes the single surface again when
    // growth is refused.
    if (!element_list.empty())
        element_list.front()->bshowconstruction = true;
    bitmask.resize_to_output();
}

// Takes an element out of the animation set and then gives it back to the widget registry. It does
// not touch element_list; callers remove the element there first.
void qvl_keystone2::retire(const qvl_ptr<qvl_keystone2element>& element)
{
    if (!element)
        return;
    element->leave_animation_set();
    qvl_widgetregistry::give_back(element);
}

void qvl_keystone2::clear_elements()
{
    // The elements move to a local list first, so whatever runs while they are retired already
    // finds element_list and selection_list empty.
    std::vector<qvl_ptr<qvl_keystone2element>> gone;
    gone.swap(element_list);
    selection_list.clear();
    for (const qvl_ptr<qvl_keystone2element>& element : gone)
        retire(element);
}

// The parameter is a copy on purpose: callers pass element_list.back(), and a reference to it
// would dangle once the entry is erased. An element that is not in the list is not retired, but
// the selection and the side page still go.
void qvl_keystone2::delete_element(qvl_ptr<qvl_keystone2element> element)
{
    const auto found = std::find(element_list.begin(), element_list.end(), element);
    if (found != element_list.end()) {
        element_list.erase(found);
        retire(element);
    }
    selection_list.clear();
    if (pages.page_count() > page_side)
        pages.remove_page(page_side);
}

void qvl_keystone2::duplicate_selected_element()
{
    if (selection_list.size() != 1) {
        wxMessageBox(selection_list.empty() ? _("Error: No element selected")
                                            : _("Error: More than one element selected"),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    // Copies by saving the original to XML and loading that into a new plain element, so the
    // duplicate of a grabber is a plain surface with the grabber's element data.
    TiXmlElement copy("dummy");
    const qvl_ptr<qvl_keystone2element>& original = selection_list.front();
    original->save_xml(copy);
    // A grabber's element holds the element's part as its child.
    const TiXmlElement* saved = copy.FirstChildElement();
    if (saved && saved->ValueStr() != "Keystone2Element")
        saved = saved->FirstChildElement("Keystone2Element");
    qvl_keystone2element* made = make_plain_element(plain_pivots, qvl_keystone2::plain_precision, qvl_keystone2element::type_plain,
                                                    plain_corners, whole_texture, 0.5, 0.5);
    element_list.emplace_back(made);
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    made->load_xml(saved, registry ? registry->new_load_offset() : 0);
    // Has to follow load_xml, which would otherwise put the saved type back.
    if (original->fixed_grid())
        made->type = qvl_keystone2element::type_plain;
    // A refusal ends in delete_element, which clears selection_list; original refers to an entry
    // of that list and must not be used after this.
    if (!growth_allowed(_("Duplicating the surface")))
        delete_element(element_list.back());
}

// Works on the order of element_list only and leaves the selection as it is. The new order is
// built in a separate list, so the early returns change nothing.
void qvl_keystone2::move_selected_elements(int direction)
{
    const auto selected = [this](const qvl_ptr<qvl_keystone2element>& element) {
        return std::find(selection_list.begin(), selection_list.end(), element) != selection_list.end();
    };
    const auto first = std::find_if(element_list.begin(), element_list.end(), selected);
    // The last test catches a selection whose elements are no longer in the list; without it the
    // iterators below would not point at an element.
    if (element_list.size() < 2 || selection_list.empty() || first == element_list.end())
        return;
    // base() of a reverse iterator points one past the element found, hence the step back.
    const auto last = std::find_if(element_list.rbegin(), element_list.rend(), selected).base() - 1;
    std::vector<qvl_ptr<qvl_keystone2element>> chosen;
    std::vector<qvl_ptr<qvl_keystone2element>> others;
    // Splitting in list order keeps the order within both groups: with B and D of A, B, C, D
    // chosen, moving to the end gives A, C, B, D.
    for (const qvl_ptr<qvl_keystone2element>& element : element_list)
        (selected(element) ? chosen : others).push_back(element);
    std::vector<qvl_ptr<qvl_keystone2element>> order;
    switch (direction) {
    case move_to_end:
        order = others;
        order.insert(order.end(), chosen.begin(), chosen.end());
        break;
    case move_to_start:
        order = chosen;
        order.insert(order.end(), others.begin(), others.end());
        break;
    case move_towards_end:
        if (last + 1 == element_list.end())
            return;
        order = element_list;
        // The element behind the last chosen one jumps in front of the first: A, B, C, D with B
        // and C chosen becomes A, D, B, C. Unselected elements between the first and last chosen
        // ones move along with the block.
        std::rotate(order.begin() + (first - element_list.begin()), order.begin() + (last + 1 - element_list.begin()),
                    order.begin() + (last + 2 - element_list.begin()));
        break;
    case move_towards_start:
        if (first == element_list.begin())
            return;
        order = element_list;
        // The mirror case: the element in front of the first chosen one goes behind the last, so
        // A, B, C, D with B and C chosen becomes B, C, A, D.
        std::rotate(order.begin() + (first - 1 - element_list.begin()), order.begin() + (first - element_list.begin()),
                    order.begin() + (last + 1 - element_list.begin()));
        break;
    default:
        return;
    }
    element_list = order;
}

// Only the last of the selected pivots counts: the element that owns it decides where the key
// takes the selection. With no pivot selected nothing happens.
void qvl_keystone2::step_pivot_selection(int key_code)
{
    const std::vector<qvl_ptr<qvl_keystone2pivot>> selected = qvl_keystone2pivot::get_selected();
    if (selected.empty() || !selected.back())
        return;
    selected.back()->owner().move_pivot_selection(key_code);
}

// ---- Commands ----

void qvl_keystone2::update()
{
    qvl_widget::update();
    // Loops over a copy, so an element that adds or removes elements in before_draw_and_render
    // does not invalidate the iteration.
    for (const qvl_ptr<qvl_keystone2element>& element : std::vector<qvl_ptr<qvl_keystone2element>>(element_list))
        element->before_draw_and_render();
}

void qvl_keystone2::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    // Tested first, since the filter on states below would drop a changed caption.
    if (state == qvl_link_caption_changed && link == link_comment) {
        qvl_use<qvl_settings> settings;
        settings->set_string(comment_path, comment_key, comment.get_text());
        return;
    }
    // Commands run on the mouse release or on a changed number; other states, such as a press, are
    // ignored, so one click does not build twice.
    if (state != qvl_mouse::release && state != qvl_intcontrol::value_changed_state)
        return;
    switch (link) {
    case link_pages:
        // A changed number must not count as a change of page, so the release is asked for once
        // more.
        if (state == qvl_mouse::release)
            change_page();
        break;
    case link_build:
        build_panorama();
        break;
    case link_create:
        create_element(kind_choice.get_selection_text());
        break;
    case link_pen_weight:
        bitmask.set_pen_weight(pen_weight.get_int_value());
        break;
    case link_pen_size:
        bitmask.set_pen_size(pen_size.get_int_value());
        break;
    case link_sharpness:
        bitmask.set_sharpness(sharpness.get_int_value());
        break;
    case link_brightness:
        bitmask.set_brightness(brightness.get_int_value());
        break;
    case link_clear_mask:
        bitmask.clear();
        break;
    case link_import_mask:
        // The import and the mask before it are undo steps.
        if (bitmask.load_with_dialog() && !growth_allowed(_("Importing the picture into the mask")))
            bitmask.undo();
        break;
    case link_export_mask:
        bitmask.save_as();
        break;
    default:
        break;
    }
}

void qvl_keystone2::change_page()
{
    const int shown = pages.active_page();
    // Keeps bitmap_page set when the operator goes from the bitmap page to the side page, since
    // the element panel shown there belongs to the mask.
    if (bitmap_page && shown == page_side)
        return;
    bitmap_page = shown == page_bitmap;
    if (!bitmap_page)
        return;
    // The mask's surface must be selected first, because show_element_panel fills its panel from
    // the current selection.
    qvl_keystone2element::select(bitmask.surface().get());
    show_element_panel();
}

// ---- Side pages ----

void qvl_keystone2::show_side_page(const wxString& title, void (qvl_keystone2::*draw_page)())
{
    // The panels share this one page, so opening one replaces the panel shown before.
    pages.set_page(page_side, title, this, draw_page, 0);
}

void qvl_keystone2::show_selected_elements(const wxString& title)
{
    // Refreshes the snapshot that duplicate_selected_element and move_selected_elements work on; a
    // selection made later does not reach them until a panel opens again.
    selection_list = qvl_keystone2element::get_selected();
    element_control.set_elements(selection_list);
    show_side_page(title, &qvl_keystone2::draw_element_page);
}

void qvl_keystone2::show_element_panel()
{
    show_selected_elements(_("Element"));
}

void qvl_keystone2::show_dmx_grabber_panel()
{
    selection_list = qvl_keystone2element::get_selected();
    dmx_control.set_elements(selection_list);
    show_side_page(_("DMX"), &qvl_keystone2::draw_dmx_grabber_page);
}

void qvl_keystone2::show_network_grabber_panel()
{
    selection_list = qvl_keystone2element::get_selected();
    network_control.set_elements(selection_list);
    show_side_page(_("Network"), &qvl_keystone2::draw_network_grabber_page);
}

void qvl_keystone2::show_uvra_grabber_panel()
{
    selection_list = qvl_keystone2element::get_selected();
    uvra_control.set_elements(selection_list);
    show_side_page(_("UVRA"), &qvl_keystone2::draw_uvra_grabber_page);
}

void qvl_keystone2::show_pivot_panel()
{
    // Unlike the element panels this leaves selection_list alone, so the elements chosen before
    // remain the ones to duplicate or move.
    pivot_control.set_pivots(qvl_keystone2pivot::get_selected());
    show_side_page(_("Pivot"), &qvl_keystone2::draw_pivot_page);
}

// ---- Keys ----

bool qvl_keystone2::on_io_event(int key_a, int key_b, qvl_iovalue value, int)
{
    // The second number is the key code and the first holds the modifiers, so they change places
    // in this call.
    on_key(key_b, value.value, key_a);
    return true;
}

void qvl_keystone2::on_key(int key_code, float value, int modifiers)
{
    // Keys act when the value falls to 0 or below, so holding a key down does not repeat the step.
    if (value > 0)
        return;
    if (modifiers & qvl_iolistener::modifier_control) {
        step_pivot_selection(key_code);
        return;
    }
    // Starting at 1 keeps the divisions below defined should the call leave the sizes as they are.
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const float step = (modifiers & qvl_iolistener::modifier_shift) ? shift_arrow_step : arrow_step;
    // Turns pixels into a fraction of the render size: 10 pixels with shift on a width of 1920
    // give about 0.0052.
    const float dx = step / static_cast<float>(width);
    const float dy = step / static_cast<float>(height);
    // The start is stored before any move, and for other keys that get this far as well.
    qvl_pivot::store_drag_set_start();
    switch (key_code) {
    case WXK_LEFT:
        qvl_pivot::move_drag_set(-dx, 0);
        break;
    case WXK_UP:
        // Up adds to y and down takes away, as y grows upwards here.
        qvl_pivot::move_drag_set(0, dy);
        break;
    case WXK_RIGHT:
        qvl_pivot::move_drag_set(dx, 0);
        break;
    case WXK_DOWN:
        qvl_pivot::move_drag_set(0, -dy);
        break;
    default:
        break;
    }
}
