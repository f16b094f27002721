// The track's side of patches: filling a patch from the track, and loading
// one Track element of a patch into it.
#include "mixer/qvl_track.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_palette.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_texture_quad.h"

#include <tinyxml.h>
#include <wx/filename.h>

#include <map>
#include <set>
#include <stdexcept>

namespace {

// Stands for a missing clipid, so the clip lookup finds nothing unless a clip carries this very
// id.
const int no_id = -33;

// TinyXML leaves value untouched when the attribute is absent or not a number, so the fallback
// survives in both cases.
int int_attribute(const TiXmlElement& element, const char* name, int fallback)
{
    int value = fallback;
    element.QueryIntAttribute(name, &value);
    return value;
}

// A file's name without folder and extension.
wxString bare_name(const wxString& path)
{
    // GetName drops only the last extension: "/clips/city.night.mov" gives "city.night".
    return wxFileName(path).GetName();
}

void require(const qvl_ptr<qvl_patch>& patch)
{
    if (!patch)
        throw std::runtime_error("Null pointer");
}

} // namespace

void qvl_track::load_patch_track(const qvl_ptr<qvl_patch>& patch, const TiXmlElement& track, int64_t load_offset)
{
    require(patch);
    if (patch->keep_running() > 0.5f) {
        load_patch_keep_running(patch, track, load_offset);
        return;
    }
    clear();
    for (const TiXmlElement* element = track.FirstChildElement("Layer"); element;
         element = element->NextSiblingElement("Layer")) {
        // Without a positioninstack the layer takes the first free slot; with none free, add_layer
        // returns an empty pointer and the element is skipped. A repeated position replaces the
        // layer loaded before it.
        const qvl_ptr<qvl_layer> layer = add_layer(qvl_ptr<qvl_clip>(), int_attribute(*element, "positioninstack", no_slot));
        if (!layer)
            continue;
        layer->load_xml(element, load_offset);
        layer->send_motorfader_feedback();
        if (layer->stack_position() > 0)
            layer->fade_in(no_slot);
    }
}

// Sorts the Layer elements into kept and to be loaded before it touches any slot, because the
// comparison needs the clips that are playing now. Only then are slots emptied and filled.
void qvl_track::load_patch_keep_running(const qvl_ptr<qvl_patch>& patch, const TiXmlElement& track,
                                        int64_t load_offset)
{
    require(patch);
    std::map<int, const TiXmlElement*> clips;
    // emplace keeps the first clip when two share an id.
    for (const TiXmlElement* clip = track.FirstChildElement("Clip"); clip; clip = clip->NextSiblingElement("Clip"))
        clips.emplace(qvl_patch::clip_id(*clip), clip);
    std::map<int, const TiXmlElement*> layers;
    std::set<int> kept;
    for (const TiXmlElement* element = track.FirstChildElement("Layer"); element;
         element = element->NextSiblingElement("Layer")) {
        const int position = int_attribute(*element, "positioninstack", no_slot);
        const auto clip = clips.find(int_attribute(*element, "clipid", no_id));
        const qvl_ptr<qvl_layer> current = layer_at(position);
        const qvl_clip* playing = current ? current->get_clip().get() : nullptr;
        const char* movie = clip != clips.end() ? clip->second->Attribute("movie") : nullptr;
        // Folder and extension do not count: a playing "/a/city.mov" satisfies a movie of
        // "/b/city.avi". A free slot, a clip without media, or an unknown clip id sends the
        // element to the load list.
        if (playing && playing->get_media() && movie &&
            bare_name(qvl_text_of_bytes(movie)) == bare_name(playing->get_media()->file_name)) {
            kept.insert(position);
        } else {
            // Of two elements for one position, the later one wins.
            layers[position] = element;
        }
    }
    for (int slot = 0; slot < slot_count(); ++slot)
        if (!kept.count(slot) && layer_at(slot))
            detach_layer(layer_at(slot));
    // Each add_layer below activates its new layer, so the last one loaded ends up active; if
    // every layer was kept, the track has no active layer.
    set_active_layer(no_slot);
    const int fade = patch->fade_in_time();
    for (const auto& [position, element] : layers) {
        const qvl_ptr<qvl_layer> layer = add_layer(qvl_ptr<qvl_clip>(), position);
        if (!layer)
            continue;
        layer->load_xml(element, load_offset);
        layer->send_motorfader_feedback();
        // Neither the bottom position nor a fade time of 0 gets a fade-in.
        if (layer->stack_position() > 0 && fade > 0)
            layer->fade_in(fade);
    }
}

void qvl_track::save_to_patch(const qvl_ptr<qvl_patch>& patch)
{
    require(patch);
    TiXmlElement element("Track");
    save_layers(element);
    patch->add_track_element(element);
}

void qvl_track::draw_preview_strip(int n, int i, const qvl_ptr<qvl_patch>& patch)
{
    require(patch);
    render_into_preview(output_texture_, qvl_preview_side, qvl_preview_side);
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, patch->preview_texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // Guards the division by n and skips a preview texture without a size; the track's own preview
    // has been refreshed by then.
    if (n <= 0 || width <= 0 || height <= 0)
        return;
    // Whole pixels: a width of 128 and 3 tracks give strips of 42, and the last 2 columns are not
    // written.
    const int strip = width / n;
    qvl_fbo_guard bound_framebuffer(false);
    qvl_matrix_guard matrices;
    // Saves the enable flags, clear colour and viewport changed below; glPopAttrib at the end
    // restores them for the caller.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps the widget's box to the whole viewport, so the quad drawn with box_ coordinates fills
    // exactly one strip.
    glOrtho(box_.x1, box_.x2, box_.y1, box_.y2, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    GLuint target = acquire_texture(width, height, texture_tag_frame, texture_kind_plain, GL_RGBA);
    if (!framebuffer_)
        framebuffer_ = std::make_unique<qvl_framebufferobject>();
    framebuffer_->bind();
    framebuffer_->attach_texture(target);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The strip is drawn at the left edge of the target whatever i is; the copy below moves it to
    // its place.
    glViewport(0, 0, strip, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    int render_width = 1, render_height = 1;
    current_render_size(render_width, render_height);
    // Clamped to its edge texels, the preview keeps its colour up to the
    // strip's border.
    glBindTexture(GL_TEXTURE_2D, texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_set_color(colour_white);
    // The texture coordinates end where the picture does: a render width of 1280, padded to 2048,
    // samples up to 0.625.
    draw_texture_quad(box_.x1, box_.y1, box_.x2, box_.y2,
                      static_cast<float>(render_width) / next_pow2_float(static_cast<uint32_t>(render_width)),
                      static_cast<float>(render_height) / next_pow2_float(static_cast<uint32_t>(render_height)));
    // The copy reads from the bound framebuffer and writes to the bound texture, so the patch's
    // preview must replace the track's here. With strips of 42, i = 2 lands at x = 84.
    glBindTexture(GL_TEXTURE_2D, patch->preview_texture());
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, strip * i, 0, 0, 0, strip, height);
    patch->set_has_preview();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
