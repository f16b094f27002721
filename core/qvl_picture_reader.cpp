/*
 * Feeds FreeImage from an opened file or a block of memory through one set of callbacks, and
 * decodes only what has passed the size checks. The acceptable functions read the header once,
 * through read_header, and compare the stated size with their bounds; decode runs the basic check
 * itself before it loads pixels. The library calls share one position in the source, so each pass
 * over the picture starts by setting it back to 0. The first failure to read the header, or any
 * refused check, leaves its reason in refusal_, and from then on decode gives nothing.
 */
#include "core/qvl_picture_reader.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>

// Not derived from largest_picture_pixels, which refusals print beside it: 8192 * 4352 = 35651584.
// Change both together.
const char* const qvl_picture_reader::largest_picture_text = "8192 x 4352";
const char* const qvl_picture_reader::largest_frame_step_text = "2048 x 2048";

// What the library reads from: the opened file or the bytes, at a position
// of the reader's own.
struct qvl_picture_reader::source {
    const qvl_show_file* file = nullptr;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    // May lie past the end after a seek; a read from memory there gets 0 bytes.
    int64_t at = 0;

    int64_t length() const { return file ? file->size() : static_cast<int64_t>(size); }

    size_t read(unsigned char* buffer, size_t wanted)
    {
        size_t got = 0;
        if (file) {
            while (got < wanted) {
                // One call may give fewer bytes than asked for, so the loop asks for the rest
                // until it has all or a step brings nothing.
                const long step = file->read_at(at + static_cast<int64_t>(got), buffer + got, wanted - got);
                if (step <= 0)
                    break;
                got += static_cast<size_t>(step);
            }
        } else if (at >= 0 && static_cast<size_t>(at) < size) {
            got = std::min(wanted, size - static_cast<size_t>(at));
            std::memcpy(buffer, bytes + at, got);
        }
        at += static_cast<int64_t>(got);
        return got;
    }
};

namespace {

unsigned DLL_CALLCONV read_proc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    // Keeps the division below from dividing by zero.
    if (size == 0)
        return 0;
    auto* from = static_cast<qvl_picture_reader::source*>(handle);
    const size_t got = from->read(static_cast<unsigned char*>(buffer), static_cast<size_t>(size) * count);
    // Counts whole items only, as fread does: with items of 4 bytes and 10 bytes left it returns
    // 2, though the position has moved on by all 10.
    return static_cast<unsigned>(got / size);
}

unsigned DLL_CALLCONV write_proc(void*, unsigned, unsigned, fi_handle)
{
    // Nothing is ever written to the source: 0 items tells the library so.
    return 0;
}

int DLL_CALLCONV seek_proc(fi_handle handle, long offset, int origin)
{
    auto* from = static_cast<qvl_picture_reader::source*>(handle);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? from->at : from->length();
    const int64_t target = base + offset;
    // A target before the start fails and leaves the position as it was; one past the end is
    // taken.
    if (target < 0)
        return -1;
    from->at = target;
    return 0;
}

long DLL_CALLCONV tell_proc(fi_handle handle)
{
    return static_cast<long>(static_cast<qvl_picture_reader::source*>(handle)->at);
}

FreeImageIO reader_io()
{
    FreeImageIO io{};
    io.read_proc = read_proc;
    io.write_proc = write_proc;
    io.seek_proc = seek_proc;
    io.tell_proc = tell_proc;
    return io;
}

bool within_bound(int64_t width, int64_t height, int largest_side, int64_t largest_pixels)
{
    // Must come before the division below, which needs a height above 0.
    const bool sides = width > 0 && height > 0 && (largest_side <= 0 || (width <= largest_side && height <= largest_side));
    // Divides rather than multiplies, so that huge stated sides cannot overflow: for 35651584
    // pixels and a height of 4352 the quotient is 8192, so a width of 8192 passes and 8193 does
    // not.
    return sides && width <= largest_pixels / height;
}

} // namespace

qvl_picture_reader::qvl_picture_reader(const wxString& path)
    : file_(std::make_unique<qvl_show_file>(path)), source_(std::make_unique<source>()), name_(path)
{
    // The source only borrows the file; file_ owns it for as long as the reader lives.
    source_->file = file_.get();
}

qvl_picture_reader::qvl_picture_reader(const unsigned char* bytes, size_t size, const wxString& name)
    : source_(std::make_unique<source>()), name_(name)
{
    source_->bytes = bytes;
    source_->size = size;
}

// Defined here, where source is a complete type, as its unique_ptr needs to delete it.
qvl_picture_reader::~qvl_picture_reader() = default;

void qvl_picture_reader::take_pixels_up_to(int64_t most, const wxString& text)
{
    // Call this before the first check: a refusal made under the old bound is not taken back.
    most_pixels_ = most;
    most_pixels_text_ = text;
}

bool qvl_picture_reader::refuse(const wxString& reason)
{
    // Returns false so that a check can refuse and return in one statement.
    refusal_ = reason;
    return false;
}

