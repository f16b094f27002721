#pragma once
// A numbered series of pictures in one folder (shot0001.png, shot0002.png,
// ...) played as the frames of one medium (kind 2). Size and transparency
// come from the first picture; frames are decoded on demand, on the main
// thread for a clip or on the cache compressor thread, until the file cache
// is complete.
#include "media/qvl_pooledmedia.h"

#include <wx/arrstr.h>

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
    // The latest modification time of the files, with progress.
    void read_modification_times();
    // The frame duration of an uncached sequence from the compression
    // settings.
    void frame_time_from_settings();
};
