/*
 * Takes the geometry of the displays once, at construction, and judges window rectangles against
 * that list. place asks holds first and returns the window unchanged when it passes; otherwise
 * brought_back computes a new position and describe supplies the screens for the log line. The
 * position may change, the width and height do not.
 */
#include "core/qvl_screen_place.h"

#include "core/qvl_log.h"

#include <wx/display.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int64_t area(const wxRect& rect)
{
    // Widened before the multiplication, so that large sides do not overflow int.
    return rect.IsEmpty() ? 0 : int64_t(rect.width) * rect.height;
}

// The square of the distance from the point to the rectangle.
int64_t distance_squared(const wxPoint& point, const wxRect& rect)
{
    // GetRight is the last column inside, so a point on the edge has distance 0.
    const int64_t dx = point.x < rect.x ? rect.x - point.x : std::max(0, point.x - rect.GetRight());
    const int64_t dy = point.y < rect.y ? rect.y - point.y : std::max(0, point.y - rect.GetBottom());
    return dx * dx + dy * dy;
}

// The start that keeps [start, start + length) inside [low, low + room), or
// low when it is longer.
int clamped(int start, int length, int low, int room)
{
    // On a screen from 0 to 1920, a window 400 wide at 1800 goes to 1520. One 2500 wide would get
    // -580, and max puts it at 0.
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

qvl_screen_place::qvl_screen_place()
{
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        screens_.push_back(wxDisplay(i).GetGeometry());
}

bool qvl_screen_place::holds(const wxRect& window) const
{
    int64_t on_screens = 0;
    for (const wxRect& screen : screens_)
        on_screens += area(window.Intersect(screen));
    // Doubling avoids rounding a half. An empty window passes, as 0 >= 0.
    return 2 * on_screens >= area(window);
}

wxRect qvl_screen_place::brought_back(const wxRect& window) const
{
    if (screens_.empty())
        return window;
    const wxPoint centre(window.x + window.width / 2, window.y + window.height / 2);
    const wxRect* nearest = &screens_.front();
    int64_t nearest_distance = std::numeric_limits<int64_t>::max();
    for (const wxRect& screen : screens_) {
        const int64_t distance = distance_squared(centre, screen);
        // On a tie the screen listed first wins.
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = &screen;
        }
    }
    return wxRect(clamped(window.x, window.width, nearest->x, nearest->width),
                  clamped(window.y, window.height, nearest->y, nearest->height), window.width, window.height);
}

wxRect qvl_screen_place::place(const wxRect& window, const wxString& name) const
{
    if (holds(window))
        return window;
    const wxRect back = brought_back(window);
    QVL_INFO(wxString::Format(_("The %s at %d, %d (%d x %d) lay mostly off the screens (%s); it is placed at %d, %d."),
                              name, window.x, window.y, window.width, window.height, describe(), back.x, back.y));
    return back;
}

wxString qvl_screen_place::describe() const
{
    wxString text;
    for (const wxRect& screen : screens_) {
        if (!text.empty())
            text << "; ";
        text << wxString::Format("%d, %d %d x %d", screen.x, screen.y, screen.width, screen.height);
    }
    return text;
}
