/*
 * Turns input from devices into actions on widgets and scripts, and keeps the mapping lines that
 * say which key does what. post_event puts an event into a device's pending table under a lock;
 * process_io_events then has each device dispatch its table to listeners, learn controls, mapping
 * lines and facets, and runs the frame scripts. Lines are held twice, as XML in the settings and
 * as live entries with their scripts, and a changed set is loaded into the live side and then
 * stored. IO commands in text form become posted events or go straight to a widget as OSC
 * messages.
 */
#include "io/qvl_iobase.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_document_bounds.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_singleton.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_mapfacet.h"
#include "io/qvl_osc.h"
#include "io/qvl_oscsenders.h"
#include "io/qvl_scriptengine.h"
#include "keystone/qvl_dmx_output.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_widget.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/regex.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>
#include <tuple>

namespace {

// Holds plain pointers it does not own: the constructor adds a device and the destructor takes it
// off.
std::vector<qvl_iobase*> device_list;

// The device of an IO command's device word and the source of its events;
// none for a word of no device (the Wii device never exists).
std::pair<qvl_iobase*, int> simulated_device(const wxString& word)
{
    if (word.IsSameAs("Midi", false))
        return {the_midi_device, source_midi};
    if (word.IsSameAs("DMX", false))
        return {the_dmx_device, source_dmx};
    if (word.IsSameAs("Keyboard", false))
        return {the_keyboard_device, source_keyboard};
    return {nullptr, source_wii};
}

// A value of an IO command: a decimal number (sign, digits with a decimal
// point, exponent), finite; no "nan", "inf" or hexadecimal.
bool read_decimal(const wxString& text, double& value)
{
    static const wxRegEx decimal("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$");
    double read = 0;
    // The pattern comes first because the conversion alone would take more forms; "5." and ".5"
    // pass, a lone point does not. A number such as 1e999 fits the pattern but is too large for a
    // double and is refused here. On failure value stays as it was.
    if (!decimal.Matches(text) || !text.ToCDouble(&read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// What an IO command cannot run, with the sender of the command when it
// came from the network.
void report_simulated(const wxString& problem, const wxString& sender)
{
    QVL_ERROR(sender.empty() ? problem : qvl_oscsenders::naming(problem, sender));
}

void simulate_osc_line(const wxString& line, const wxString& sender)
{
    const wxString address = line.BeforeFirst(' ');
    qvl_oscmessage message{address.utf8_string(), {}};
    const wxString value_text = line.AfterFirst(' ').Trim().Trim(false);
    double value = 0;
    if (!value_text.empty() && !read_decimal(value_text, value)) {
        report_simulated("simulate event: cannot read value", sender);
        return;
    }
    if (!value_text.empty())
        message.arguments.emplace_back(static_cast<float>(value));
    qvl_use<qvl_addressresolver> resolver;
    if (const qvl_ptr<qvl_widget> target = resolver->resolve(address))
        target->on_osc(message, wxString());
}

// The key pair of an "iomapline" element; qvl_no_key for a key it lacks.
std::pair<int, int> key_pair_of(const TiXmlElement& line)
{
    return {qvl_iomapline::int_attribute(line, "keyA", qvl_no_key),
            qvl_iomapline::int_attribute(line, "keyB", qvl_no_key)};
}

// What a line binds: its key pair and its receiver as stored (valid while
// the element lives).
using line_binding = std::tuple<int, int, std::string_view>;

line_binding binding_of(const TiXmlElement& line)
{
    const char* receiver = line.Attribute("receiver");
    const auto [key_a, key_b] = key_pair_of(line);
    // A missing receiver is made an empty text, since a string_view must not be built from a null
    // pointer.
    return {key_a, key_b, receiver ? receiver : ""};
}

// The packed show's device members, for the editor: DMX, MIDI, keyboard,
// timer and TUIO, each none while it does not exist.
std::array<qvl_filesaveable*, qvl_editor::input_device_count> show_members()
{
    return {the_dmx_device, the_midi_device, the_keyboard_device, the_timer_device, the_tuio_device};
}

// Adds the listener to the keyboard's listeners, or takes it off; false
// while there is no keyboard.
bool keyboard_listening(qvl_iolistener* listener, bool listen)
{
    if (!the_keyboard_device)
        return false;
    if (listen)
        the_keyboard_device->add_listener(listener);
    else
        the_keyboard_device->remove_listener(listener);
    return true;
}

// A layer slider's value for the motor faders of the MIDI device, on the
// slider's address with one-digit numbers made "active".
void motorfader_feedback(const qvl_ptr<qvl_widget>& slider, float value)
{
    if (!the_midi_device)
        return;
    qvl_use<qvl_addressresolver> resolver;
    the_midi_device->send_feedback(qvl_layer::motorfader_address(resolver->address_of(slider)), value);
}

// The last value of the key pair on the device a route formula names; 0
// without the device or a value for the pair.
float route_input(qvl_route::input_device device, int key_a, int key_b)
{
    const qvl_iobase* source = the_dmx_device;
    if (device == qvl_route::input_midi)
        source = the_midi_device;
    else if (device == qvl_route::input_keyboard)
        source = the_keyboard_device;
    if (!source)
        return 0;
    const float value = source->get_last_value(key_a, key_b);
    return value == qvl_iobase::no_value ? 0 : value;
}

// What the DMX grabbers send through: the DMX device's output universe
// (transmitted by its USB interface) and its Art-Net queue.
const qvl_dmx_output::functions dmx_output{
    [] { return the_dmx_device && the_dmx_device->enttec_open(); },
    [](int channel, uint8_t byte) {
        if (the_dmx_device)
            the_dmx_device->set_output_channel(0, channel, byte);
    },
    [](int start_universe, int64_t length, const uint8_t* bytes) {
        if (the_dmx_device)
            the_dmx_device->queue_artnet_output(start_universe, length, bytes);
    }};

// The devices are what the layers below reach through their seams: route
// formulas read their last values, the editor saves them in a packed show
// and lets the keystone editor listen to the keyboard, layers send their
// sliders to the motor faders, and the DMX grabbers send their pixels.
void link_lower_layers()
{
    // Each device made sets the same functions again. They look at the device pointers when
    // called, so a device made later is reached without linking anew.
    qvl_route::set_input_reader(route_input);
    qvl_editor::set_input_devices({show_members, keyboard_listening});
    qvl_layer::set_feedback_sender(motorfader_feedback);
    qvl_dmx_output::set(dmx_output);
}

} // namespace

int key_number(double number)
{
    // Casting a double outside the range of int is undefined, so the range is tested first; the
    // negated form sends NaN to qvl_no_key as well. The fraction is cut towards zero: 7.9 gives 7,
    // 2147483647.5 still gives 2147483647, and 2147483648 gives qvl_no_key.
    if (!(number > double(INT_MIN) - 1 && number < double(INT_MAX) + 1))
        return qvl_no_key;
    return static_cast<int>(number);
}

// ---- Construction ----

qvl_iobase::qvl_iobase(const wxString& mapping_name)
    : qvl_filesaveable("settings_" + mapping_name, "*." + mapping_name, _("Please Select a Filename")),
      mapping_name_(mapping_name)
{
    // The script runtime must be held before load_stored_lines, which compiles the scripts of the
    // lines.
    qvl_scriptengine::acquire_runtime();
    load_stored_lines();
    device_list.push_back(this);
    link_lower_layers();
}

qvl_iobase::~qvl_iobase()
{
    device_list.erase(std::remove(device_list.begin(), device_list.end(), this), device_list.end());
    // The scripts of the lines are released while the runtime is still held, so release_runtime
    // stays last. The facets are told before the maps go, or they would keep a pointer to a device
    // that no longer exists.
    release_all_lines();
    for (auto& [key_a, row] : mappings_) {
        for (auto& [key_b, mapping] : row) {
            for (qvl_mapfacet* facet : mapping.facets)
                facet->forget_device();
        }
    }
    qvl_scriptengine::release_runtime();
}

const std::vector<qvl_iobase*>& qvl_iobase::devices()
{
    return device_list;
}

// ---- Events ----

void qvl_iobase::post_event(int key_a, int key_b, qvl_iovalue value, int source)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An event not yet dispatched is replaced by a newer one of the same key pair: a fader that
    // moves three times between two passes is dispatched once, with its last value, while the OSC
    // forwarding below is called all three times. The origin and cause are stored because the
    // handling comes later, when the poster's own level has ended.
    pending_[key_a][key_b] = {value.value, value.mode, source, qvl_eventchain::here(), qvl_step_watch::current_cause()};
    if (qvl_osc* osc = qvl_osc::instance())
        osc->forward_io_event(*this, key_a, key_b, value);
}

// Entries posted while a dispatch runs (the main thread may post from inside
// it) are dispatched in the same pass, but for one of the key pair being
// dispatched, which is removed with it.
void qvl_iobase::process_pending()
{
    // Held for the whole pass, so another thread's post waits until it ends; recursive because
    // receivers run here may post to this device themselves.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!pending_.empty()) {
        const auto row = pending_.begin();
        while (!row->second.empty()) {
            const int key_b = row->second.begin()->first;
            const int key_a = row->first;
            const pending_event event = row->second.begin()->second;
            const auto what = [this, key_a, key_b] { return device_name() + " " + key_to_text(key_a, key_b); };
            const qvl_step_cause cause([&what, &event] {
                return "the event " + what() +
                       (event.asked_by.empty() ? wxString() : " (asked for in: " + event.asked_by + ")");
            }, qvl_step_cause::count::many);
            // An event refused for its depth is not dispatched but is still erased below, or the
            // loop would meet it for ever. As an example of depth, a command run outside any chain
            // posts its events with depth 1, and they are handled here at depth 2.
            const qvl_eventchain::level level(what, event.origin);
            if (level.entered())
                dispatch_event(key_a, key_b, {event.value, event.mode}, event.source);
            row->second.erase(key_b);
        }
        pending_.erase(row);
    }
    qvl_scriptengine::frame_hooks_due(*this);
}

void qvl_iobase::process_io_events()
{
    for (size_t i = 0; i < device_list.size(); ++i)
        device_list[i]->process_pending();
    // After the loop, so the frame scripts see the results of the events just dispatched.
    qvl_scriptengine::run_frame_scripts();
}

void qvl_iobase::dispatch_event(int key_a, int key_b, qvl_iovalue value, int source)
{
    // Goes through a copy, so a listener may add or take off listeners without upsetting the loop.
    for (qvl_iolistener* listener : std::set<qvl_iolistener*>(listeners_))
        listener->on_io_event(key_a, key_b, value, source);
    dispatch_to_learn_controls(key_a, key_b);
    // At the bound a key pair without an entry is not given one, so a long run of new keys cannot
    // grow the table through events; pairs already known go on working. Listeners and learn
    // controls have had the event by then.
    if (entry_count_ >= most_entries && !has_mapping(key_a, key_b))
        return;
    qvl_iokeymapping& mapping = key_mapping(key_a, key_b);
    mapping.last_value = value.value;
    // By index: a receiver may change the lines of this key while it runs.
    for (size_t i = 0; i < mapping.lines.size(); ++i)
        run_line(mapping.lines[i], value);
    for (qvl_mapfacet* facet : std::set<qvl_mapfacet*>(mapping.facets))
        facet->note_event(value.value);
}

void qvl_iobase::dispatch_to_learn_controls(int key_a, int key_b)
{
    if (learn_controls_.empty())
        return;
    const wxString text = key_to_text(key_a, key_b);
    // Ids are kept rather than pointers: for a window closed meanwhile the look-up gives null,
    // both casts fail, and the id is dropped with the rest. One event fills every armed control
    // and disarms them all.
    for (int id : learn_controls_) {
        wxWindow* window = wxWindow::FindWindowById(id);
        if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
            field->Enable();
            field->SetValue(text);
        } else if (auto* button = dynamic_cast<wxButton*>(window)) {
            button->Enable();
            button->SetLabel(text);
        }
    }
    learn_controls_.clear();
}

