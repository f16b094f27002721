#pragma once
// The frame of every settings command: the dialog is built over the main
// window, filled from the settings store, placed where it was last confirmed
// and shown modally; only OK stores its position and then its values, and
// writes the settings file. The main canvas's drawing may pause for the whole
// command. The password gate lies before the frame, with the menu.
#include "core/qvl_drawing_pause.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"

#include <wx/dialog.h>

#include <functional>
#include <optional>

enum class qvl_drawing { runs, paused };

// Stores the dialog's position under "/dialog" + name + "/" (posx, posy).
void qvl_store_dialog_position(qvl_settings& settings, const wxString& position_name, const wxWindow& dialog);

template <class Dialog>
struct qvl_settings_command {
    wxString title;
    wxString position_name;
    qvl_drawing drawing = qvl_drawing::runs;
    // Fills the controls; its result, when OK ends the dialog, stores them.
    std::function<std::function<void()>(Dialog&, qvl_settings&)> fill;
};

template <class Dialog>
void qvl_run_settings_command(const qvl_settings_command<Dialog>& command)
{
    std::optional<qvl_drawing_pause> pause;
    if (command.drawing == qvl_drawing::paused)
        pause.emplace();
    Dialog dialog(the_main_window(), wxID_ANY, command.title);
    qvl_use<qvl_settings> settings;
    const std::function<void()> store = command.fill(dialog, *settings);
    dialog.Move(get_dialog_position(command.position_name));
    if (dialog.ShowModal() != wxID_OK)
        return;
    qvl_store_dialog_position(*settings, command.position_name, dialog);
    if (store)
        store();
    // What OK confirmed is on disk at once: a crash or a kill later loses none of it.
    settings->save();
}
