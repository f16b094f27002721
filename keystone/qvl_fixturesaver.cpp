/*
 * Passes the loading and saving of a fixture file on to the fixture and reports a failure with the
 * full path and the reason. The fixture is held by reference, so it has to outlive this object.
 */
#include "keystone/qvl_fixturesaver.h"

#include "core/qvl_log.h"
#include "keystone/qvl_dmx_fixture.h"

#include <wx/intl.h>

#include <utility>

qvl_fixturesaver::qvl_fixturesaver(qvl_dmx_fixture& fixture_, std::function<void()> loaded_)
    : qvl_filesaveable("fixture", "*.qvl_dmx_fixture", _("Please Select a Fixture File")), fixture(fixture_),
      loaded(std::move(loaded_))
{
}

bool qvl_fixturesaver::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    wxString problem;
    if (fixture.save_file(path, problem))
        return true;
    QVL_ERROR(wxString::Format(_("Cannot save the DMX fixture file %s: %s"), path, problem));
    return false;
}

bool qvl_fixturesaver::load_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    wxString problem;
    if (!fixture.load_file(path, problem)) {
        QVL_ERROR(wxString::Format(_("Cannot load the DMX fixture file %s: %s. The fixture stays as it was; "
                                     "choose a fixture file saved by Quorvelle."),
                                   path, problem));
        return false;
    }
    // Runs only after a successful load; an empty callback is skipped, as calling it would throw.
    if (loaded)
        loaded();
    return true;
}