void qvl_iobase::disarm_learn_control(int window_id)
{
    learn_controls_.erase(std::remove(learn_controls_.begin(), learn_controls_.end(), window_id),
                          learn_controls_.end());
}

void qvl_iobase::run_line(qvl_iomapline& line, qvl_iovalue value)
{
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> receiver = resolver->resolve(line.receiver);
    if (receiver) {
        const float current = receiver->get_value();
        // The delta is stored for one direction and turned round for a decrement event: 0.1
        // becomes -0.1. A set_at_once line uses neither delta nor time and writes the event's
        // value directly.
        const double delta = value.mode == qvl_iovalue::mode_decrement ? -line.delta : line.delta;
        if (line.type == qvl_iomapline::set_at_once)
            receiver->set_value(value.value);
        else
            receiver->get_animation().start(line.type, global_clock_real, current, value.value, line.time,
                                             delta);
    }
    // The script trigger runs even when the receiver is not found, and then gets no_value.
    // Otherwise the value is read again, because current is out of date once set_value has run.
    qvl_scriptengine::run_trigger(line, receiver ? receiver->get_value() : no_value);
}

// ---- What the device is ----

wxArrayString qvl_iobase::event_suggestions() const
{
    return wxArrayString();
}

bool qvl_iobase::send(int, int, float)
{
    return false;
}

