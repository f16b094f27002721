// The keystone file: root "QuorvelleKeystone2File" (Version 2008), the
// elements in list order, then "Bitmask" and "AnimationController".
#include "keystone/qvl_keystone2.h"

#include "core/qvl_document_bounds.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2pivot.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "keystone/qvl_keystone_layout_load.h"

#include <tinyxml.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const root_name = "QuorvelleKeystone2File";
const int first_version = 1;

const char* const surface_name = "Keystone2Element";

// What a layout may hold: positions, scales, rotations, texture coordinates
// (those of a grabber and of the mask in pixels), fields of view and colours
// within +-largest_layout_number, and a surface's texture coordinates within
// the picture it shows, across by its soft overlap more (beyond it a surface
// shows the picture's edge, or nothing at all); the pivots and the DMX
// fixtures' channels and sub-fixtures of all surfaces.
const qvl_document_bounds& layout_bounds()
{
    static const qvl_document_bounds bounds = [] {
        const double largest = qvl_keystone2::largest_layout_number;
        std::vector<qvl_number_range> numbers;
        for (const char* decimal : {"transX", "transY", "transZ", "scale", "u_coord", "v_coord", "frotation",
                                    "mesh_fov", "projector_fov", "viewer_fov", "r", "g", "b", "a"})
            numbers.push_back({decimal, -largest, largest, false});
        // With a largest overlap of 0.2, say, u_coord may run from -0.2 to 1.2 while v_coord keeps
        // to 0 to 1, because the overlap widens the range only across.
        const double overlap = qvl_keystone2::largest_overlap;
        numbers.push_back({"u_coord", -overlap, 1 + overlap, false, surface_name});
        numbers.push_back({"v_coord", 0, 1, false, surface_name});
        const qvl_count_bound pivots{qvl_keystone2pivot::element_name, static_cast<int64_t>(qvl_keystone2::most_file_pivots),
                                     wxTRANSLATE("pivots"), nullptr, true};
        const qvl_count_bound channels{"QVL_DMX_FixtureChannel",
                                       static_cast<int64_t>(qvl_keystone2::most_file_fixture_channels),
                                       wxTRANSLATE("channels of DMX fixtures"), nullptr, true};
        const qvl_count_bound subfixtures{"QVL_DMX_SubFixture",
                                          static_cast<int64_t>(qvl_keystone2::most_file_fixture_channels),
                                          wxTRANSLATE("sub-fixtures of DMX fixtures"), nullptr, true};
        return qvl_document_bounds(wxTRANSLATE("a layout"), numbers, {pivots, channels, subfixtures});
    }();
    return bounds;
}

// The mesh cells of a file's surface: the square of the precision it states
// (a grabber in its Keystone2Element), limited as the surface limits it.
int64_t mesh_cells(const TiXmlElement& surface)
{
    const char* const settings_name = "Keystone2Element";
    // A plain surface is itself the settings element; another kind of surface carries it as a
    // child.
    const TiXmlElement* settings =
        surface.ValueStr() == settings_name ? &surface : surface.FirstChildElement(settings_name);
    // Stays in force when the settings element or a readable iprecision is lacking, since the
    // query leaves its target alone on failure.
    int precision = qvl_keystone2::plain_precision;
    if (settings)
        settings->QueryIntAttribute("iprecision", &precision);
    // Clamping comes before squaring: a stated -50 would otherwise count as 2,500 cells. The
    // 64-bit type keeps the square from overflowing an int.
    const int64_t limited =
        std::clamp(precision, qvl_keystone2element::lowest_precision, qvl_keystone2element::highest_precision);
    return limited * limited;
}

} // namespace

void qvl_keystone2::fill_root(TiXmlElement& root, bool unsaved_mark) const
{
    root.SetAttribute("Version", file_version);
    // Written only when it applies, because load_checked tests for the attribute's presence and
    // would take a value of 0 as a mark too.
    if (unsaved_mark)
        root.SetAttribute(unsaved_attribute, 1);
}

// Prints in list order, so reordering the surfaces can change the key as well. parted_layout has
// to keep the same order and content, or its key would differ from layout_key's for an unchanged
// layout and has_unsaved_changes would report a change.
void qvl_keystone2::fill_layout(TiXmlElement& root, bool as_key, bool unsaved_mark)
{
    fill_root(root, unsaved_mark);
    for (const qvl_ptr<qvl_keystone2element>& element : element_list) {
        if (as_key)
            element->save_key(root);
        else
            element->save_xml(root);
    }
    if (as_key)
        bitmask.save_key(root);
    else
        bitmask.save_xml(root);
    controller.save_xml(root);
}

std::string qvl_keystone2::layout_key()
{
    TiXmlElement root(root_name);
    fill_layout(root, true, false);
    TiXmlPrinter printer;
    root.Accept(&printer);
    // std::hash promises equal results only within one run of the program, so this value must not
    // be written to a file and compared later.
    last_key = std::hash<std::string>()(printer.Str());
    return printer.Str();
}

