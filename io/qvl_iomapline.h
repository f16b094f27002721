#pragma once
// One mapping line: the binding of an input key pair to a receiver address,
// saying how the receiver follows the key's events (its transition type, a
// delta or target, a duration) and optionally carrying a script.
//
// Its stored form is one "iomapline" element whose attributes are keyA,
// keyB, receiver, script (packed, only for a line with a script), delta,
// time and type, written in that order with a decimal point whatever the
// locale. Readers take any order and ignore other attributes.
#include "widgets/qvl_iovalue.h"

#include <wx/string.h>

#include <cstdint>

class TiXmlElement;
class qvl_document_bounds;
struct qvl_scriptcontext;

struct qvl_iomapline {
    // How the receiver follows an event of value v, starting from its
    // current value c, over the line's time:
    enum transition : int {
        no_change = 0,       // stays at c
        set_at_once = 1,     // v, at once
        inverse_later = 2,   // 1 - v, once the time has passed
        linear = 3,          // the delta, linearly
        gamma_root = 4,      // the delta, along p^(1/gamma)
        gamma_power = 5,     // the delta, along p^gamma
        add_clamped = 6,     // c + delta, held in 0..1
        add_wrapped = 7,     // c + delta, wrapped into 0..1
        ping_pong = 8,       // on by delta per trigger, folding back at 0 and 1
        linear_jitter = 9,   // the delta, linearly plus noise
        random = 10,         // noise, ending on the delta
    };
    static constexpr int highest_type = random;
    static constexpr const char* element_name = "iomapline";
    static constexpr const char* no_receiver = "[no receiver]";
    // What a mapping file may hold: this many lines, ten times a large show's.
    static constexpr int64_t most_file_lines = 5000;
    // And this many lines with a script: each script runs in a realm of its
    // own, made while the set loads (about 150 KB and a millisecond or more
    // each), and more would not fit the scripts' default memory bound.
    static constexpr int64_t most_file_scripts = 256;
    // A line's time in milliseconds either way (a day) and its delta either
    // way (values are 0 to 1; a line to the set carries a patch's index).
    static constexpr double longest_time = 86400000;
    static constexpr double largest_delta = 1e6;

    // What a mapping set holds at most, in a mapping file and in the
    // settings alike: its lines and those of them with a script; a set of
    // more is refused whole.
    static const qvl_document_bounds& set_bounds();
    // The numbers of one line: keys (whole numbers, as the devices' key
    // pairs), type, delta and time. A line beyond them is left out of its
    // set, and the set's other lines load.
    static const qvl_document_bounds& line_bounds();

    // A line read from an "iomapline" element: missing or unreadable numbers
    // keep the defaults, a missing receiver is empty, types 1 and 2 have
    // neither delta nor time, and the packed script is unpacked (a script
    // that does not unpack is none). The script is not compiled here.
    static qvl_iomapline from_xml(const TiXmlElement& element);
    // Appends the line's "iomapline" element to the parent.
    void to_xml(TiXmlElement& parent) const;
    // The integer at the start of the attribute's text; the fallback when
    // it is missing, unreadable or outside the integer range.
    static int int_attribute(const TiXmlElement& element, const char* name, int fallback);

    int key_a = qvl_no_key;
    int key_b = qvl_no_key;
    wxString receiver = no_receiver;
    double delta = 0;
    double time = 0; // milliseconds
    int type = set_at_once;
    wxString script;
    // The running script of the line, owned by the script engine; copies of
    // the line share it and do not own it.
    qvl_scriptcontext* context = nullptr;
};
