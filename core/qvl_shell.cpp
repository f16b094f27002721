/*
 * Finds the running shell through the application object and answers from it which windows exist,
 * whether a question may be asked and how large the picture is. Callers get null where there is no
 * shell. The picture size comes from the settings or the output window through render_size_for,
 * which current_render_size and then render_texcoord_max build on.
 */
#include "core/qvl_shell.h"

#include "core/qvl_log_only_errors.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

// The output window's client size while it is shown and not iconised, else
// the stored size.
void output_window_size(const wxTopLevelWindow* output, int& width, int& height)
{
    if (output && output->IsShown() && !output->IsIconized()) {
        output->GetClientSize(&width, &height);
        return;
    }
    qvl_use<qvl_settings> settings;
    width = settings->get(qvl_ranges::output_width);
    height = settings->get(qvl_ranges::output_height);
}

} // namespace

qvl_shell* the_shell()
{
    // The cast gives null both without an application object and for one that is no qvl_shell, so
    // callers need just one test.
    return dynamic_cast<qvl_shell*>(wxTheApp);
}

wxWindow* the_main_window()
{
    qvl_shell* shell = the_shell();
    return shell ? shell->main_window() : nullptr;
}

wxWindow* the_main_canvas_window()
{
    qvl_shell* shell = the_shell();
    return shell ? shell->main_canvas_window() : nullptr;
}

bool kiosk_mode_set()
{
    return qvl_use<qvl_settings>()->get_bool("/windows/misc/", "kiosk_mode", false);
}

bool operator_can_answer()
{
    return the_main_window() && !operator_is_away();
}

bool operator_is_away()
{
    return qvl_log_only_errors::active() || kiosk_mode_set();
}

void render_size_for(const wxTopLevelWindow* output, int& width, int& height)
{
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/windows/out/", "use_different_rendersize", false)) {
        width = settings->get(qvl_ranges::render_width);
        height = settings->get(qvl_ranges::render_height);
    } else {
        // A null output is allowed here: the stored output size then stands in.
        output_window_size(output, width, height);
    }
    width = std::max(width, 1);
    // A window's client area can be 0 wide or high; at least 1 keeps such a size from the callers.
    height = std::max(height, 1);
}

void current_render_size(int& width, int& height)
{
    qvl_shell* shell = the_shell();
    render_size_for(shell ? shell->output_window() : nullptr, width, height);
}

void render_texcoord_max(double& u, double& v)
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    // The share of the texture that the picture fills: 1920 in a texture 2048 wide gives 0.9375.
    u = static_cast<float>(width) / next_pow2_float(width);
    v = static_cast<float>(height) / next_pow2_float(height);
}