// ---- Key mappings ----

qvl_iokeymapping& qvl_iobase::key_mapping(int key_a, int key_b)
{
    // try_emplace leaves an existing entry as it is, so last value, lines and facets survive and
    // entry_count_ rises only for a new pair. Callers that only want to look use find_key_mapping,
    // which makes no entry.
    const auto [entry, made] = mappings_[key_a].try_emplace(key_b);
    entry_count_ += made ? 1 : 0;
    qvl_iokeymapping& mapping = entry->second;
    mapping.key_a = key_a;
    mapping.key_b = key_b;
    return mapping;
}

const qvl_iokeymapping* qvl_iobase::find_key_mapping(int key_a, int key_b) const
{
    const auto row = mappings_.find(key_a);
    if (row == mappings_.end())
        return nullptr;
    const auto mapping = row->second.find(key_b);
    return mapping == row->second.end() ? nullptr : &mapping->second;
}

float qvl_iobase::get_last_value(int key_a, int key_b) const
{
    const qvl_iokeymapping* mapping = find_key_mapping(key_a, key_b);
    return mapping ? mapping->last_value : no_value;
}

bool qvl_iobase::has_mapping(int key_a, int key_b) const
{
    return find_key_mapping(key_a, key_b) != nullptr;
}

bool qvl_iobase::has_lines(int key_a, int key_b) const
{
    const qvl_iokeymapping* mapping = find_key_mapping(key_a, key_b);
    return mapping && !mapping->lines.empty();
}