// The layout's print a surface a part, as fill_layout prints it whole.
std::unique_ptr<qvl_parted_print> qvl_keystone2::parted_layout(bool as_key, bool unsaved_mark)
{
    TiXmlElement root(root_name);
    fill_root(root, unsaved_mark);
    std::vector<qvl_parted_print::part> parts;
    // One part for each surface, then one for the mask and the controller: three surfaces make
    // four parts. Each surface's part holds its own copy of the pointer, so it does not refer to
    // the list entry.
    for (const qvl_ptr<qvl_keystone2element>& element : element_list)
        parts.push_back([element, as_key](TiXmlElement& holder) {
            if (as_key)
                element->save_key(holder);
            else
                element->save_xml(holder);
        });
    parts.push_back([this, as_key](TiXmlElement& holder) {
        if (as_key)
            bitmask.save_key(holder);
        else
            bitmask.save_xml(holder);
        controller.save_xml(holder);
    });
    return std::make_unique<qvl_parted_print>(root, std::move(parts));
}

// A print goes on while the list of surfaces is the one it started with.
std::optional<std::string> qvl_keystone2::state_key()
{
    // A surface added, removed or moved in the list starts the print over, since the parts printed
    // so far would no longer match. While no finished key comes back, last_key keeps its old
    // value.
    if (!key_print || key_print_elements != element_list) {
        key_print = parted_layout(true, false);
        key_print_elements = element_list;
    }
    std::optional<std::string> key = qvl_parted_print::go_on_for_a_look(key_print);
    if (key)
        last_key = std::hash<std::string>()(*key);
    return key;
}

// A print goes on while the list of surfaces and the key made last are the
// ones it started with.
std::optional<std::string> qvl_keystone2::state_text()
{
    // The key counts here because the mark is settled once, at the start of a print, from
    // has_unsaved_changes, which depends on last_key.
    if (!state_print || state_print_elements != element_list || state_print_key != last_key) {
        state_print = parted_layout(false, has_unsaved_changes());
        state_print_elements = element_list;
        state_print_key = last_key;
    }
    return qvl_parted_print::go_on_for_a_look(state_print);
}

// Compares hashes rather than printing, so it sees a change only after layout_key or state_key has
// made a new key. A pending saved key answers false first; after that a restored mark answers true
// even when both keys are equal.
bool qvl_keystone2::has_unsaved_changes() const
{
    return !saved_key_pending && (restored_unsaved || last_key != saved_key);
}

void qvl_keystone2::take_as_saved()
{
    // Called for its side effect: it prints the whole layout at once and refreshes last_key, so
    // that the next line does not take an outdated key.
    layout_key();
    saved_key = last_key;
    restored_unsaved = false;
    saved_key_pending = false;
}

// While the flag stands, has_unsaved_changes answers false whatever the keys are; take_as_saved
// lifts it.
void qvl_keystone2::take_as_saved_later()
{
    restored_unsaved = false;
    saved_key_pending = true;
}

bool qvl_keystone2::layout_document(TiXmlDocument& document, bool unsaved_mark, wxString& problem)
{
    // The document owns the root from LinkEndChild on, so the root is freed with it on the failing
    // paths too.
    auto* root = new TiXmlElement(root_name);
    document.LinkEndChild(root);
    try {
        // A throw of either kind caught below leaves a partial layout in the document, which
        // callers must not use.
        fill_layout(*root, false, unsaved_mark);
    } catch (const char* reason) {
        problem = reason;
        return false;
    } catch (const std::exception& error) {
        problem = wxString::FromUTF8(error.what());
        return false;
    }
    return true;
}

bool qvl_keystone2::layout_text(std::string& text, wxString& problem)
{
    TiXmlDocument document;
    if (!layout_document(document, false, problem))
        return false;
    TiXmlPrinter printer;
    document.Accept(&printer);
    text = printer.Str();
    // The text is checked first and the layout only when the text passes, which keeps the first
    // problem. layout_fault is the check a load applies too, so a save does not write a layout
    // that the load would refuse by it.
    problem = xml_text_fault(text);
    if (problem.empty())
        problem = layout_fault(*document.RootElement());
    return problem.empty();
}

bool qvl_keystone2::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    std::string text;
    wxString problem;
    if (!layout_text(text, problem)) {
        QVL_ERROR(wxString::Format(_("Cannot save the keystone file %s: %s, so that it could not be loaded again. %s"),
                                   path, problem, make_smaller_advice()));
        return false;
    }
    if (!replace_file(path, text, problem)) {
        QVL_ERROR(wxString::Format(_("Cannot save the keystone file %s: %s"), path, problem));
        return false;
    }
    // Only a replaced file counts as saved; after a failure the layout still shows its unsaved
    // changes.
    take_as_saved();
    return true;
}