void qvl_picture_reader::read_header()
{
    if (header_read_)
        return;
    // Set before the work, so that a header that failed is not read again and its refusal stands.
    header_read_ = true;
    if (file_ && !file_->is_open()) {
        refuse(file_->refusal());
        return;
    }
    FreeImageIO io = reader_io();
    source_->at = 0;
    format_ = FreeImage_GetFileTypeFromHandle(&io, source_.get(), 0);
    // The name decides only when the content does not tell the format.
    if (format_ == FIF_UNKNOWN)
        format_ = FreeImage_GetFIFFromFilename(name_.fn_str());
    const wxString format_name = format_ == FIF_UNKNOWN ? wxString() : wxString(FreeImage_GetFormatFromFIF(format_));
    const wxString unreadable =
        wxString::Format(_("it holds no %s picture whose size can be read before its pixels (PNG, BMP, JPEG and "
                           "TIFF pictures can be): save it as one of these"),
                         format_name);
    // A format that cannot be loaded without pixels is refused too, since its size would be known
    // only after the memory for them was taken.
    if (format_ == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format_) || !FreeImage_FIFSupportsNoPixels(format_)) {
        refuse(unreadable);
        return;
    }
    // Finding the format may have moved the position.
    source_->at = 0;
    const qvl_freeimage_bitmap header(FreeImage_LoadFromHandle(format_, &io, source_.get(), FIF_LOAD_NOPIXELS));
    if (!header) {
        refuse(unreadable);
        return;
    }
    stated_width_ = FreeImage_GetWidth(header.get());
    stated_height_ = FreeImage_GetHeight(header.get());
    stated_transparency_ = FreeImage_IsTransparent(header.get());
    header_ok_ = true;
}

bool qvl_picture_reader::acceptable(int largest_side)
{
    read_header();
    // read_header has already given the refusal.
    if (!header_ok_)
        return false;
    if (within_bound(stated_width_, stated_height_, largest_side, most_pixels_))
        return true;
    const wxString sides = largest_side > 0 ? wxString::Format(_("sides of 1 to %d pixels and "), largest_side)
                                            : wxString();
    return refuse(wxString::Format(_("the picture states %lld x %lld pixels; a picture may have %sat most %lld pixels "
                                     "(%s): make a smaller copy of it"),
                                   static_cast<long long>(stated_width_), static_cast<long long>(stated_height_), sides,
                                   static_cast<long long>(most_pixels_), most_pixels_text_));
}

bool qvl_picture_reader::acceptable_in_frame_step()
{
    if (!acceptable())
        return false;
    // Only the count matters here, not the sides: 4096 x 1024 passes, being as many pixels as 2048
    // x 2048.
    if (within_bound(stated_width_, stated_height_, 0, largest_frame_step_pixels))
        return true;
    return refuse(wxString::Format(_("the picture states %lld x %lld pixels; a picture decoded while a frame is drawn "
                                     "may have at most %lld pixels (%s): import its sequence into the frame cache or "
                                     "make a smaller copy of it"),
                                   static_cast<long long>(stated_width_), static_cast<long long>(stated_height_),
                                   static_cast<long long>(largest_frame_step_pixels), largest_frame_step_text));
}

qvl_freeimage_bitmap qvl_picture_reader::decode(int flags)
{
    // A refusal from a stricter check, such as the one for frame steps, holds here too, although
    // acceptable alone would pass the picture.
    if (!refusal_.empty() || !acceptable())
        return nullptr;
    FreeImageIO io = reader_io();
    source_->at = 0;
    qvl_freeimage_bitmap picture(FreeImage_LoadFromHandle(format_, &io, source_.get(), flags));
    // Flags that ask for the header only give a bitmap without pixels, which counts as unreadable.
    if (!picture || !FreeImage_HasPixels(picture.get())) {
        refuse(_("its picture cannot be read"));
        return nullptr;
    }
    // Checked again on the bitmap itself, because the earlier check knew only the size stated in
    // the header.
    if (!within_bound(FreeImage_GetWidth(picture.get()), FreeImage_GetHeight(picture.get()), 0, most_pixels_)) {
        refuse(_("its pixels are more than its header states"));
        return nullptr;
    }
    return picture;
}

qvl_freeimage_bitmap qvl_picture_reader::decode_32_bits()
{
    const qvl_freeimage_bitmap picture = decode();
    if (!picture)
        return nullptr;
    // The conversion makes a new bitmap, so both are in memory until this returns.
    qvl_freeimage_bitmap converted(FreeImage_ConvertTo32Bits(picture.get()));
    if (!converted || !FreeImage_HasPixels(converted.get()) || !FreeImage_GetBits(converted.get())) {
        refuse(_("its picture cannot be read"));
        return nullptr;
    }
    return converted;
}

bool qvl_picture_reader::acceptable_stretched(int edge)
{
    if (!acceptable())
        return false;
    // The square counts, not the picture: with an edge of 8192, a picture of 9000 x 10 would
    // become 67108864 pixels and is refused under the usual bound, while one of 8192 x 10 is not
    // stretched and passes.
    if (std::max(stated_width_, stated_height_) <= edge || within_bound(edge, edge, 0, most_pixels_))
        return true;
    return refuse(wxString::Format(_("the picture states %lld x %lld pixels, a side longer than %d, so that it would be "
                                     "stretched to %d x %d pixels; a picture may have at most %lld pixels (%s): make "
                                     "a copy whose sides are at most %d pixels"),
                                   static_cast<long long>(stated_width_), static_cast<long long>(stated_height_), edge,
                                   edge, edge, static_cast<long long>(largest_picture_pixels), largest_picture_text,
                                   edge));
}
