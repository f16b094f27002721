#include "mixer/qvl_patch_record.h"

#include "core/qvl_document_bounds.h"
#include "core/qvl_picture_reader.h"
#include "mixer/qvl_set.h"

#include <tinyxml.h>
#include <wx/base64.h>

#include <algorithm>


namespace {

wxMemoryBuffer stored_preview(const TiXmlElement& element)
{
    const TiXmlElement* track = element.FirstChildElement("Track");
    const TiXmlElement* picture = track ? track->FirstChildElement("PreviewPic") : nullptr;
    const char* data = picture ? picture->Attribute("data") : nullptr;
    if (!data)
        return wxMemoryBuffer();
    size_t error_at = 0;
    return wxBase64Decode(data, wxNO_LEN, wxBase64DecodeMode_Strict, &error_at);
}

// A patch of no tracks, or one written without a preview, shows none, and
// so does a preview of no picture format; one whose stated size is beyond a
// picture's, or beyond a picture decoded in the frame step, where it is
// decoded, is refused before its pixels are decoded.
qvl_patch_record::preview_header read_preview_header(const TiXmlElement& element)
{
    qvl_patch_record::preview_header header;
    wxMemoryBuffer bytes = stored_preview(element);
    if (bytes.IsEmpty())
        return header;
    qvl_picture_reader reader(static_cast<const unsigned char*>(bytes.GetData()), bytes.GetDataLen(), "PreviewPic");
    const bool acceptable = reader.acceptable_in_frame_step();
    if (!acceptable && reader.format() == FIF_UNKNOWN)
        return header;
    header.stored = true;
    header.refused = !acceptable;
    header.width = std::max<int64_t>(reader.stated_width(), 0);
    header.height = std::max<int64_t>(reader.stated_height(), 0);
    return header;
}

} // namespace

qvl_patch_record::qvl_patch_record(std::shared_ptr<const TiXmlElement> element, const qvl_document_bounds& bounds)
    : element_(std::move(element)), nodes_(qvl_document_bounds::nodes_of(*element_)),
      bytes_(bytes_in_root(*element_)), fault_(bounds.part_fault(*element_)), preview_(read_preview_header(*element_))
{
}

wxMemoryBuffer qvl_patch_record::preview_bytes() const
{
    return stored_preview(*element_);
}

qvl_patch_record_ptr qvl_patch_record::copied(const TiXmlElement& element, const qvl_document_bounds& bounds)
{
    return std::make_shared<const qvl_patch_record>(std::make_shared<const TiXmlElement>(element), bounds);
}

// The printer indents what it prints inside the root it entered, as the
// set's writer prints its patches (a root with a child opens on a line of
// its own).
size_t qvl_patch_record::bytes_in_root(const TiXmlElement& element)
{
    TiXmlElement root(qvl_set::root_name);
    root.LinkEndChild(new TiXmlElement(element.Value()));
    TiXmlPrinter printer;
    printer.VisitEnter(root, root.FirstAttribute());
    const size_t opened = printer.Size();
    element.Accept(&printer);
    return printer.Size() - opened;
}
