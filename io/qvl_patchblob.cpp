/*
 * Turns a packed blob into the active track in three steps: unpack the LZF text, parse it as XML,
 * and pass its track element to the track manager. A failure in the first two ends the work with a
 * message for the user.
 */
#include "io/qvl_patchblob.h"

#include "core/qvl_xml_text.h"
#include "mixer/qvl_trackmanager.h"

#include <liblzf/lzf.h>
#include <tinyxml.h>
#include <wx/intl.h>

#include <cerrno>
#include <vector>

bool qvl_patchblob::unpack(const void* data, size_t size, std::string& text)
{
    std::vector<char> buffer(first_room);
    unsigned int length = 0;
    while (true) {
        length = lzf_decompress(data, static_cast<unsigned int>(size), buffer.data(),
                                static_cast<unsigned int>(buffer.size()));
        // LZF sets E2BIG when the output room is too small, the one failure a larger buffer can
        // cure. The room grows from 32768 by doubling, and the attempt at 4194304 is the last.
        if (length != 0 || errno != E2BIG || buffer.size() >= text_limit)
            break;
        buffer.resize(buffer.size() * 2);
    }
    text.assign(buffer.data(), length);
    return length != 0;
}

wxString qvl_patchblob::load(const void* data, size_t size)
{
    std::string text;
    if (!unpack(data, size, text))
        return wxString::Format(_("it does not unpack to a text of at most %d MB"),
                                static_cast<int>(text_limit >> 20));
    TiXmlDocument document;
    wxString problem;
    if (!parse_xml_text(text, document, problem))
        return problem;
    // The handle passes a missing element on as null, so the chain needs no test between its
    // steps.
    const TiXmlElement* track =
        TiXmlHandle(&document).FirstChildElement("QuorvellePatch_V2_0").FirstChildElement("Track").ToElement();
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (track && manager)
        manager->load_active_track_xml(track);
    return wxString();
}
