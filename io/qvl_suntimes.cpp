/*
 * Works out the sun's position, the hours at which it crosses an altitude, and from these whether
 * a moment lies in the widened daytime. is_daytime takes the place from the settings and the local
 * date from t, and sun_rise_set asks sun_ra_dec for the position at mean noon of that longitude.
 * Angles are in degrees, rise and set in hours UT, and is_daytime compares in local minutes.
 * Nothing is kept between calls.
 */
#include "io/qvl_suntimes.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "io/qvl_wallclock.h"

#include <cmath>

namespace {

constexpr double radians_per_degree = 0.017453292519943295;
constexpr double degrees_per_radian = 57.29577951308232;
// The sun counts as risen when its upper limb is 35 arc minutes below the
// horizon (refraction).
constexpr double rise_altitude = -35.0 / 60.0;
constexpr double minutes_per_day = 24 * 60;

double sind(double x)
{
    return std::sin(x * radians_per_degree);
}

double cosd(double x)
{
    return std::cos(x * radians_per_degree);
}

double atan2d(double y, double x)
{
    return std::atan2(y, x) * degrees_per_radian;
}

// Brings an angle into 0 to 360: -30 becomes 330.
double revolution(double x)
{
    return x - 360 * std::floor(x / 360);
}

// Brings an angle into -180 to 180, the upper end excluded: 350 becomes -10.
double rev180(double x)
{
    return x - 360 * std::floor(x / 360 + 0.5);
}

} // namespace

void sun_ra_dec(double d, double& right_ascension, double& declination, double& distance)
{
    const double mean_anomaly = revolution(356.047 + 0.9856002585 * d);
    const double perihelion = 282.9404 + 4.70935e-5 * d;
    const double eccentricity = 0.016709 - 1.151e-9 * d;
    // One approximation step for Kepler's equation is enough here because the orbit is nearly
    // circular.
    const double eccentric_anomaly =
        mean_anomaly + eccentricity * degrees_per_radian * sind(mean_anomaly) *
                           (1 + eccentricity * cosd(mean_anomaly));
    double x = cosd(eccentric_anomaly) - eccentricity;
    double y = std::sqrt(1 - eccentricity * eccentricity) * sind(eccentric_anomaly);
    distance = std::sqrt(x * x + y * y);
    double longitude = atan2d(y, x) + perihelion;
    // The sum stays below 720, so one subtraction is enough.
    if (longitude >= 360)
        longitude -= 360;
    x = distance * cosd(longitude);
    y = distance * sind(longitude);
    const double obliquity = 23.4393 - 3.563e-7 * d;
    const double y_equatorial = y * cosd(obliquity);
    const double z_equatorial = y * sind(obliquity);
    right_ascension = atan2d(y_equatorial, x);
    declination = atan2d(z_equatorial, std::sqrt(x * x + y_equatorial * y_equatorial));
}

int sun_rise_set(int year, int month, int day, double longitude, double latitude, double altitude,
                 bool upper_limb, double& rise, double& set)
{
    // The divisions must stay in integers. 1 January 2000 gives 734000 - 3500 + 30 + 1 - 730530 =
    // 1.
    const long days = 367L * year - (7L * (year + (month + 9) / 12)) / 4 + (275L * month) / 9 + day - 730530L;
    const double d = static_cast<double>(days) + 0.5 - longitude / 360;
    const double sidereal_time = revolution(revolution(818.9874 + 0.985647352 * d) + 180 + longitude);
    double right_ascension = 0;
    double declination = 0;
    double distance = 1;
    sun_ra_dec(d, right_ascension, declination, distance);
    // The sun is due south when sidereal time equals its right ascension; 15 degrees of difference
    // make an hour.
    const double south = 12 - rev180(sidereal_time - right_ascension) / 15;
    if (upper_limb)
        altitude -= 0.2666 / distance;
    const double cos_arc = (sind(altitude) - sind(latitude) * sind(declination)) / (cosd(latitude) * cosd(declination));
    int rc = 0;
    double arc = 0;
    // Beyond 1 or -1 the arc cosine has no value: the sun stays below the altitude and the arc is
    // 0, or stays above and it is 12 hours each way.
    if (cos_arc >= 1) {
        rc = -1;
    } else if (cos_arc <= -1) {
        rc = 1;
        arc = 12;
    } else {
        arc = std::acos(cos_arc) * degrees_per_radian / 15;
    }
    rise = south - arc;
    set = south + arc;
    return rc;
}

bool is_daytime(int64_t t)
{
    double latitude = qvl_ranges::latitude.fallback;
    double longitude = qvl_ranges::longitude.fallback;
    int widening = 0;
    {
        qvl_use<qvl_settings> settings;
        latitude = settings->get(qvl_ranges::latitude);
        longitude = settings->get(qvl_ranges::longitude);
        widening = settings->get(qvl_ranges::suntimes_offset);
    }
    const std::tm local = qvl_wallclock::local_fields(t);
    double rise = 0;
    double set = 0;
    const int rc = sun_rise_set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, longitude, latitude,
                                rise_altitude, true, rise, set);
    if (rc != 0)
        return rc > 0;
    // Minutes of t's local day, in the zone offset that t itself has.
    const double offset = qvl_wallclock::utc_offset(t) / 60.0;
    const double first = rise * 60 + offset - widening;
    const double last = set * 60 + offset + widening;
    const double now = local.tm_hour * 60 + local.tm_min;
    // Converted to local minutes, the span can reach past midnight. With a span from -60 to 700,
    // 23:30 is minute 1410 and matches as 1410 - 1440 = -30.
    for (const double day : {-minutes_per_day, 0.0, minutes_per_day}) {
        if (first <= now + day && now + day <= last)
            return true;
    }
    return false;
}
