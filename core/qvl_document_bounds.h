#pragma once
// What a document from outside may hold, in one place per kind of file: the
// range of each number the program reads from it (what the program can hold
// and draw) and how many of an element one element may hold. A document is
// checked whole before anything of it loads, so that a file beyond its
// bounds is refused whole and the show in use stays. The reasons are in the
// user's words, to follow "<what> <file>: ".
#include <wx/string.h>

#include <cstdint>
#include <vector>

class TiXmlElement;

// The numbers an attribute of this name may hold, in any element.
struct qvl_number_range {
    const char* attribute;
    double lowest;
    double highest;
    // Only whole numbers: their readers take the leading digits of any other
    // text ("1e308" as 1, "" as none), so other text is refused. Decimals
    // that are no finite number are left to their readers, which skip them.
    bool whole;
    // Only in an element of the root of this name and the elements inside
    // it, before the ranges of the attribute without one; none: anywhere.
    const char* inside = nullptr;
};

// How many elements of this name one element may hold; the name "*" counts
// elements of any name.
struct qvl_count_bound {
    const char* element;
    int64_t most;
    // What they are, in the user's words ("patches").
    const char* what;
    // Only elements of this name are bound so; none: every element.
    const char* parent = nullptr;
    // Counted in the whole document rather than in one element (parent is
    // then not used).
    bool in_document = false;
    // Only elements that carry this attribute, not empty, in a count in one
    // element; none: each one.
    const char* carrying = nullptr;
};

class qvl_document_bounds {
public:
    // kind names the file kind as the reasons say it ("a set"); most_nodes
    // bounds the elements and attributes of the whole document together, for
    // a kind whose load copies them several times on the main thread (0: as
    // many as the parser takes).
    qvl_document_bounds(const char* kind, std::vector<qvl_number_range> numbers, std::vector<qvl_count_bound> counts,
                        int64_t most_nodes = 0);

    // The first number or count, in document order, of the element and the
    // elements inside it that lies beyond its bound; empty when each one
    // lies within.
    wxString fault(const TiXmlElement& element) const;
    // The range of the attribute of an element in the root's element of
    // that name (none for the root's own); none when the file kind has none
    // for it.
    const qvl_number_range* range_of(const char* attribute, const char* root_element) const;
    // The bound on the element's count; none when the file kind has none.
    const qvl_count_bound* count_of(const char* element) const;

    // A document kept in parts (each child of its root on its own, counted
    // once) is checked as fault checks it whole: each part, a child of the
    // root, with the numbers and counts inside it; the root's children of
    // an element name by their count (a bound without a parent); and the
    // elements and attributes of all of them together, root included.
    wxString part_fault(const TiXmlElement& part) const;
    wxString children_fault(const char* element, int64_t count) const;
    wxString nodes_fault(int64_t nodes) const;
    // The elements and attributes of the element, itself included.
    static int64_t nodes_of(const TiXmlElement& element);

private:
    // Below the root, in its element of that name.
    wxString fault_inside(const TiXmlElement& element, const char* root_element) const;
    wxString number_fault(const TiXmlElement& element, const char* root_element) const;
    wxString count_fault(const TiXmlElement& element) const;
    wxString document_count_fault(const TiXmlElement& root) const;
    wxString node_fault(const TiXmlElement& root) const;

    wxString kind_;
    std::vector<qvl_number_range> numbers_;
    std::vector<qvl_count_bound> counts_;
    int64_t most_nodes_;
};
