#pragma once
// Where a window may lie: on the screens of the display. A window counts as
// on the screens when at least half of it lies on them; one that does not
// is brought back onto the screen nearest to it.
#include <wx/gdicmn.h>

#include <vector>

class qvl_screen_place {
public:
    // The screens of the display, each its whole area.
    qvl_screen_place();
    explicit qvl_screen_place(std::vector<wxRect> screens) : screens_(std::move(screens)) {}

    bool holds(const wxRect& window) const;
    // The window moved onto the screen nearest to it (its top left corner
    // on the screen, as much of it on the screen as its size allows).
    wxRect brought_back(const wxRect& window) const;
    // The screens, for a message: "0, 0 1920 x 1080; ...".
    wxString describe() const;
    // The window where it is when the screens hold it, else brought back,
    // with one line in the log that names the window.
    wxRect place(const wxRect& window, const wxString& name) const;

private:
    std::vector<wxRect> screens_;
};
