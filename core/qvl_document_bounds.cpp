/*
 * Checks an XML document against tables of number ranges and element counts, and returns a
 * translated text for the first fault found, or an empty one. fault walks the whole tree: it
 * checks the total size first, then the numbers and child counts of each element from the top
 * down, and last the counts that span the document. part_fault runs the middle checks on one
 * element's subtree. children_fault and nodes_fault judge counts that the caller has already made.
 */
#include "core/qvl_document_bounds.h"
#include "core/qvl_text_of_bytes.h"

#include "core/qvl_utils.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bounds are told as whole numbers where they are whole.
wxString bound_text(double bound)
{
    // 5000000 reads as 5000000 rather than the 5e+06 of %g; from this size on, %g keeps the text
    // short.
    const double largest_whole_text = 1e15;
    if (std::fabs(bound) < largest_whole_text && bound == std::floor(bound))
        return wxString::Format("%.0f", bound);
    return wxString::Format("%g", bound);
}

// Digits with an optional sign and nothing else, as the program writes whole
// numbers; their value however many digits there are.
bool parse_whole(const char* text, double& value)
{
    // "-12" and "+7" pass; an empty text, a lone sign, "1.5", "1e3" and a leading space do not.
    const char* digits = text + (*text == '-' || *text == '+' ? 1 : 0);
    if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits))
        return false;
    // A double grows with the digits instead of wrapping round as an integer would, so a number
    // far too large still fails the range check.
    value = std::strtod(text, nullptr);
    return true;
}

// The elements of that name inside the element, at any depth, counted up to
// one past the bound.
int64_t count_inside(const TiXmlElement& element, const std::string& name, int64_t most)
{
    int64_t found = 0;
    // Each child gets what is left of the bound: with 10 allowed and 7 found, its subtree is
    // searched with a bound of 3. A huge document is therefore not walked to its end once the
    // bound is passed.
    for (const TiXmlElement* child = element.FirstChildElement(); child && found <= most;
         child = child->NextSiblingElement())
        found += (child->ValueStr() == name ? 1 : 0) + count_inside(*child, name, most - found);
    return found;
}

// The elements and attributes of the element, itself included, counted up
// to one past the bound.
int64_t count_nodes(const TiXmlElement& element, int64_t most)
{
    // An element with two attributes and one bare child counts 1 + 2 + 1 = 4.
    int64_t found = 1;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        ++found;
    for (const TiXmlElement* child = element.FirstChildElement(); child && found <= most;
         child = child->NextSiblingElement())
        found += count_nodes(*child, most - found);
    return found;
}

wxString more_than(const qvl_count_bound& bound)
{
    return wxString::Format(_("it holds more than %lld %s"), static_cast<long long>(bound.most),
                            wxGetTranslation(bound.what));
}

wxString attribute_text(const TiXmlAttribute& attribute, const TiXmlElement& element)
{
    return wxString::Format("%s=\"%s\" of %s", qvl_text_of_bytes(attribute.Name()),
                            qvl_text_of_bytes(attribute.Value()), qvl_text_of_bytes(element.Value()));
}

} // namespace

// kind is translated once, here, and keeps the language of that moment; the names of counted
// things are translated when a fault is told.
qvl_document_bounds::qvl_document_bounds(const char* kind, std::vector<qvl_number_range> numbers,
                                         std::vector<qvl_count_bound> counts, int64_t most_nodes)
    : kind_(wxGetTranslation(kind)), numbers_(std::move(numbers)), counts_(std::move(counts)), most_nodes_(most_nodes)
{
}

// A range tied to root_element wins over one that holds anywhere, whatever their order in the
// table. root_element names the branch that the attribute lies in, which is a child of the
// document's root when called from fault; null leaves just the ranges that hold anywhere.
const qvl_number_range* qvl_document_bounds::range_of(const char* attribute, const char* root_element) const
{
    const qvl_number_range* anywhere = nullptr;
    for (const qvl_number_range& range : numbers_) {
        if (std::strcmp(range.attribute, attribute) != 0)
            continue;
        if (!range.inside)
            anywhere = &range;
        else if (root_element && std::strcmp(range.inside, root_element) == 0)
            return &range;
    }
    return anywhere;
}

// Matches by element name alone and takes the first such bound, without regard to its parent,
// carrying or in_document.
const qvl_count_bound* qvl_document_bounds::count_of(const char* element) const
{
    for (const qvl_count_bound& bound : counts_) {
        if (std::strcmp(bound.element, element) == 0)
            return &bound;
    }
    return nullptr;
}