// Counted as the save would write it, without writing it, and with the
// mark of unsaved changes that the show's state writes besides.
bool qvl_keystone2::growth_allowed(const wxString& change)
{
    // The layout is judged as it stands at the call and nothing is taken back here; a false answer
    // leaves the rest to the caller.
    TiXmlDocument document;
    wxString problem;
    if (layout_document(document, true, problem)) {
        problem = xml_document_fault(document);
        if (problem.empty())
            problem = layout_fault(*document.RootElement());
    }
    if (problem.empty())
        return true;
    QVL_ERROR(wxString::Format(_("%s was refused: the keystone layout could not be saved and loaded again, as %s. %s"),
                               change, problem, make_smaller_advice()));
    return false;
}

wxString qvl_keystone2::make_smaller_advice()
{
    return _("Make the layout smaller: fewer surfaces, pivots or DMX fixture channels, lower grades, or a plainer "
             "mask.");
}

const TiXmlElement& qvl_keystone2::layout_root(const TiXmlDocument& document)
{
    // Requires a document that read_layout_document accepted, which is what guarantees the root.
    return *document.FirstChildElement(root_name);
}

void qvl_keystone2::report_refused(const wxString& path, const wxString& problem)
{
    QVL_ERROR(wxString::Format(_("Cannot load the keystone file %s: %s"), path, problem));
}

bool qvl_keystone2::load_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    wxString problem;
    // The mark is read but dropped: a file opened this way counts as saved, while restore_state
    // carries the mark over.
    bool marked = false;
    if (!load_checked(path, problem, marked)) {
        report_refused(path, problem);
        return false;
    }
    return true;
}

bool qvl_keystone2::restore_state(const wxString& path, wxString& problem)
{
    bool marked = false;
    if (!load_checked(path, problem, marked))
        return false;
    // Has to follow load_checked, whose take_as_saved clears this flag.
    restored_unsaved = marked;
    return true;
}

bool qvl_keystone2::load_checked(const wxString& path, wxString& problem, bool& marked_unsaved)
{
    auto document = std::make_unique<TiXmlDocument>();
    // Nothing in the layout changes before the whole document has passed the checks, so a refused
    // file leaves it as it was.
    if (!read_layout_document(path, *document, problem))
        return false;
    // The reference stays valid after the move below, because moving the unique_ptr hands over the
    // document without relocating it.
    const TiXmlElement& root = layout_root(*document);
    marked_unsaved = root.Attribute(unsaved_attribute) != nullptr;
    qvl_keystone_layout_load load(*this, std::move(document), root, path);
    while (!load.make_elements()) {
    }
    load.finish();
    take_as_saved();
    return true;
}

void qvl_keystone2::request_load(const wxString& path)
{
    qvl_keystone_layout_load::request(*this, path);
}

qvl_filesaveable::file_check qvl_keystone2::checker() const
{
    return document_check(&read_layout_document);
}

bool qvl_keystone2::read_layout_document(const wxString& path, TiXmlDocument& document, wxString& problem)
{
    if (!load_xml_file(path, document, problem))
        return false;
    const TiXmlElement* root = document.FirstChildElement(root_name);
    problem = root ? layout_fault(*root) : _("it holds no keystone layout");
    return problem.empty();
}

// A file without a version counts as new.
wxString qvl_keystone2::layout_fault(const TiXmlElement& root)
{
    // Version 0, a version above the newest and one that is no number are refused alike.
    int version = file_version;
    if (root.Attribute("Version") &&
        (root.QueryIntAttribute("Version", &version) != TIXML_SUCCESS || version < first_version ||
         version > file_version))
        return wxString::Format(_("its version \"%s\" is none this program knows (%d to %d)"),
                                qvl_text_of_bytes(root.Attribute("Version")), first_version, file_version);
    int surfaces = 0;
    for (const TiXmlElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement())
        surfaces += element_loaders().count(child->ValueStr()) != 0 ? 1 : 0;
    if (surfaces > most_file_elements)
        return wxString::Format(_("it holds more than %d surfaces"), most_file_elements);
    // Summed over all surfaces in 64 bits: four at precision 100 ask for 40,000 cells, if the
    // precision limits let 100 stand.
    int64_t cells = 0;
    for (const TiXmlElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement())
        cells += element_loaders().count(child->ValueStr()) != 0 ? mesh_cells(*child) : 0;
    if (cells > most_file_mesh_cells)
        return wxString::Format(_("its surfaces ask for %lld mesh cells, more than %lld in all (a precision's square "
                                  "each), which the output draws in every frame: lower their precisions"),
                                static_cast<long long>(cells), static_cast<long long>(most_file_mesh_cells));
    return layout_bounds().fault(root);
}

void qvl_keystone2::load_layout(const TiXmlElement& root)
{
    // No document is handed over, so the caller must keep the one behind root alive until this
    // returns. Neither the checks of read_layout_document nor take_as_saved happen here.
    qvl_keystone_layout_load load(*this, nullptr, root, qvl_keystone_file_reading::file());
    while (!load.make_elements()) {
    }
    load.finish();
}