void qvl_iobase::send_feedback(const wxString& address, float value)
{
    // The table holds one key pair for an address, that of the last line loaded: with lines from
    // keys 0/1 and then 0/7 to the same receiver, the feedback goes to 0/7.
    const auto receiver = receivers_.find(address);
    if (receiver != receivers_.end())
        send(receiver->second.first, receiver->second.second, value);
}

// ---- Mapping sets ----

wxString qvl_iobase::current_config_path() const
{
    qvl_use<qvl_settings> settings;
    const int number = settings->get(qvl_ranges::mapping_config, mapping_name_);
    return wxString::Format("/%s/config%d/", mapping_name_, number);
}

TiXmlElement qvl_iobase::get_current_config_xml() const
{
    const wxString path = current_config_path();
    qvl_use<qvl_settings> settings;
    return settings->copy_element(path);
}

void qvl_iobase::store_current_config_xml(const TiXmlElement& element)
{
    const wxString path = current_config_path();
    qvl_use<qvl_settings> settings;
    settings->set_children(path, element);
}

void qvl_iobase::release_all_lines()
{
    // Empties the entries but keeps them: last values and facets outlive a change of the mapping
    // lines. Each script is released before its line goes.
    for (auto& [key_a, row] : mappings_) {
        for (auto& [key_b, mapping] : row) {
            while (!mapping.lines.empty()) {
                qvl_scriptengine::release_script(mapping.lines.back());
                mapping.lines.pop_back();
            }
            mapping.previews.clear();
        }
    }
}

