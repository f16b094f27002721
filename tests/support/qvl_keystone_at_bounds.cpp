/*
 * Grows a layout through the editor's own create, page and dialog calls, and reports through the
 * check whether the layout kept to its bounds. The order matters: the DMX grabbers are made first,
 * because later steps find them by their index at the front, and the surfaces fill the remaining
 * places. Pivots, grades, names and animation states follow, and the fixtures are enlarged last.
 * The counting helpers walk elements() afresh each time, so the checks see what the layout took,
 * not what was asked of it.
 */
#include "tests/support/qvl_keystone_at_bounds.h"

#include "keystone/qvl_animationcontroller.h"
#include "keystone/qvl_dialogdmxgrabber.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2grabber_dmx.h"
#include "keystone/qvl_keystone2pivot.h"
#include "tests/support/qvl_expect_dialog.h"

#include <wx/choicdlg.h>
#include <wx/spinctrl.h>

#include <vector>

namespace {

// Serves both as the divisor that gives the number of grabbers and as the channel count each
// enlarged fixture reaches.
const int universe = 512;
// The channels of a pixel of colours alone, as the first fixture of a
// grabber holds them.
const int colour_channels = 3;

// "Define Fixture" of the grabber: a matrix of pixels across one row, with
// channels before and after their colours.
void define_fixture(qvl_keystone2grabber_dmx& grabber, int width, int before, int after)
{
    // The hook stands in for the modal dialog: it fills the fields and answers OK, so the call
    // returns without an operator.
    wxTEST_DIALOG(qvl_dialogdmxgrabber::open_layout_dialog(grabber),
                  qvl_expect_dialog<qvl_dialogdmxgrabber>([&](qvl_dialogdmxgrabber* dialog) {
                      dialog->matrix_width->SetValue(width);
                      dialog->matrix_height->SetValue(1);
                      dialog->channels_before->SetValue(before);
                      dialog->channels_after->SetValue(after);
                      return wxID_OK;
                  }));
}

// The channels of the layout's DMX fixtures.
int64_t fixture_channels(const qvl_keystone2& keystone)
{
    // Elements that are no DMX grabber fail the cast and add nothing.
    int64_t channels = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : keystone.elements())
        if (auto* grabber = dynamic_cast<qvl_keystone2grabber_dmx*>(element.get()))
            for (const qvl_dmx_subfixture& pixel : grabber->fixture.subfixtures)
                channels += static_cast<int64_t>(pixel.channels.size());
    return channels;
}

// Sums over every element, DMX grabbers included, so grabbers use up part of the bound as well.
int64_t pivot_count(const qvl_keystone2& keystone)
{
    int64_t pivots = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : keystone.elements())
        pivots += static_cast<int64_t>(element->pivot_count());
    return pivots;
}

// The element page's pivots or grade set for the elements, as the operator
// sets them with the elements selected.
void set_on_page(qvl_keystone2& keystone, const std::vector<qvl_ptr<qvl_keystone2element>>& elements,
                 qvl_intcontrol& field, int value)
{
    // apply_values() takes no arguments and works from what the page holds, so the elements and
    // the field's value must both be set before it.
    qvl_keystone2elementcontrol& page = keystone.element_page();
    page.set_elements(elements);
    field.set_value(value);
    page.apply_values();
}

// The state buttons and "Set Selection" of the animation controller.
void press_animation_link(qvl_keystone2& keystone, int link)
{
    // The link's number travels as a float, in a message that reports a mouse release.
    keystone.animation_controller().on_linked_value(
        qvl_linkmessage{static_cast<float>(link), 0, static_cast<float>(qvl_mouse::release)});
}

} // namespace

qvl_keystone2grabber_dmx* qvl_add_dmx_grabber(qvl_keystone2& keystone)
{
    wxTEST_DIALOG(keystone.create_element(_("DMX Grabber")),
                  qvl_expect_dialog<wxSingleChoiceDialog>([](wxSingleChoiceDialog*) { return wxID_OK; }));
    // The new element is looked for at the back of the list. The cast gives null when that element
    // is no DMX grabber, and then no fixture is defined.
    auto* grabber = dynamic_cast<qvl_keystone2grabber_dmx*>(keystone.elements().back().get());
    if (grabber)
        define_fixture(*grabber, 1, 0, 0);
    return grabber;
}

