/*
 * Scans the user's effects folder into a table of packs and runs a chosen pack as one render pass
 * into a pool texture. load_all fills the list that owns the packs and the name table pointing
 * into it, and the other methods reach a pack through ensure_loaded followed by find. apply
 * compiles a pack's program on first use, within the picture work budget, then hands over to
 * draw_pass, which prepares the shared framebuffer, binds the pack and draws one quad. The
 * parameter methods work on controls that each pack keeps per consumer, and most of them have
 * these made first.
 */
#include "media/qvl_effectsmanager.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_picture_work_budget.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_resources.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

const wxString qvl_effectsmanager::no_effect = "0-No-Effect";

namespace {

const int pass_priority = 4;

// The file names of the folder matching "*.*", hidden ones excluded, sorted
// by name so that the scan order does not depend on the file system.
wxArrayString sorted_listing(const wxString& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    // A folder that cannot be opened gives an empty list, so callers simply loop over nothing.
    if (!dir.IsOpened())
        return names;
    wxString entry;
    // Subfolders are listed along with files, so a caller that needs a plain file has to check for
    // it.
    for (bool more = dir.GetFirst(&entry, "*.*", wxDIR_FILES | wxDIR_DIRS); more; more = dir.GetNext(&entry))
        names.push_back(entry);
    names.Sort();
    return names;
}

bool is_pack_name(const wxString& entry)
{
    return !entry.StartsWith("_") && (entry.Contains("fxpack") || entry.Contains("zip"));
}

// Copies each shipped pack into the user's folder, unless the user switched
// it off there ("_" before its name) or holds a copy as new as the shipped
// one.
void copy_shipped_packs(const wxString& shipped, const wxString& user)
{
    namespace fs = std::filesystem;
    for (const wxString& entry : sorted_listing(shipped)) {
        const fs::path from = fs::path((shipped + entry).utf8_string());
        const fs::path to = fs::path((user + entry).utf8_string());
        std::error_code error;
        if (!is_pack_name(entry) || !fs::is_regular_file(from, error) || wxFileExists(user + "_" + entry))
            continue;
        // Equal times count as up to date. The error_code overloads do not throw: if the time of
        // the user's copy cannot be read it counts as the oldest possible, and the pack is copied
        // again.
        if (fs::exists(to, error) && fs::last_write_time(to, error) >= fs::last_write_time(from, error))
            continue;
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
            QVL_ERROR(wxString::Format(_("Effects: could not copy the pack %s into %s (%s). Check that you may "
                                         "write in that folder."),
                                       entry, user, wxString::FromUTF8(error.message())));
    }
}

} // namespace

bool is_system_pack(const wxString& name)
{
    // The prefix holds for every extension, while the empty effect is matched by its whole file
    // name, "0-No-Effect.fxpack".
    return name.StartsWith("sys_") || name == qvl_effectsmanager::no_effect + ".fxpack";
}

wxString qvl_effectsmanager::packs_folder()
{
    const wxString user = user_data_folder() + "effects" + wxFileName::GetPathSeparator();
    // A failure is only logged and the path is still returned; the scan then finds an empty list.
    if (!make_private_folder(user))
        QVL_ERROR(_("Effects: could not create the folder ") + user + _(". Check that you may write in ") +
                  user_data_folder() + ".");
    copy_shipped_packs(resource_path("./effects/"), user);
    return user;
}

qvl_effectsmanager::qvl_effectsmanager()
{
    // Set before the scan, so that instance() already answers while load_all runs.
    instance_ = this;
    load_all();
}

qvl_effectsmanager::~qvl_effectsmanager()
{
    // Cleared only if it still points here, so a manager made later keeps its own registration.
    if (instance_ == this)
        instance_ = nullptr;
    by_name_.clear();
    while (!effects_.empty())
        effects_.pop_back();
}

void qvl_effectsmanager::load_all()
{
    const qvl_log_only_errors loading;
    // The table holds plain pointers into effects_, so it is emptied before the packs are
    // destroyed. Pointers obtained from find earlier are invalid after this.
    by_name_.clear();
    names_.clear();
    while (!effects_.empty())
        effects_.pop_back();
    folder_ = packs_folder();
    for (const wxString& entry : sorted_listing(folder_)) {
        if (!is_pack_name(entry))
            continue;
        // Only the last extension goes: "Glow.v2.fxpack" becomes the effect "Glow.v2".
        const wxString effect = entry.BeforeLast('.');
        effects_.push_back(std::make_unique<qvl_fxpack>(effect));
        // The pointer stays valid while the vector grows, because the vector moves only the
        // unique_ptr and not the pack itself.
        by_name_[effect] = effects_.back().get();
        // System effects can still be found by name; they are just absent from the list shown to
        // the user.
        if (!effect.StartsWith("sys_"))
            names_.push_back(effect);
        effects_.back()->set_path(folder_ + entry);
    }
}