void qvl_iobase::load_mapping_lines(const TiXmlElement& element)
{
    release_all_lines();
    receivers_.clear();
    // The scripts share their memory: once the ones started hold it near its
    // bound, the ones after them would only be stopped the same way, each
    // after two collections of the whole heap.
    bool memory_left = true;
    int left_out = 0;
    for (const TiXmlElement* child = element.FirstChildElement(qvl_iomapline::element_name); child;
         child = child->NextSiblingElement(qvl_iomapline::element_name)) {
        qvl_iomapline line = qvl_iomapline::from_xml(*child);
        // memory_left does not return to true within a load: if the third of five scripts makes it
        // false, the fourth and fifth are only counted. Their lines are still bound below and can
        // drive their receivers.
        if (!line.script.empty() && memory_left)
            memory_left = qvl_scriptengine::compile_script(*this, line);
        else if (!line.script.empty())
            ++left_out;
        // The list takes a copy, so the line has to be compiled before it is added.
        key_mapping(line.key_a, line.key_b).lines.push_back(line);
        receivers_[line.receiver] = {line.key_a, line.key_b};
    }
    qvl_scriptengine::report_scripts_left_out(*this, left_out);
}

// The set the settings store holds; one of more lines than a mapping set
// holds (from a damaged settings file) is left out whole, named in the log.
void qvl_iobase::load_stored_lines()
{
    const TiXmlElement stored = get_current_config_xml();
    const wxString fault = qvl_iomapline::set_bounds().fault(stored);
    // Returning before take_lines also leaves the stored set as it is, since take_lines would
    // write its result back.
    if (!fault.empty()) {
        QVL_ERROR(wxString::Format(_("The mapping set %s in the settings was not loaded: %s. Load a mapping "
                                     "file or make the lines anew."),
                                   current_config_path(), fault));
        return;
    }
    take_lines(stored, wxString::Format(_("the mapping set %s in the settings"), current_config_path()));
}

void qvl_iobase::take_lines(const TiXmlElement& set, const wxString& source)
{
    TiXmlElement kept("copycontainer");
    for (const TiXmlElement* line = set.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name)) {
        const wxString fault = qvl_iomapline::line_bounds().fault(*line);
        if (fault.empty()) {
            kept.InsertEndChild(*line);
            continue;
        }
        // The device's own text of the keys is not asked for: a set loads as
        // the device is made.
        QVL_ERROR(wxString::Format(_("The mapping line of keyA \"%s\", keyB \"%s\" to \"%s\" in %s was left out: %s. "
                                     "Make the line again in Settings > IO devices, page \"DMX/MIDI/Keyboard "
                                     "Events\"."),
                                   qvl_text_of_bytes(line->Attribute("keyA")), qvl_text_of_bytes(line->Attribute("keyB")),
                                   qvl_text_of_bytes(line->Attribute("receiver")), source, fault));
    }
    // What is kept becomes both the live and the stored set, so a line left out here is not met
    // again when the set is next loaded.
    load_mapping_lines(kept);
    store_current_config_xml(kept);
}

bool qvl_iobase::replace_mapping(const TiXmlElement& element)
{
    learn_controls_.clear();
    // The later of two lines with the same keys and receiver wins: of (1, 2, /x), (1, 3, /x), (1,
    // 2, /x) the second and third are kept. The map's keys hold views into element, which has to
    // stay alive and unchanged meanwhile.
    std::map<line_binding, const TiXmlElement*> last_of_binding;
    for (const TiXmlElement* line = element.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name))
        last_of_binding[binding_of(*line)] = line;
    TiXmlElement kept("copycontainer");
    for (const TiXmlElement* line = element.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name)) {
        if (last_of_binding[binding_of(*line)] == line)
            kept.InsertEndChild(*line);
    }
    // Tested after the duplicates are gone, so they do not count towards the bound. A refusal
    // leaves both the live and the stored lines as they were.
    const wxString fault = qvl_iomapline::set_bounds().fault(kept);
    if (!fault.empty()) {
        QVL_ERROR(wxString::Format(_("The mapping lines were not taken into the mapping set %s: %s. Remove lines "
                                     "first."),
                                   current_config_path(), fault));
        return false;
    }
    take_lines(kept, wxString::Format(_("the mapping set %s"), current_config_path()));
    return true;
}

