#pragma once
// The copies of one input device's mapping lines that the event map editor
// works on: read from the device's stored mapping set, edited in place, and
// handed back to the device as a whole, or exported as an HTML table.
//
// The editor offers the action types 0 to 8 by name; a stored type outside
// that range reads as the nearest of them.
#include "io/qvl_iomapline.h"

#include <wx/arrstr.h>

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;
class qvl_iobase;

class qvl_eventmap_lines {
public:
    static constexpr int highest_named_type = 8;

    // The names of the action types 0 to 8, translated, in type order.
    static wxArrayString type_names();

    // Replaces the lines by those of the stored set's "iomapline" children:
    // numbers that are missing or unreadable keep the defaults of a new
    // line, a missing receiver is empty, a script is unpacked.
    void read(const TiXmlElement& set);
    // The element the device takes back: one "iomapline" per line, in order.
    TiXmlElement hand_back_element() const;
    // The HTML table of the lines: the device's text of each key pair, the
    // receiver and the type, every cell escaped; UTF-8.
    std::string html(const qvl_iobase& device) const;

    bool is_index(int index) const { return index >= 0 && index < size(); }
    int size() const { return static_cast<int>(lines_.size()); }
    // The lines that carry a script.
    int64_t scripted() const;
    qvl_iomapline& operator[](int index) { return lines_[static_cast<size_t>(index)]; }
    const qvl_iomapline& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
    // Appends a line with the defaults of a new line.
    void add();
    void remove(int index);
    void swap(int first, int second);

private:
    std::vector<qvl_iomapline> lines_;
};
