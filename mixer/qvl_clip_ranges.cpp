/*
 * Builds the table of number ranges for stored clips and layers, one entry for each stored name:
 * lowest value, highest value, and whether it must be a whole number.
 */
#include "mixer/qvl_clip_ranges.h"

#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"

#include <climits>

std::vector<qvl_number_range> clip_and_layer_ranges()
{
    std::vector<qvl_number_range> ranges;
    for (const char* decimal : {"value", "loval", "hival", "Value", "bboxx1", "bboxx2", "bboxy1", "bboxy2", "scale",
                                "transX", "transY", "transZ", "currentFrame", "clip_audio_fade", "Red", "Green",
                                "Blue", "Alpha"})
        ranges.push_back({decimal, -largest_clip_number, largest_clip_number, false});
    // A layer without its place takes the first free slot.
    ranges.push_back(
        {"positioninstack", qvl_layer::no_position, static_cast<double>(qvl_track::slot_count() - 1), true});
    for (const char* id : {"clipid", "id"})
        ranges.push_back({id, 0, INT_MAX, true});
    return ranges;
}