void qvl_iobase::remove_key_mapping(int key_a, int key_b)
{
    // Works from the stored XML and loads all that is left, so the scripts of other keys are
    // released and compiled anew too. The key's live entry itself stays, with its last value and
    // facets.
    const TiXmlElement current = get_current_config_xml();
    TiXmlElement kept("copycontainer");
    for (const TiXmlElement* line = current.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name)) {
        if (key_pair_of(*line) != std::make_pair(key_a, key_b))
            kept.InsertEndChild(*line);
    }
    load_mapping_lines(kept);
    store_current_config_xml(kept);
}

bool qvl_iobase::save_file(const wxFileName& file_name)
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "no"));
    document.InsertEndChild(get_current_config_xml());
    TiXmlPrinter printer;
    document.Accept(&printer);
    wxString problem;
    if (replace_file(file_name.GetFullPath(), printer.Str(), problem))
        return true;
    QVL_ERROR(wxString::Format(_("Could not save the mapping file %s: %s"), file_name.GetFullPath(), problem));
    return false;
}

bool qvl_iobase::load_file(const wxFileName& file_name)
{
    TiXmlDocument document;
    wxString problem;
    if (!read_mapping_document(file_name.GetFullPath(), document, problem)) {
        QVL_ERROR(wxString::Format(_("Could not load the mapping file %s: %s"), file_name.GetFullPath(), problem));
        return false;
    }
    // The root is known to exist here, as read_mapping_document refuses a document without one.
    // The file's lines replace the current set in the settings, not only in the device.
    take_lines(*document.RootElement(), file_name.GetFullPath());
    return true;
}

qvl_filesaveable::file_check qvl_iobase::checker() const
{
    return document_check(&read_mapping_document);
}

bool qvl_iobase::read_mapping_document(const wxString& path, TiXmlDocument& document, wxString& problem)
{
    if (!load_xml_file(path, document, problem))
        return false;
    const TiXmlElement* root = document.RootElement();
    // An empty problem means the file is accepted. Of the lines, only the bounds of the whole set
    // are tested here; faults of single lines are left to take_lines, which drops just those
    // lines.
    problem = root ? qvl_iomapline::set_bounds().fault(*root) : _("it holds no element");
    return problem.empty();
}

// ---- Facets ----

void qvl_iobase::add_facet(qvl_mapfacet* facet, int key_a, int key_b)
{
    key_mapping(key_a, key_b).facets.insert(facet);
}

void qvl_iobase::remove_facet(qvl_mapfacet* facet, int key_a, int key_b)
{
    // The test keeps the index operator from making an entry that entry_count_ would not know of.
    if (has_mapping(key_a, key_b))
        mappings_[key_a][key_b].facets.erase(facet);
}

