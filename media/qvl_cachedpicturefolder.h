#pragma once
// A numbered series of pictures in one folder (shot0001.png, shot0002.png,
// ...) played as the frames of one medium (kind 2). Size and transparency
// come from the first picture; frames are decoded on demand, on the main
// thread for a clip or on the cache compressor thread, until the file cache
// is complete. A picture the frame step may not decode (beyond its bound)
// stays black there until the compressor has it; a refused picture is named
// in the log once and not read again where it was refused.
#include "media/qvl_pooledmedia.h"

#include <wx/arrstr.h>

#include <cstdint>
#include <vector>

class qvl_cachedpicturefolder : public qvl_pooledmedia {
public:
    qvl_cachedpicturefolder();

    // Whether the picture file is to be opened as part of a sequence; may ask
    // the user on the main thread and remembers the answer per folder.
    static bool is_image_sequence(const wxString& file_name);
    // Appends the pictures of the file's series to files; answers the number
    // of trailing digits of the file's name (0: no series, nothing added).
    static int collect_sequence_files(const wxString& file_name, wxArrayString& files);

    int get_kind() const override { return media_kind_picture_folder; }
    bool open(const wxString& name) override;
    void load_frame(uint32_t frame, int priority) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    bool supports_slow_motion() const override { return true; }

    // Full paths of the frame files, sorted: frame i is files[i].
    wxArrayString files;

private:
    // Where a frame's picture was refused: nowhere, in the frame step only
    // (beyond the bound of pictures decoded while a frame is drawn), or
    // everywhere (unreadable, or beyond the bound of every picture).
    enum refusal : uint8_t { refused_nowhere, refused_in_frame_step, refused_everywhere };

    // Decodes the frame's picture into its buffer, unless the buffer holds
    // data, the file cache is complete or the picture was refused where
    // (the frame step, or everywhere: the compressor's thread) before.
    void decode_frame(uint32_t frame, refusal where);
    // The latest modification time of the files, with progress.
    void read_modification_times();
    // The frame duration of an uncached sequence from the compression
    // settings.
    void frame_time_from_settings();

    // Per frame, where its picture was refused (under the pictures' mutex).
    std::vector<refusal> refused;
};
