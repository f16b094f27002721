#pragma once
// The numbers of the clips and layers that sets and preload banks store, in
// one place: the range of each as the program holds and draws it.
#include "core/qvl_document_bounds.h"

#include <vector>

// Decimals (values, ranges, boxes, places, scales, volumes, colours, a
// clip's frame) within +-largest_clip_number; a layer's place in its track,
// the clip it shows and widget ids as whole numbers.
std::vector<qvl_number_range> clip_and_layer_ranges();

// A frame of a clip eleven hours in at 25 frames a second.
constexpr double largest_clip_number = 1e6;
