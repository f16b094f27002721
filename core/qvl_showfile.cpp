/*
 * Turns a show-file list into an array of paths and back, through TinyXML. Reading parses the
 * text, checks its shape and bounds, and only then fills the paths, so a result other than a list
 * leaves them all empty. Writing checks the same length bound before it builds the XML. Both
 * directions take attribute names from one table indexed by the member enum.
 */
#include "core/qvl_showfile.h"

#include "core/qvl_document_bounds.h"
#include "core/qvl_log.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <cstring>

namespace {

const char* const showfile_root = "qvl_showfile";
const char* const members_name = "showfilemembers";

// Paths are written in UTF-8; older lists may hold the locale's encoding.
// Bytes of neither are named with the bytes that are no UTF-8 escaped.
wxString path_from_attribute(const char* value)
{
    if (!value || !*value)
        return wxString();
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, which is how the fallback
    // to the locale is chosen; the value itself is known not to be empty here.
    const wxString path = wxString::FromUTF8(value);
    if (!path.empty())
        return path;
    const wxString local(value, wxConvLocal);
    return local.empty() ? qvl_text_of_bytes(value) : local;
}

const qvl_document_bounds& list_bounds()
{
    // Built once, at the first call, and shared by later reads.
    static const qvl_document_bounds bounds(
        wxTRANSLATE("a show-file list"), {},
        {{members_name, qvl_showfile::most_member_lists, wxTRANSLATE("lists of members"), showfile_root}});
    return bounds;
}

// Why a list cannot hold the member's path of that many bytes; empty when
// it can.
wxString member_path_fault(const char* name, size_t bytes)
{
    // The bound itself is allowed: 4096 bytes pass, 4097 are refused.
    return bytes > qvl_showfile::longest_path
               ? wxString::Format(_("the path of its member \"%s\" is longer than %d bytes"), name,
                                  static_cast<int>(qvl_showfile::longest_path))
               : wxString();
}

// The first member whose path is longer than a list may hold; empty when
// none is.
wxString long_path_fault(const TiXmlElement& members)
{
    for (int i = 0; i < qvl_showfile::member_count; ++i) {
        const char* name = qvl_showfile::attribute(static_cast<qvl_showfile::member>(i));
        const char* value = members.Attribute(name);
        // Counts the bytes as stored, before any decoding; a missing attribute counts as 0 and
        // passes.
        const wxString fault = member_path_fault(name, value ? std::strlen(value) : 0);
        if (!fault.empty())
            return fault;
    }
    return wxString();
}

} // namespace

const char* qvl_showfile::attribute(member which)
{
    // The order must match the enum: setfile is 0, keyboardfile is 6. A name out of place would
    // make existing lists load their paths into the wrong members.
    static const char* const names[member_count] = {"setfile",  "preloadfile", "playlistfile",
                                                      "keystonefile", "midifile", "dmxfile",
                                                      "keyboardfile"};
    return names[which];
}

wxString qvl_showfile::path_fault(const wxString& path)
{
    // Counts UTF-8 bytes, not characters: 3000 letters of two bytes each make 6000 and are
    // refused.
    return path.utf8_str().length() > longest_path
               ? wxString::Format(_("The path is longer than %d bytes, more than a show-file list holds."),
                                  static_cast<int>(longest_path))
               : wxString();
}

qvl_showfile::read_result qvl_showfile::read(const wxString& file_name)
{
    // Cleared here as well as in parse, because a file that cannot be read returns before parse is
    // reached.
    paths.fill(wxString());
    std::string text;
    if (!read_xml_file(file_name, text, problem))
        return read_result::not_xml;
    return parse(text);
}

qvl_showfile::read_result qvl_showfile::parse(const std::string& text)
{
    paths.fill(wxString());
    problem.clear();
    TiXmlDocument document;
    if (!parse_xml_text(text, document, problem))
        return read_result::not_xml;
    const TiXmlElement* root = document.FirstChildElement(showfile_root);
    // A missing root and a missing member list both end here; root then tells which of the two
    // messages fits.
    const TiXmlElement* members = root ? root->FirstChildElement(members_name) : nullptr;
    if (!members) {
        problem = root ? wxString::Format(_("its element \"%s\" lacks the element \"%s\""), showfile_root,
                                          members_name)
                       : wxString::Format(_("it holds no element \"%s\", so it is no show-file list"),
                                          showfile_root);
        return read_result::not_a_list;
    }
    problem = list_bounds().fault(*root);
    // The bounds come first, and their message is kept if both checks would fail.
    if (problem.empty())
        problem = long_path_fault(*members);
    if (!problem.empty())
        return read_result::refused;
    // Attribute gives null for a member the list lacks, which becomes an empty path.
    for (int i = 0; i < member_count; ++i)
        paths[i] = path_from_attribute(members->Attribute(attribute(static_cast<member>(i))));
    return read_result::list;
}

std::string qvl_showfile::text() const
{
    TiXmlDocument document;
    auto* root = new TiXmlElement(showfile_root);
    root->SetAttribute(showfile_root, format_version);
    auto* members = new TiXmlElement(members_name);
    for (int i = 0; i < member_count; ++i)
        members->SetAttribute(attribute(static_cast<member>(i)), paths[i].utf8_string());
    // LinkEndChild hands the element to its parent, so the document frees the whole tree and
    // nothing is deleted here.
    root->LinkEndChild(members);
    document.LinkEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

bool qvl_showfile::write(const wxString& file_name) const
{
    // A local that hides the member of the same name: this method is const, and the reason goes to
    // the log instead.
    wxString problem;
    // Stops at the first path that is too long, so the log names that member and the file is not
    // touched.
    for (int i = 0; i < member_count && problem.empty(); ++i)
        problem = member_path_fault(attribute(static_cast<member>(i)), paths[i].utf8_str().length());
    if (problem.empty() && replace_file(file_name, text(), problem))
        return true;
    QVL_ERROR("Could not write the showfile " + file_name + ": " + problem);
    return false;
}

wxString qvl_showfile::file_name_for(const wxString& name)
{
    // For example, "tour" becomes "tour.qvlshowfile", while "tour.qvlshowfile" stays as it is.
    return name.Contains("qvlshowfile") ? name : name + ".qvlshowfile";
}
