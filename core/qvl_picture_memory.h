#pragma once
// The memory the pictures shown hold, as a whole: each still picture holds
// its pixels and textures, each clip the textures of its effect passes over
// its medium's picture, and all of them together stay within
// qvl_picture_reader::loaded_pictures_bytes. A hold that would pass the bound
// is refused, and the log names the file once, until a hold for it is taken
// again. Any thread.
#include <wx/string.h>

#include <cstdint>

class qvl_picture_memory {
public:
    qvl_picture_memory() = default;
    // Gives back what it holds.
    ~qvl_picture_memory();
    qvl_picture_memory(const qvl_picture_memory&) = delete;
    qvl_picture_memory& operator=(const qvl_picture_memory&) = delete;

    // Holds the bytes for the picture file in place of what this held: true
    // when all pictures shown together stay within the bound; otherwise
    // holds nothing, and the log names the file and the bound (once, until
    // the file is held again).
    bool hold(const wxString& file, int64_t bytes);
    void give_back();
    int64_t bytes() const { return bytes_; }

private:
    int64_t bytes_ = 0;
};
