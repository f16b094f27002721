#include "io/qvl_scripttext.h"

#include <liblzf/lzf.h>
#include <wx/base64.h>
#include <wx/buffer.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// LZF writes at most one control byte per 32 literal bytes more than it
// reads; the room is generous beyond that.
size_t compressed_room(size_t length)
{
    return length + length / 16 + 64;
}

// The first unpacking buffer is this many times the packed length; it
// doubles while the data does not fit.
constexpr size_t first_growth = 4;

// The unpacked bytes, or false when the data is no LZF data or unpacks to
// more than the largest script.
bool unpack(const wxMemoryBuffer& packed, std::vector<char>& bytes)
{
    for (size_t room = packed.GetDataLen() * first_growth; room <= qvl_max_script_bytes; room *= 2) {
        bytes.assign(room, '\0');
        errno = 0;
        const unsigned int length = lzf_decompress(packed.GetData(), unsigned(packed.GetDataLen()),
                                                   bytes.data(), unsigned(room));
        if (length > 0) {
            bytes.resize(length);
            return true;
        }
        if (errno != E2BIG)
            return false;
    }
    return false;
}

} // namespace

wxString encode_script_text(const wxString& script)
{
    if (script.empty())
        return wxString();
    std::string bytes = script.utf8_string();
    bytes.push_back('\0');
    std::vector<char> packed(compressed_room(bytes.size()));
    const unsigned int length =
        lzf_compress(bytes.data(), unsigned(bytes.size()), packed.data(), unsigned(packed.size()));
    if (length == 0)
        return wxString();
    wxString text = wxBase64Encode(packed.data(), length);
    text.Replace("\r\n", "");
    return text;
}

wxString decode_script_text(const wxString& packed)
{
    const wxMemoryBuffer data = wxBase64Decode(packed, wxBase64DecodeMode_Strict);
    std::vector<char> bytes;
    if (data.GetDataLen() == 0 || !unpack(data, bytes))
        return wxString();
    size_t length = 0;
    while (length < bytes.size() && bytes[length] != '\0')
        ++length;
    return wxString::FromUTF8(bytes.data(), length);
}
