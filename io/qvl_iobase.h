#pragma once
// The base of every input and output device. A device turns what it receives
// into input events, each named by a key pair (two integers whose meaning
// the device defines) and carrying a value and a mode. Events may be posted
// from any thread; they wait in the pending table, where only the newest
// event of each key pair survives, until the frame step hands them once per
// frame, in ascending key order, to the device's listeners, to the controls
// of the IO dialog waiting to learn a key, to the mapping lines of the key
// and to the map facets that show it.
//
// The mapping set of the device (its "iomapline" elements) is stored in the
// settings under "/" + mapping name + "/config" + N + "/", N being the
// setting "currentconfig" there; it is loaded at construction, replaced as a
// whole or stripped of one key's lines, and saved to and loaded from mapping
// files ("*." + mapping name) as the device's file-saveable document.
//
// Everything but post_event runs on the main thread.
#include "core/qvl_filesaveable.h"
#include "io/qvl_eventchain.h"
#include "io/qvl_iokeymapping.h"
#include "widgets/qvl_iolistener.h"
#include "widgets/qvl_iovalue.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvl_mapfacet;

class qvl_iobase : public qvl_filesaveable {
public:
    // What get_last_value answers for a key pair the device has no entry for.
    static constexpr float no_value = qvl_no_key;

    // The mapping name ("keyboardmappings", ...) names the settings path and
    // the file extension. Loads the current mapping set and joins the list
    // of devices.
    explicit qvl_iobase(const wxString& mapping_name);
    ~qvl_iobase() override;
    qvl_iobase(const qvl_iobase&) = delete;
    qvl_iobase& operator=(const qvl_iobase&) = delete;

    // ---- Events ----

    // Any thread. Stores the event for the next frame step, replacing one of
    // the same key pair, and offers it to the OSC manager for forwarding.
    void post_event(int key_a, int key_b, qvl_iovalue value, int source);
    // Dispatches the pending events in ascending key order, each one level
    // deeper than where it was posted (none where its chain is cut); the
    // repeating hooks of the device's scripts are then due in the frame's
    // script turns. Devices with work of their own per frame do it first and
    // then call this.
    virtual void process_pending();
    // One event through listeners, learn controls, mapping lines and facets.
    void dispatch_event(int key_a, int key_b, qvl_iovalue value, int source);

    // Every device's process_pending, in creation order, then the frame's
    // script turns of all devices; the frame step.
    static void process_io_events();
    // The devices that exist, in creation order.
    static const std::vector<qvl_iobase*>& devices();

    // ---- What the device is ----

    virtual wxString device_name() const = 0;
    // The key pair as the IO dialog shows it. Any thread.
    virtual wxString key_to_text(int key_a, int key_b) const = 0;
    // The key pair of such a text; qvl_no_key for a key it cannot read.
    virtual void text_to_key(const wxString& text, int& key_a, int& key_b) const = 0;
    // The key texts the IO dialog offers; none by default.
    virtual wxArrayString event_suggestions() const;
    // Sends a value out of the device; false (nothing sent) by default.
    virtual bool send(int key_a, int key_b, float value);
    const wxString& mapping_name() const { return mapping_name_; }

    // ---- Key mappings ----

    // The last value of the key pair; no_value when the device has no entry
    // for it, 0 for an entry that saw no event yet.
    float get_last_value(int key_a, int key_b) const;
    // An entry exists once a line was loaded, an event dispatched or a facet
    // registered for the pair; it stays while the device lives. Events make
    // entries only while the device holds fewer than most_entries (IO
    // commands may name any key pair, a device's own input far fewer): an
    // event of a pair without one is then handed on but keeps no last value.
    static constexpr size_t most_entries = 65536;
    bool has_mapping(int key_a, int key_b) const;
    // The entry exists and holds at least one mapping line.
    bool has_lines(int key_a, int key_b) const;
    const std::map<int, std::map<int, qvl_iokeymapping>>& mapping_table() const { return mappings_; }

    // Sends the value through send to the key pair of the last line loaded
    // for the receiver address; nothing for an address no line names.
    void send_feedback(const wxString& address, float value);

    // ---- Mapping sets ----

    wxString current_config_path() const;
    // A copy of the stored set (an empty element when none is stored).
    TiXmlElement get_current_config_xml() const;
    // The stored set gets copies of the element's children.
    void store_current_config_xml(const TiXmlElement& element);
    // Releases every line with its script and loads the "iomapline"
    // children of the element in document order; rebuilds the receiver
    // table from them.
    virtual void load_mapping_lines(const TiXmlElement& element);
    // Replaces the whole set by the "iomapline" children of the element, of
    // which only the last one for the same key pair and receiver counts;
    // disarms the learn controls. A line beyond the bounds of a line is left
    // out and named in the log; lines beyond what a mapping set holds are
    // refused whole, reported, and the set stays (false).
    virtual bool replace_mapping(const TiXmlElement& element);
    // Removes every line of the key pair from the set.
    void remove_key_mapping(int key_a, int key_b);