qvl_fxpack* qvl_effectsmanager::find(const wxString& effect) const
{
    const auto found = by_name_.find(effect);
    return found == by_name_.end() ? nullptr : found->second;
}

// A true result guarantees that find returns a pack for the same name, which is why callers
// dereference it unchecked.
bool qvl_effectsmanager::ensure_loaded(const wxString& effect)
{
    const qvl_log_only_errors loading;
    qvl_fxpack* pack = find(effect);
    if (!pack) {
        QVL_ERROR("effect " + effect + " does not exist");
        return false;
    }
    if (!pack->load()) {
        QVL_ERROR("effect " + effect + " could not be loaded");
        return false;
    }
    return true;
}

void qvl_effectsmanager::output_size(const qvl_widget* consumer, double width, double height, int& out_width,
                                     int& out_height) const
{
    // One missing dimension is enough to replace both with the current render size.
    if (width == 0 || height == 0) {
        int render_width = 0;
        int render_height = 0;
        current_render_size(render_width, render_height);
        width = render_width;
        height = render_height;
    }
    // Thrown as a const char*, so a handler for std::exception does not catch it.
    if (!consumer)
        throw "Null pointer";
    if (consumer->get_type() == qvl_kind_render) {
        current_render_size(out_width, out_height);
        return;
    }
    // The divisor is derived from the width but applied to both sides, which keeps the aspect
    // ratio. Fractions are cut: with a divisor of 2, 1921 x 1081 becomes 960 x 540.
    const double divisor = qvl_clip::renders_reduced(*consumer) ? qvl_clip::reduction_divisor(width) : 1;
    out_width = static_cast<int>(width / divisor);
    out_height = static_cast<int>(height / divisor);
}

GLuint qvl_effectsmanager::apply(qvl_cached_media* medium, GLuint input, const wxString& effect,
                                 const qvl_ptr<qvl_widget>& consumer, double width, double height)
{
    if (!ensure_loaded(effect))
        return no_value;
    qvl_fxpack& pack = *find(effect);
    // A pack that has already produced a picture skips both the budget and the compilation.
    if (pack.drawn)
        return draw_pass(medium, input, pack, consumer, width, height);
    if (!qvl_picture_work_budget::admits_new_effect_program())
        return waits;
    // The measurement spans compilation and the first draw, because drivers often finish a program
    // only when it is first used.
    const int64_t started = qvl_thread_processor_ns();
    if (!pack.compile()) {
        QVL_ERROR("effect " + effect + " could not be compiled");
        return no_value;
    }
    const GLuint output = draw_pass(medium, input, pack, consumer, width, height);
    qvl_picture_work_budget::count_new_effect_program(qvl_thread_processor_ns() - started);
    // Stays false when the pack refused to bind, so the next apply goes through the budget and
    // compilation again.
    pack.drawn = output != black_texture;
    return output;
}

GLuint qvl_effectsmanager::draw_pass(qvl_cached_media* medium, GLuint input, qvl_fxpack& pack,
                                     const qvl_ptr<qvl_widget>& consumer, double width, double height)
{
    // Declared first and therefore destroyed last: the temporary textures are recycled on every
    // way out, exceptions included, after the pass has finished with them.
    struct recycle_at_end {
        ~recycle_at_end() { recycle_temporary_textures(); }
    } recycle;
    int out_width = 0;
    int out_height = 0;
    output_size(consumer.get(), width, height, out_width, out_height);
    // An animation renders its frame for every clip that shows it, a preload
    // clip's grid preview among them.
    const auto* clip = dynamic_cast<const qvl_clip*>(consumer.get());
    // The frame number comes from the clip, so a consumer of another type loads nothing here.
    if (medium && medium->get_kind() == media_kind_swf && clip)
        medium->load_frame(static_cast<uint32_t>(clip->get_current_frame()), pass_priority);
    if (medium && medium->get_kind() == media_kind_live)
        medium->load_frame(static_cast<uint32_t>(-33), pass_priority);
    const GLuint output = acquire_texture(out_width, out_height, texture_tag_frame, texture_kind_plain, GL_RGBA);
    framebuffer_.bind();
    framebuffer_.attach_texture(output);
    GLint draw_buffers = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &draw_buffers);
    // The framebuffer is shared by all effects, so textures an earlier pass attached beyond the
    // first attachment are detached. With 8 draw buffers this clears attachments 1 to 7. It must
    // precede bind, which may attach accumulation textures of its own.
    for (GLint i = 1; i < draw_buffers; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D, 0, 0);
    // Restricts the clear below to the output texture.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, out_width, out_height);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    // The pack receives the requested size, which may be zero or larger than the output, not the
    // size computed above.
    const bool bound = pack.bind(medium, input, consumer, width, height);
    if (bound)
        draw_pass_quad(pack, medium && medium->get_kind() == media_kind_video);
    // Runs whether or not the bind succeeded, so no program or texture unit leaks into later
    // drawing.
    qvl_effectbase::end_pass();
    return bound ? output : black_texture;
}

