#pragma once
// Effect packs made by tests and benchmarks: zip archives holding
// effects/<stem>.qvf with the shader source and its pictures under textures/.
#include "tests/support/qvl_gl_test.h"

#include <map>
#include <string>

// A zip archive of the entries (name -> bytes).
std::string zip_bytes(const std::map<std::string, std::string>& entries);

// A PNG of width x height: the left half one colour, the right half another.
std::string two_colour_png(int width, int height, qvl_rgba left, qvl_rgba right);

// The bytes of an effect pack whose effect is named stem.
std::string effect_pack_bytes(const std::string& stem, const std::string& source,
                              const std::map<std::string, std::string>& pictures = {});

// A final effect with a slider, a colour and a picture: the composite times
// Gain and Tint, plus a quarter of the picture "p.png".
extern const char* const final_effect_source;