    // The mapping file: a document whose root is a copy of the stored set.
    // Loading takes the first element of any name; a file that cannot be
    // read, has no root element or holds more lines than a mapping set
    // (qvl_iomapline::set_bounds) is reported and leaves the set as it is. A
    // line of it beyond the bounds of a line is left out and named in the
    // log; the others load.
    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;
    file_check checker() const override;

    // ---- Listeners, learn controls, facets ----

    // Listeners are not owned; one must be removed before it goes.
    void add_listener(qvl_iolistener* listener) { listeners_.insert(listener); }
    void remove_listener(qvl_iolistener* listener) { listeners_.erase(listener); }
    bool has_listener(qvl_iolistener* listener) const { return listeners_.count(listener) != 0; }

    // A text control or button of the IO dialog that waits for the next
    // event: it gets the event's key text and is enabled.
    void arm_learn_control(int window_id) { learn_controls_.push_back(window_id); }
    // Withdraws every registration of the window, as a dialog does before
    // it goes, so that a later window with that id gets nothing.
    void disarm_learn_control(int window_id);
    const std::vector<int>& learn_controls() const { return learn_controls_; }

    // Facets are not owned: a facet registers for the key pair it shows and
    // withdraws when it goes; a device that goes first tells its facets.
    void add_facet(qvl_mapfacet* facet, int key_a, int key_b);
    void remove_facet(qvl_mapfacet* facet, int key_a, int key_b);
    // The preview textures of the receivers of the key pair's lines: a
    // preload clip's preview, or the patch of a line on the set; empty for
    // a pair without an entry (none is made).
    std::vector<qvl_iofacetpreview> facet_previews(int key_a, int key_b);

    // An IO command of more items is refused whole: a playlist row fires the
    // commands of up to 100 cells at once, and each item may resolve an
    // address and set a control.
    static constexpr size_t most_command_items = 256;
    // Runs an IO command: its comma-separated items, trimmed, in order; an
    // error in one is reported and the next still runs. The command runs one
    // level deeper in its chain of events (qvl_eventchain) and not at all
    // where the chain is cut. An item that begins
    // with "/" is a text OSC line, a receiver address with an optional
    // decimal number, given to the widget of that address. Values are
    // decimal numbers only ("nan", "inf" and hexadecimal are reported).
    // Reports name the sender when the command came from the network. The
    // items it ran (none of a command that is refused or whose chain is cut).
    static size_t simulate_event_list(const wxString& text, const wxString& sender = wxString());
    // One event text: device word ("Midi", "DMX", "Keyboard", "Wii", any
    // case), the key in the device's text form, an optional value and an
    // optional mode word ("Increment", "Decrement"). Posts the event to the
    // device as if it had come in; reports what it cannot read.
    static void simulate_event(const wxString& text, const wxString& sender = wxString());

private:
    // The mapping file read with its root element; false with the reason.
    static bool read_mapping_document(const wxString& path, TiXmlDocument& document, wxString& problem);
    struct pending_event {
        float value;
        int mode;
        int source;
        // Where it was posted: it runs one level deeper (see qvl_eventchain).
        qvl_eventchain::origin origin;
        // What the main thread did when it was posted there.
        wxString asked_by;
    };

    qvl_iokeymapping& key_mapping(int key_a, int key_b);
    const qvl_iokeymapping* find_key_mapping(int key_a, int key_b) const;
    void release_all_lines();
    void load_stored_lines();
    // Stores and loads the set's lines that lie within the bounds of a
    // line; each other one is left out, named in the log with its keys and
    // where the set came from.
    void take_lines(const TiXmlElement& set, const wxString& source);
    void dispatch_to_learn_controls(int key_a, int key_b);
    void run_line(qvl_iomapline& line, qvl_iovalue value);

    std::set<qvl_iolistener*> listeners_;
    wxString mapping_name_;
    std::vector<int> learn_controls_;
    std::map<int, std::map<int, qvl_iokeymapping>> mappings_;
    size_t entry_count_ = 0;
    // Receiver address -> key pair of the last line loaded for it.
    std::map<wxString, std::pair<int, int>> receivers_;
    std::map<int, std::map<int, pending_event>> pending_;
    std::recursive_mutex mutex_;
};

// A value to the DMX output channel (truncated) and to the MIDI key pair
// (truncated; the third number is not used). Numbers outside the integer
// range, NaN among them, become qvl_no_key, which devices refuse. False
// without the device or when it refuses.
// A number of a script or a playlist cell as a key or channel: truncated, or
// qvl_no_key outside the integer range.
int key_number(double number);
bool send_dmx_value(double channel, double value);
bool send_midi_value(double key_a, double key_b, double unused, double value);