void qvl_effectsmanager::draw_pass_quad(const qvl_fxpack& effect, bool flipped) const
{
    const std::vector<int>& sizes = effect.get_sizes();
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        const float u = corner[0] > 0 ? 1.0f : 0.0f;
        const float up = corner[1] > 0 ? 1.0f : 0.0f;
        // For video the bottom corners get v = 1 and the top ones v = 0, which turns the picture
        // upside down.
        const float v = flipped ? 1.0f - up : up;
        // sizes holds width and height in turn, so the pair at i belongs to texture unit i / 2. An
        // odd last entry is ignored.
        for (size_t i = 0; i + 1 < sizes.size(); i += 2) {
            // Unknown or zero sizes count as 1, so the division below never starts from an empty
            // texture.
            const float w = static_cast<float>(std::max(sizes[i], 1));
            const float h = static_cast<float>(std::max(sizes[i + 1], 1));
            // Scales the coordinate to the part of a power-of-two texture that the picture fills:
            // 640 x 480 in 1024 x 512 gives at most u = 0.625 and v = 0.9375.
            glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(i / 2),
                              u * w / next_pow2(static_cast<uint32_t>(w)), v * h / next_pow2(static_cast<uint32_t>(h)));
        }
        // glVertex2f emits the corner with the coordinates set so far, so it has to follow all the
        // units.
        glVertex2f(corner[0], corner[1]);
    }
    glEnd();
}

void qvl_effectsmanager::forget_consumer(const qvl_widget* consumer)
{
    // Every pack is told, since any of them may hold entries for this consumer. They are keyed by
    // its address, which a later widget could reuse.
    for (const std::unique_ptr<qvl_fxpack>& effect : effects_)
        effect->forget_consumer(consumer);
}

int qvl_effectsmanager::param_count(const wxString& effect)
{
    // Zero means either an effect without parameters or one that cannot be loaded.
    return ensure_loaded(effect) ? static_cast<int>(find(effect)->get_params().size()) : 0;
}

qvl_ptr<qvl_widget> qvl_effectsmanager::param_widget(const wxString& effect, const qvl_ptr<qvl_widget>& consumer,
                                                     int n)
{
    if (!ensure_loaded(effect))
        return qvl_ptr<qvl_widget>();
    qvl_fxpack& pack = *find(effect);
    pack.ensure_controls(consumer);
    return pack.control_at(consumer.get(), pack.all_control_map(), n);
}

qvl_ptr<qvl_widget> qvl_effectsmanager::color_param(const wxString& effect, const qvl_ptr<qvl_widget>& consumer,
                                                    int n)
{
    if (!ensure_loaded(effect))
        return qvl_ptr<qvl_widget>();
    qvl_fxpack& pack = *find(effect);
    pack.ensure_controls(consumer);
    // Here n counts within the colour controls alone, so the same n can mean another control than
    // in param_widget.
    return pack.control_at(consumer.get(), pack.colour_control_map(), n);
}

bool qvl_effectsmanager::uses_several_samplers(const wxString& effect)
{
    return ensure_loaded(effect) && find(effect)->frame_sampler_count() > 1;
}

void qvl_effectsmanager::collect_param_values(const wxString& prefix, std::map<wxString, float>& values,
                                              const wxString& effect, const qvl_ptr<qvl_widget>& consumer)
{
    // On failure values is left as it was.
    if (!ensure_loaded(effect))
        return;
    qvl_fxpack& pack = *find(effect);
    pack.ensure_controls(consumer);
    pack.collect_values(prefix, values, consumer.get());
}

void qvl_effectsmanager::save_params_xml(const wxString& effect, const qvl_ptr<qvl_widget>& consumer,
                                          TiXmlElement& element)
{
    if (!ensure_loaded(effect))
        return;
    // Made first, so that a consumer whose controls were never requested still has values to save.
    find(effect)->ensure_controls(consumer);
    find(effect)->save_controls_xml(consumer.get(), element);
}

void qvl_effectsmanager::load_param_xml(const wxString& effect, int n, const qvl_ptr<qvl_widget>& consumer,
                                        const TiXmlElement* element, int64_t load_offset)
{
    if (!ensure_loaded(effect))
        return;
    // The controls must exist before the stored values can be put into them.
    find(effect)->ensure_controls(consumer);
    find(effect)->load_control_xml(consumer.get(), n, element, load_offset);
}

void qvl_effectsmanager::draw_params(const wxString& effect, const qvl_widget* consumer)
{
    // Unlike the methods above, this does not make controls: it has only a plain pointer, and
    // ensure_controls needs the owning one.
    if (ensure_loaded(effect))
        find(effect)->draw_controls(consumer);
}