std::vector<qvl_iofacetpreview> qvl_iobase::facet_previews(int key_a, int key_b)
{
    if (!has_mapping(key_a, key_b))
        return {};
    qvl_iokeymapping& mapping = key_mapping(key_a, key_b);
    mapping.previews.clear();
    qvl_use<qvl_addressresolver> resolver;
    for (const qvl_iomapline& line : mapping.lines) {
        const qvl_ptr<qvl_widget> receiver = resolver->resolve(line.receiver);
        if (!receiver)
            continue;
        qvl_iofacetpreview preview;
        const qvl_ptr<qvl_widget> parent = receiver->get_parent();
        // The text of the address only narrows the choice; the kind test is what makes the cast
        // below correct.
        if (line.receiver.Contains("preload") && parent && parent->get_type() == qvl_kind_clip) {
            auto& clip = static_cast<qvl_clip&>(*parent);
            preview.texture = clip.texture();
            if (const qvl_cached_media* medium = clip.get_media()) {
                preview.width = medium->extent_u;
                preview.height = medium->extent_v;
            }
        }
        if (line.receiver.Contains("set") && receiver->get_type() == qvl_kind_set) {
            // For a line to a set the delta carries the patch number: 3.0 asks for patch 3.
            const qvl_ptr<qvl_patch> patch = static_cast<qvl_set&>(*receiver).patch_at(key_number(line.delta));
            if (patch)
                preview = {patch->preview_texture(), 1, 1};
        }
        // Texture 0 stands for no picture, so the result can be shorter than the list of lines.
        if (preview.texture != 0)
            mapping.previews.push_back(preview);
    }
    return mapping.previews;
}

// ---- IO commands ----

size_t qvl_iobase::simulate_event_list(const wxString& text, const wxString& sender)
{
    // Its parts between commas, the empty ones too.
    const size_t count = text.Freq(',') + 1;
    if (count > most_command_items) {
        report_simulated(wxString::Format("simulate event: the command has %zu items, more than %zu; none of them "
                                          "ran. Split it into shorter commands.",
                                          count, most_command_items),
                         sender);
        return 0;
    }
    // The events posted by the items take this level as their origin, so a command that sets off
    // itself grows deeper at each round and is cut in the end.
    const qvl_eventchain::level level([&text] { return text; });
    if (!level.entered())
        return 0;
    wxStringTokenizer items(text, ",", wxTOKEN_RET_EMPTY);
    size_t ran = 0;
    for (; items.HasMoreTokens(); ++ran) {
        wxString item = items.GetNextToken();
        item.Trim().Trim(false);
        if (item.StartsWith("/"))
            simulate_osc_line(item, sender);
        else
            simulate_event(item, sender);
    }
    return ran;
}

void qvl_iobase::simulate_event(const wxString& text, const wxString& sender)
{
    const wxArrayString tokens = wxStringTokenize(text, " \t\r\n", wxTOKEN_STRTOK);
    if (tokens.size() < 2) {
        report_simulated("simulate event: not enough arguments", sender);
        return;
    }
    double value = 0;
    // A missing value counts as 0, but a mode can only follow a value: with the word Decrement in
    // third place the event is refused. A fourth word other than the two modes leaves mode_set.
    if (tokens.size() > 2 && !read_decimal(tokens[2], value)) {
        report_simulated("simulate event: cannot read value", sender);
        return;
    }
    int mode = qvl_iovalue::mode_set;
    if (tokens.size() > 3 && tokens[3].IsSameAs("Decrement", false))
        mode = qvl_iovalue::mode_decrement;
    else if (tokens.size() > 3 && tokens[3].IsSameAs("Increment", false))
        mode = qvl_iovalue::mode_increment;
    const auto [device, source] = simulated_device(tokens[0]);
    if (!device) {
        report_simulated("simulate event: cannot read receiver " + tokens[0], sender);
        return;
    }
    // Preset so that a text from which text_to_key takes no keys is recognised below.
    int key_a = qvl_no_key;
    int key_b = qvl_no_key;
    device->text_to_key(tokens[1], key_a, key_b);
    if (key_a == qvl_no_key || key_b == qvl_no_key) {
        report_simulated("simulate event: cannot read event, copy/past from I/O panel", sender);
        return;
    }
    device->post_event(key_a, key_b, {static_cast<float>(value), mode}, source);
}

// ---- Sending ----

bool send_dmx_value(double channel, double value)
{
    // key_number cuts the channel to a whole number, so 7.9 addresses channel 7; without a DMX
    // device the result is false.
    return the_dmx_device && the_dmx_device->send(0, key_number(channel), static_cast<float>(value));
}

bool send_midi_value(double key_a, double key_b, double, double value)
{
    return the_midi_device &&
           the_midi_device->send(key_number(key_a), key_number(key_b), static_cast<float>(value));
}
