#pragma once
// The program's fast DXT encoder for 32-bit R, G, B, A pictures: per 4 x 4
// block the end points are the corners of the colour bounding box moved
// inwards by a sixteenth of its extent, and every pixel takes the nearest
// palette colour. Horizontal bands of the picture go to worker threads.
#include <wx/thread.h>

#include <cstdint>

// Modes of compress_dxt_threaded.
enum qvl_dxt_mode { dxt_mode_dxt1 = 1, dxt_mode_dxt5 = 2, dxt_mode_ycocg_dxt5 = 3 };

// One worker's band.
struct qvl_dxt_work {
    int32_t width;
    int32_t rows;
    int32_t output_size;
    const unsigned char* input;
    unsigned char* output;
    int32_t stride; // bytes from one input row to the next
};

using qvl_dxt_routine = void (*)(qvl_dxt_work&);

// A joinable thread that runs a routine on one band.
class qvl_dxtthread : public wxThread {
public:
    qvl_dxtthread(qvl_dxt_work* work, qvl_dxt_routine routine);

protected:
    ExitCode Entry() override;

private:
    qvl_dxt_work* work;
    qvl_dxt_routine routine;
};

// Compresses the picture with 1, 2 or 4 workers (other counts are reported
// on stderr and made even) and returns the bytes written. The width is used
// rounded down to a multiple of 4; every worker takes a band of a multiple
// of 4 rows, the last one the rows left over.
int32_t compress_dxt_threaded(const unsigned char* input, unsigned char* output, int width,
                              int height, int mode, int workers);

// One band on the calling thread; widths and heights of 0 or less write
// nothing. stride 0 means width x 4.
void compress_image_dxt1(const unsigned char* input, unsigned char* output, int width, int height,
                         int32_t& out_size, int stride = 0);
void compress_image_dxt5(const unsigned char* input, unsigned char* output, int width, int height,
                         int32_t& out_size, int stride = 0);
// Converts the band to Co, Cg, 0, Y and compresses that as DXT5.
void compress_image_ycocg_dxt5(const unsigned char* input, unsigned char* output, int width,
                               int height, int32_t& out_size, int stride = 0);