wxString qvl_document_bounds::fault(const TiXmlElement& element) const
{
    // The size check comes first because its count stops soon after the bound, before the closer
    // checks go through every attribute.
    wxString found = node_fault(element);
    // The root lies in no branch, so its own attributes are checked without a branch name.
    if (found.empty())
        found = number_fault(element, nullptr);
    if (found.empty())
        found = count_fault(element);
    // Each child of the root opens a branch, and its name goes down unchanged to all its
    // descendants.
    for (const TiXmlElement* child = element.FirstChildElement(); child && found.empty();
         child = child->NextSiblingElement())
        found = fault_inside(*child, child->Value());
    return found.empty() ? document_count_fault(element) : found;
}

// Recursion goes as deep as the elements are nested, and the first fault ends the loops on every
// level.
wxString qvl_document_bounds::fault_inside(const TiXmlElement& element, const char* root_element) const
{
    wxString found = number_fault(element, root_element);
    if (found.empty())
        found = count_fault(element);
    for (const TiXmlElement* child = element.FirstChildElement(); child && found.empty();
         child = child->NextSiblingElement())
        found = fault_inside(*child, root_element);
    return found;
}

wxString qvl_document_bounds::number_fault(const TiXmlElement& element, const char* root_element) const
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        // An attribute without a range in the table is not checked at all.
        const qvl_number_range* range = range_of(attribute->Name(), root_element);
        if (!range)
            continue;
        double value = 0;
        const bool number = range->whole ? parse_whole(attribute->Value(), value)
                                         : parse_xml_double(attribute->Value(), value);
        const bool finite = number && std::isfinite(value);
        // Tested before wholeness, so a whole number that is too large is reported with the limits
        // it breaks.
        if (finite && !(value >= range->lowest && value <= range->highest))
            return wxString::Format(_("the number %s lies outside what %s can hold (%s to %s)"),
                                    attribute_text(*attribute, element), kind_, bound_text(range->lowest),
                                    bound_text(range->highest));
        // For a whole range, text that is no plain number is a fault too; for other ranges, text
        // that cannot be read as a finite number raises none here.
        if (range->whole && !(finite && value == std::floor(value)))
            return wxString::Format(_("%s is no whole number"), attribute_text(*attribute, element));
    }
    return wxString();
}

wxString qvl_document_bounds::count_fault(const TiXmlElement& element) const
{
    // A bound counts a child when it is not document-wide, its parent is unset or names this
    // element, its element is "*" or the child's name, and the attribute it asks for, if any, is
    // present and not empty.
    const auto counted = [&element](const qvl_count_bound& bound, const TiXmlElement& child) {
        const bool any = std::strcmp(bound.element, "*") == 0;
        const char* carried = bound.carrying ? child.Attribute(bound.carrying) : nullptr;
        return !bound.in_document && (!bound.parent || element.ValueStr() == bound.parent) &&
               (any || child.ValueStr() == bound.element) && (!bound.carrying || (carried && *carried));
    };
    // The tallies start afresh for each element, so a bound limits the children of one parent, not
    // their sum over several parents.
    std::vector<int64_t> seen(counts_.size(), 0);
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        for (size_t i = 0; i < counts_.size(); ++i) {
            // The tally rises just for a child that counts, and with a bound of 2 the third such
            // child is the fault. One child may count towards several bounds.
            if (counted(counts_[i], *child) && ++seen[i] > counts_[i].most)
                return more_than(counts_[i]);
        }
    }
    return wxString();
}

// Counts at any depth below the root; the root itself is not included.
wxString qvl_document_bounds::document_count_fault(const TiXmlElement& root) const
{
    for (const qvl_count_bound& bound : counts_) {
        if (bound.in_document && count_inside(root, bound.element, bound.most) > bound.most)
            return more_than(bound);
    }
    return wxString();
}

wxString qvl_document_bounds::node_fault(const TiXmlElement& root) const
{
    // A bound of zero or less switches this check off and spares the count.
    return most_nodes_ > 0 ? nodes_fault(count_nodes(root, most_nodes_)) : wxString();
}

wxString qvl_document_bounds::part_fault(const TiXmlElement& part) const
{
    // The part's own name serves as the branch name, as if it stood directly under the root. The
    // node total and document-wide counts are left out, so a caller adding parts has to check
    // those separately.
    return fault_inside(part, part.Value());
}

// An element without a bound is never at fault, and a count equal to the bound still passes.
wxString qvl_document_bounds::children_fault(const char* element, int64_t count) const
{
    const qvl_count_bound* bound = count_of(element);
    return bound && count > bound->most ? more_than(*bound) : wxString();
}

wxString qvl_document_bounds::nodes_fault(int64_t nodes) const
{
    if (most_nodes_ <= 0 || nodes <= most_nodes_)
        return wxString();
    return wxString::Format(_("it holds more than %lld elements and attributes together"),
                            static_cast<long long>(most_nodes_));
}

int64_t qvl_document_bounds::nodes_of(const TiXmlElement& element)
{
    // With the largest bound there is, the count is not cut short and the total is exact, fit for
    // adding up and passing to nodes_fault.
    return count_nodes(element, INT64_MAX);
}
