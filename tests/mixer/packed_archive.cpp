#include "tests/mixer/packed_archive.h"

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <memory>

void write_bytes(const wxString& path, const std::string& bytes)
{
    std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
}

std::vector<std::string> entry_names(const std::string& archive)
{
    wxMemoryInputStream in(archive.data(), archive.size());
    wxZipInputStream zip(in);
    std::vector<std::string> names;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()})
        names.push_back(entry->GetName(wxPATH_UNIX).utf8_string());
    return names;
}

size_t leftovers(const wxString& folder, int flags)
{
    wxArrayString found;
    if (wxDirExists(folder))
        wxDir(folder).GetAllFiles(folder, &found, "qvl_saved*", flags);
    return found.size();
}

namespace {

const size_t zero_piece = size_t(1) << 20;

void put_le(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Raw deflate blocks of n zero bytes, ending on a byte boundary with the
// compressor's state reset, so that such blocks may follow one another.
std::string deflated_zeros(size_t n, bool last)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::vector<Bytef> zeros(n);
    std::vector<Bytef> packed(deflateBound(&stream, static_cast<uLong>(n)) + 64);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    const std::string bytes(reinterpret_cast<const char*>(packed.data()), stream.total_out);
    deflateEnd(&stream);
    return bytes;
}

const size_t understated_size = 100;

struct zeros_entry {
    std::string name;
    uint32_t crc = 0;
    std::string packed;
    size_t size = 0; // as stated
    uint32_t offset = 0;
};

zeros_entry make_zeros_entry(const std::string& name, size_t size)
{
    zeros_entry entry{name, 0, std::string(), size, 0};
    const std::vector<Bytef> zeros(zero_piece);
    const uLong piece_crc = crc32(0, zeros.data(), static_cast<uInt>(zero_piece));
    const std::string piece = deflated_zeros(zero_piece, false);
    uLong crc = crc32(0, nullptr, 0);
    for (size_t done = 0; done + zero_piece <= size; done += zero_piece) {
        crc = crc32_combine(crc, piece_crc, static_cast<z_off_t>(zero_piece));
        entry.packed += piece;
    }
    const size_t rest = size % zero_piece;
    crc = crc32_combine(crc, crc32(0, zeros.data(), static_cast<uInt>(rest)), static_cast<z_off_t>(rest));
    entry.packed += deflated_zeros(rest, true);
    entry.crc = static_cast<uint32_t>(crc);
    return entry;
}

// The fields that the local header and the central directory share, from
// the version needed on.
void put_common_fields(std::string& out, const zeros_entry& entry)
{
    put_le(out, 20, 2); // version needed: deflate
    put_le(out, 0, 2);  // flags
    put_le(out, Z_DEFLATED, 2);
    put_le(out, 0, 2); // time
    put_le(out, 0x21, 2); // date: 1980-01-01
    put_le(out, entry.crc, 4);
    put_le(out, static_cast<uint32_t>(entry.packed.size()), 4);
    put_le(out, static_cast<uint32_t>(entry.size), 4);
    put_le(out, static_cast<uint32_t>(entry.name.size()), 2);
    put_le(out, 0, 2); // extra field
}

// What the 16-bit counts of the end record hold when the 64-bit end record
// has the count.
constexpr uint32_t count_in_zip64_record = 0xffff;

void put_le64(std::string& out, uint64_t value)
{
    put_le(out, static_cast<uint32_t>(value), 4);
    put_le(out, static_cast<uint32_t>(value >> 32), 4);
}

void put_zip64_end_records(std::string& out, size_t count, size_t directory, size_t directory_size)
{
    const size_t record = out.size();
    const uint64_t record_size_after_its_field = 44;
    put_le(out, 0x06064b50, 4);
    put_le64(out, record_size_after_its_field);
    put_le(out, 45, 2); // made by
    put_le(out, 45, 2); // version needed
    put_le(out, 0, 4);  // disk
    put_le(out, 0, 4);  // disk of the directory
    put_le64(out, count);
    put_le64(out, count);
    put_le64(out, directory_size);
    put_le64(out, directory);
    put_le(out, 0x07064b50, 4); // the locator
    put_le(out, 0, 4);
    put_le64(out, record);
    put_le(out, 1, 4); // disks
}

// The archive of the entries: their local headers and data, the central
// directory and the end records (a 64-bit archive's too for more entries
// than the 16-bit counts hold). Sets each entry's offset.
std::string archive_of(std::vector<zeros_entry>& made)
{
    std::string archive;
    for (zeros_entry& entry : made) {
        entry.offset = static_cast<uint32_t>(archive.size());
        put_le(archive, 0x04034b50, 4);
        put_common_fields(archive, entry);
        archive += entry.name + entry.packed;
    }
    const size_t directory = archive.size();
    for (const zeros_entry& entry : made) {
        put_le(archive, 0x02014b50, 4);
        put_le(archive, 20, 2); // made by
        put_common_fields(archive, entry);
        put_le(archive, 0, 2); // comment
        put_le(archive, 0, 2); // disk
        put_le(archive, 0, 2); // internal attributes
        put_le(archive, 0, 4); // external attributes
        put_le(archive, entry.offset, 4);
        archive += entry.name;
    }
    const size_t directory_size = archive.size() - directory;
    const bool zip64 = made.size() >= count_in_zip64_record;
    if (zip64)
        put_zip64_end_records(archive, made.size(), directory, directory_size);
    const uint32_t stated = zip64 ? count_in_zip64_record : static_cast<uint32_t>(made.size());
    put_le(archive, 0x06054b50, 4);
    put_le(archive, 0, 4); // disks
    put_le(archive, stated, 2);
    put_le(archive, stated, 2);
    put_le(archive, static_cast<uint32_t>(directory_size), 4);
    put_le(archive, static_cast<uint32_t>(directory), 4);
    put_le(archive, 0, 2); // comment
    return archive;
}

} // namespace

std::string zeros_archive(const std::vector<std::pair<std::string, size_t>>& entries, bool understated)
{
    std::vector<zeros_entry> made;
    for (const auto& [name, size] : entries) {
        made.push_back(make_zeros_entry(name, size));
        if (understated)
            made.back().size = understated_size;
    }
    return archive_of(made);
}

std::string empty_entries_archive(size_t count)
{
    const std::string nothing = deflated_zeros(0, true);
    std::vector<zeros_entry> made;
    made.reserve(count);
    for (size_t i = 0; i < count; ++i)
        made.push_back({"e" + std::to_string(i), 0, nothing, 0, 0});
    return archive_of(made);
}
