// The keystone element's 3DS scene: loading it aside and taking it over
// only when it is whole and named as a room must be, and its picture of
// every frame.
#include "keystone/qvl_keystone2element.h"

#include "core/qvl_log.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_scene3ds.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "media/qvl_output_stage.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cmath>

namespace {

const double default_fov = 60;
const double widest_fov = 180;
const char* const scene_wildcard = "*.3ds";

// Both ends are excluded: 0 and 180 are refused while 179.9 passes. NaN and infinities are refused
// as well.
bool fitting_fov(double degrees)
{
    return std::isfinite(degrees) && degrees > 0 && degrees < widest_fov;
}

} // namespace

void qvl_keystone2element::load_3ds_scene(const wxString& path)
{
    open_3ds_scene(path, false);
}

void qvl_keystone2element::open_3ds_scene(const wxString& path, bool keep_cameras)
{
    try {
        // The scene is opened into a local first: a file that throws leaves the former scene, its
        // picture, its names and its cameras as they were.
        std::shared_ptr<qvl_scene3ds> loaded = qvl_scene3ds::open(path);
        scene = std::move(loaded);
        // The old picture was made by the former scene. If it stayed and the new scene used the
        // same camera names and fields of view, render_3ds_scene would find the view unchanged and
        // go on using it.
        scene_picture.reset();
        scene_views_reported = false;
    } catch (const qvl_scene3ds_failure& failure) {
        wxString text = failure.message + "\n" + wxString::Format(_("3DS file: %s"), path);
        if (!failure.detail.empty())
            text += "\n" + failure.detail;
        QVL_ERROR(qvl_keystone_file_reading::report(text));
        return;
    }
    // Reached only with a scene that opened. The name lists have to be filled before the cameras
    // are chosen, since both ways below take the cameras from them.
    mesh_file = path;
    projector_names = scene->beamer_names();
    viewer_names = scene->viewer_names();
    if (keep_cameras) {
        keep_fitting_cameras();
        return;
    }
    mesh_current_projector = projector_names[0];
    mesh_current_viewer = viewer_names[0];
    projector_fov = default_fov;
    viewer_fov = default_fov;
}

void qvl_keystone2element::open_stored_scene()
{
    if (!wxFileName::FileExists(mesh_file)) {
        // The file dialog is modal and would wait for an answer that nobody can give. Returning
        // here keeps mesh_file and the cameras as they were read.
        if (!operator_can_answer()) {
            QVL_ERROR(qvl_keystone_file_reading::report(wxString::Format(
                _("3DS file not found: %s. The surface \"%s\" is shown without its scene; put the file back and "
                  "load the keystone file again, or choose the scene with \"Load 3DS\" on the surface's Element "
                  "page."),
                mesh_file, get_element_name())));
            return;
        }
        const wxFileName missing(mesh_file);
        wxFileDialog dialog(the_main_window(), _("Error: File not found - Please locate 3DS File"),
                            missing.GetPath(), missing.GetFullName(), scene_wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        mesh_file = dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
        if (mesh_file.empty())
            return;
    }
    // The cameras and fields of view read from the keystone file are already in the element, so
    // they are kept here and only checked against the scene, where load_3ds_scene would replace
    // them.
    open_3ds_scene(mesh_file, true);
}

// Stored cameras the scene does not have, and fields of view no camera can
// have, give way to the first ones and 60 degrees.
void qvl_keystone2element::keep_fitting_cameras()
{
    // Each of the four values is judged on its own: a stored viewer that the scene still has stays
    // even when the beamer has to be replaced.
    if (projector_names.Index(mesh_current_projector) == wxNOT_FOUND)
        mesh_current_projector = projector_names[0];
    if (viewer_names.Index(mesh_current_viewer) == wxNOT_FOUND)
        mesh_current_viewer = viewer_names[0];
    if (!fitting_fov(projector_fov))
        projector_fov = default_fov;
    if (!fitting_fov(viewer_fov))
        viewer_fov = default_fov;
}

void qvl_keystone2element::before_draw_and_render()
{
    if (scene)
        render_3ds_scene();
}

void qvl_keystone2element::render_3ds_scene()
{
    qvl_output_stage* render = qvl_output_stage::instance();
    if (!scene || !render)
        return;
    const qvl_scene3ds::view seen{mesh_current_projector, mesh_current_viewer, projector_fov, viewer_fov};
    if (!scene_picture || !(scene_picture->seen() == seen)) {
        // The former picture is let go before the next one is asked for. The assignment alone
        // would release it only after picture_of had run, so the element would still hold one view
        // while asking for another, and the number of views is limited.
        scene_picture.reset();
        scene_picture = scene->picture_of(seen, qvl_scene3ds::edge_from_settings());
    }
    // Without a picture the request is repeated at the next frame, so the scene appears as soon as
    // a view becomes free. The flag keeps those repeated refusals to a single report.
    if (!scene_picture) {
        if (!scene_views_reported)
            QVL_ERROR(wxString::Format(_("3DS file %s: the surface \"%s\" is drawn without its scene, as %zu views "
                                         "of 3DS scenes are drawn already and no more may be. Give the surfaces "
                                         "that show a scene the same beamer, viewer and fields of view, or fewer "
                                         "scenes."),
                                       mesh_file, get_element_name(), qvl_scene3ds::most_pictures));
        scene_views_reported = true;
        return;
    }
    // Cleared on success, so that a later refusal is reported again.
    scene_views_reported = false;
    double s = 1;
    double t = 1;
    render_texcoord_max(s, t);
    scene->render(*scene_picture, render->history_texture(0), s, t);
}

GLuint qvl_keystone2element::scene_texture() const
{
    return scene_picture ? scene_picture->texture() : 0;
}
