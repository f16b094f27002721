#pragma once
// A stored patch as a set file holds it: its element, read once and then
// shared, never changed, by the patch and the set's undo snapshots (a change
// makes a new record), with what the set's writer and its checks need of it
// without printing it again: the elements and attributes it holds, the bytes
// it takes in the set's file (as a child of the set's root), why it passes a
// set's bounds, and what its preview picture's header says, read without a
// pixel decoded. A set file's records are made on the thread that reads it;
// any thread.
#include <wx/buffer.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class TiXmlElement;
class qvl_document_bounds;

class qvl_patch_record {
public:
    // What the header of a stored preview picture says.
    struct preview_header {
        // None stored, or data that is no picture: the patch shows none.
        bool stored = false;
        // A picture that may not be decoded while a frame is drawn: its
        // stated size (0 x 0 when it cannot be told) passes a frame step's
        // picture, or its header cannot be read.
        bool refused = false;
        int64_t width = 0;
        int64_t height = 0;
    };

    // The element stays shared with what holds it (the document it was read
    // from); bounds are the set's, which the element is checked against.
    qvl_patch_record(std::shared_ptr<const TiXmlElement> element, const qvl_document_bounds& bounds);
    // A record of a copy of the element.
    static std::shared_ptr<const qvl_patch_record> copied(const TiXmlElement& element,
                                                          const qvl_document_bounds& bounds);

    const TiXmlElement& element() const { return *element_; }
    int64_t nodes() const { return nodes_; }
    size_t bytes() const { return bytes_; }
    // The first number or count of the element beyond the set's bounds;
    // empty when it lies within.
    const wxString& fault() const { return fault_; }
    const preview_header& preview() const { return preview_; }
    // The stored preview picture's bytes; empty without one, or when its
    // text is no Base64.
    wxMemoryBuffer preview_bytes() const;

    // The bytes an element takes printed as a child of a set's root: one
    // indentation more on each of its lines than printed alone.
    static size_t bytes_in_root(const TiXmlElement& element);

private:
    std::shared_ptr<const TiXmlElement> element_;
    int64_t nodes_ = 0;
    size_t bytes_ = 0;
    wxString fault_;
    preview_header preview_;
};

using qvl_patch_record_ptr = std::shared_ptr<const qvl_patch_record>;
