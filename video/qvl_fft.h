#pragma once
// Radix-2 fast Fourier transform in double precision.

// True for a power of two of at least 2.
bool is_power_of_two(unsigned n);
// The exponent of a power of two.
unsigned number_of_bits_needed(unsigned power_of_two);
// The lowest bits of index in reverse order.
unsigned reverse_bits(unsigned index, unsigned bits);

// n points (a power of two, at least 2) of real_in and imag_in (null: zeros)
// into real_out and imag_out; the inverse transform divides by n. Nothing
// happens for another n or a missing real input or output.
void fft_double(unsigned n, bool inverse, const double* real_in, const double* imag_in, double* real_out,
                double* imag_out);