std::string qvl_grow_keystone_to_bounds(qvl_keystone2& keystone, const qvl_growth_check& check)
{
    keystone.clear_elements();
    // One grabber for each whole universe within the channel bound; the integer division drops a
    // remainder.
    const int grabbers = static_cast<int>(qvl_keystone2::most_file_fixture_channels) / universe;
    for (int g = 0; g < grabbers; ++g)
        check(qvl_add_dmx_grabber(keystone) != nullptr, "Create made no DMX grabber");
    // The grabbers count as elements too, so the surfaces only fill the places left.
    while (keystone.elements().size() < size_t(qvl_keystone2::most_file_elements))
        keystone.create_element(_("Keystone"));
    // One create beyond the bound, after which the count must be unchanged.
    keystone.create_element(_("Keystone"));
    check(keystone.elements().size() == size_t(qvl_keystone2::most_file_elements),
          "Create made surface " + std::to_string(keystone.elements().size()) + ", beyond " +
              std::to_string(qvl_keystone2::most_file_elements));

    // Elements with a fixed grid are left out, as the pivot steps below change the grid's side.
    std::vector<qvl_ptr<qvl_keystone2element>> surfaces;
    for (const qvl_ptr<qvl_keystone2element>& element : keystone.elements())
        if (!element->fixed_grid())
            surfaces.push_back(element);
    // Grids of one side for every surface, one side more for as many as
    // the pivots' count allows.
    const int side = 4;
    // A side of 4 gives a surface 4 * 4 = 16 pivots.
    set_on_page(keystone, surfaces, keystone.element_page().pivots(), side);
    for (const qvl_ptr<qvl_keystone2element>& surface : surfaces) {
        // Going from side 4 to 5 adds 25 - 16 = 9 pivots, so the loop stops at the first surface
        // for which fewer than 9 are left below the bound. The count is taken anew for each
        // surface because the previous pass changed it.
        if (pivot_count(keystone) + (side + 1) * (side + 1) - side * side > int64_t(qvl_keystone2::most_file_pivots))
            break;
        set_on_page(keystone, {surface}, keystone.element_page().pivots(), side + 1);
    }
    const int64_t pivots_at_bound = pivot_count(keystone);
    // Asks for the largest grid on one surface when fewer than 9 pivots may be left; the total
    // must stay exactly as it was.
    set_on_page(keystone, {surfaces.back()}, keystone.element_page().pivots(), qvl_keystone2element::most_pivots);
    check(pivot_count(keystone) == pivots_at_bound,
          "Pivots took the layout from " + std::to_string(pivots_at_bound) + " to " +
              std::to_string(pivot_count(keystone)) + " pivots, beyond " +
              std::to_string(qvl_keystone2::most_file_pivots));

    // The grade whose mesh cells, for every surface, are the layout's.
    const int precision = 32;
    // The grabbers were created before any surface, so they are the first elements of the layout.
    std::vector<qvl_ptr<qvl_keystone2element>> grabber_elements(keystone.elements().begin(),
                                                                keystone.elements().begin() + grabbers);
    set_on_page(keystone, grabber_elements, keystone.element_page().grade(), precision);
    set_on_page(keystone, surfaces, keystone.element_page().grade(), precision);
    // With the common grade in place, one element asks for the highest. The check below accepts
    // any total within the bound, unlike the pivots' check, which wants no change.
    set_on_page(keystone, {keystone.elements().back()}, keystone.element_page().grade(),
                qvl_keystone2element::highest_precision);
    // An element counts its grade squared: 32 * 32 = 1024 cells at grade 32. The first factor is
    // widened so that the product is formed in 64 bits.
    int64_t cells = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : keystone.elements())
        cells += int64_t(element->iprecision) * element->iprecision;
    check(cells <= qvl_keystone2::most_file_mesh_cells, "Grade took the layout to " + std::to_string(cells) +
                                                            " mesh cells, beyond " +
                                                            std::to_string(qvl_keystone2::most_file_mesh_cells));

    // U+00E9 takes two bytes in UTF-8, so these 256 characters make 512 bytes there.
    const wxString long_name(wxUniChar(0x00e9), 256);
    std::vector<qvl_ptr<qvl_keystone2pivot>> pivots;
    for (const qvl_ptr<qvl_keystone2element>& element : keystone.elements()) {
        element->set_element_name(long_name);
        for (size_t p = 0; p < element->pivot_count(); ++p)
            pivots.push_back(element->pivot(p));
    }
    // The pivots must be selected before "Set Selection" is pressed. They are then moved between
    // the two state buttons, so the second press finds each pivot 0.01 away from where the first
    // one found it.
    qvl_keystone2pivot::select_list(pivots);
    press_animation_link(keystone, qvl_animationcontroller::link_set_selection);
    press_animation_link(keystone, qvl_animationcontroller::link_state_1);
    for (const qvl_ptr<qvl_keystone2pivot>& pivot : pivots)
        pivot->trans_x += 0.01f;
    press_animation_link(keystone, qvl_animationcontroller::link_state_2);
    check(keystone.animation_controller().members().size() == pivots.size(),
          "the animation set holds " + std::to_string(keystone.animation_controller().members().size()) + " of " +
              std::to_string(pivots.size()) + " pivots");

    // A universe for each grabber's fixture, as far as the layout takes it.
    const int64_t before = fixture_channels(keystone);
    // Each fixture grows from one pixel of 3 channels to two pixels of 128 + 3 + 125 = 256, which
    // is 512 in all and a gain of 509. The loop goes on only while every earlier grabber gained
    // that much: before the third (g = 2) the gain must be 2 * 509 = 1018. The first fixture that
    // is not taken in full therefore ends it.
    for (int g = 0; g < grabbers && fixture_channels(keystone) - before == int64_t(g) * (universe - colour_channels); ++g)
        if (auto* grabber = dynamic_cast<qvl_keystone2grabber_dmx*>(keystone.elements().at(size_t(g)).get()))
            define_fixture(*grabber, 2, 128, 125);
    // Only the upper bound is checked, since the layout may stop taking fixtures earlier.
    check(fixture_channels(keystone) <= int64_t(qvl_keystone2::most_file_fixture_channels),
          "the fixtures took the layout to " + std::to_string(fixture_channels(keystone)) + " channels");
    return std::to_string(keystone.elements().size()) + " surfaces, " + std::to_string(pivot_count(keystone)) +
           " pivots, " + std::to_string(cells) + " mesh cells, " + std::to_string(fixture_channels(keystone)) +
           " fixture channels";
}
