/*
 * Computes the discrete Fourier transform of n complex samples, or its inverse, for n a power of
 * two. fft_double scatters the input into the output arrays in the order given by reverse_bits,
 * then combines ever larger blocks in place there. The outputs must therefore not overlap the
 * inputs: scattering would overwrite samples not yet read.
 */
#include "video/qvl_fft.h"

#include <cmath>

bool is_power_of_two(unsigned n)
{
    // Subtracting one flips the lowest set bit and those below it: 8 & 7 is 0, but 6 & 5 is 4. One
    // is refused as well.
    return n >= 2 && (n & (n - 1)) == 0;
}

unsigned number_of_bits_needed(unsigned power_of_two)
{
    unsigned bits = 0;
    while ((power_of_two >> bits) > 1)
        ++bits;
    return bits;
}

unsigned reverse_bits(unsigned index, unsigned bits)
{
    // Index 3 with 3 bits, 011, passes through 1 and 3 to 6, which is 110.
    unsigned reversed = 0;
    for (unsigned i = 0; i < bits; ++i, index >>= 1)
        reversed = (reversed << 1) | (index & 1);
    return reversed;
}

// Decimation in time: the input in bit-reversed order, then butterflies of
// block sizes 2, 4, ..., n with twiddle factors from the three-term cosine
// recurrence.
void fft_double(unsigned n, bool inverse, const double* real_in, const double* imag_in, double* real_out,
                double* imag_out)
{
    // Bad arguments leave the outputs untouched. Only imag_in may be null, which stands for purely
    // real input.
    if (!real_in || !real_out || !imag_out || !is_power_of_two(n))
        return;
    const double angle = inverse ? -2 * M_PI : 2 * M_PI;
    const unsigned bits = number_of_bits_needed(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = reverse_bits(i, bits);
        real_out[j] = real_in[i];
        imag_out[j] = imag_in ? imag_in[i] : 0.0;
    }
    unsigned block_end = 1;
    for (unsigned block_size = 2; block_size <= n; block_size <<= 1) {
        const double delta = angle / block_size;
        const double sm2 = std::sin(-2 * delta);
        const double sm1 = std::sin(-delta);
        const double cm2 = std::cos(-2 * delta);
        const double cm1 = std::cos(-delta);
        const double w = 2 * cm1;
        for (unsigned i = 0; i < n; i += block_size) {
            // Seeded one and two steps back, the recurrence yields 1 and 0 at k = 0, then
            // cos(delta) and sin(delta) at k = 1, without a sine or cosine call per butterfly.
            double ar[3] = {cm1, cm2, 0};
            double ai[3] = {sm1, sm2, 0};
            for (unsigned j = i, k = 0; k < block_end; ++j, ++k) {
                ar[2] = ar[1];
                ar[1] = ar[0];
                ar[0] = w * ar[1] - ar[2];
                ai[2] = ai[1];
                ai[1] = ai[0];
                ai[0] = w * ai[1] - ai[2];
                const unsigned m = j + block_end;
                // Both products need the old values at m, so they are taken before either output
                // changes.
                const double tr = ar[0] * real_out[m] - ai[0] * imag_out[m];
                const double ti = ar[0] * imag_out[m] + ai[0] * real_out[m];
                real_out[m] = real_out[j] - tr;
                imag_out[m] = imag_out[j] - ti;
                real_out[j] += tr;
                imag_out[j] += ti;
            }
        }
        block_end = block_size;
    }
    if (!inverse)
        return;
    // Only the inverse divides by n, so a forward and an inverse pass together give back the
    // input, up to rounding.
    for (unsigned i = 0; i < n; ++i) {
        real_out[i] /= n;
        imag_out[i] /= n;
    }
}
