#pragma once
// A parsed SWF movie: header, background colour, shapes and the display-list
// changes of every frame. Solid fills, gradients (as their first colour),
// outlines and curves are read; scripts, bitmaps, text, sprites, sound and
// every other tag are skipped and named once in the log. FWS, CWS (zlib)
// and ZWS (LZMA) files are read; lengths are checked and unpacked data is
// capped.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct qvl_swfcolor {
    float r = 0, g = 0, b = 0, a = 1;
};

// x' = a x + c y + tx, y' = b x + d y + ty (twips).
struct qvl_swfmatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct qvl_swfcxform {
    float mult[4] = {1, 1, 1, 1};
    float add[4] = {0, 0, 0, 0}; // in colour units 0..1
};

// One straight piece of an outline (curves are flattened), with the fill
// styles on either side and the line style; -1 for none.
struct qvl_swfedge {
    float x0, y0, x1, y1;
    int fill0, fill1, line;
};

struct qvl_swfline {
    float width; // twips
    qvl_swfcolor color;
};

struct qvl_swfshape {
    std::vector<qvl_swfcolor> fills;
    std::vector<qvl_swfline> lines;
    std::vector<qvl_swfedge> edges;
};

// One display-list change: a placement (new or moved) or a removal.
struct qvl_swfplace {
    bool remove = false;
    uint16_t depth = 0;
    bool move = false;
    bool has_character = false;
    uint16_t character = 0;
    bool has_matrix = false;
    qvl_swfmatrix matrix;
    bool has_cxform = false;
    qvl_swfcxform cxform;
};

struct qvl_swfheader {
    int version = 0; // 0: not a readable movie
    int width = 0;   // pixels
    int height = 0;
    float fps = 0;
    int frame_count = 0;
    std::string problem; // why the movie cannot be read (version 0)
};

class qvl_swfdefinition {
public:
    // The movie of the file, or none when it cannot be read.
    static std::shared_ptr<qvl_swfdefinition> create(const std::string& path);
    // The same from the file's bytes; the log's lines about the movie name
    // it as source.
    static std::shared_ptr<qvl_swfdefinition> parse(const std::vector<unsigned char>& file,
                                                    const std::string& source = "the movie");

    qvl_swfheader header;
    qvl_swfcolor background;
    std::map<uint16_t, qvl_swfshape> shapes;
    std::vector<std::vector<qvl_swfplace>> frames; // one list per shown frame
};

// Header of the movie file; version 0 on any failure.
qvl_swfheader swf_movie_info(const std::string& path);

// Where the kit's lines go (error flag, text); none drops them.
using qvl_swflog = void (*)(bool error, const char* text);
void swf_set_log_callback(qvl_swflog callback);
// How the kit opens movie files (path) for reading; none means fopen "rb".
using qvl_swfopener = FILE* (*)(const char* path);
void swf_register_file_opener(qvl_swfopener opener);
