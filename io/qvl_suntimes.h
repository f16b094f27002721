#pragma once
// Whether the sun is up at the place set under "/windows/misc/" (latitude
// and longitude in degrees, north and east positive; default 52.5, 13.5,
// Berlin), with the daytime widened at both ends by suntimes_trigger_offset
// minutes. Rise and set come from the low-precision solar ephemeris that
// counts days from 2000 January 0.0 UT.
#include <cstdint>

// True when the local time of day of t (milliseconds since the epoch) lies
// between sunrise and sunset of t's local day, widened by the offset; always
// true on a day the sun does not set, never on one it does not rise.
bool is_daytime(int64_t t);

// Rise and set of the sun on the day in hours UT (they may lie outside 0 to
// 24) for the given altitude of its centre, or of its upper limb; 0 when it
// crosses the altitude that day, +1 when it stays above, -1 below.
int sun_rise_set(int year, int month, int day, double longitude, double latitude, double altitude,
                 bool upper_limb, double& rise, double& set);

// Right ascension and declination (degrees) and distance (astronomical
// units) of the sun at the day number d.
void sun_ra_dec(double d, double& right_ascension, double& declination, double& distance);
