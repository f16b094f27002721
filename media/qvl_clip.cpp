/*
 * Plays one medium: turns the clock and the play controls into a position, a frame and a texture
 * drawn through the effect chain, and saves, loads and remote-controls that state. Once a frame
 * step, update_and_render advances the position between key-in and key-out, publishes the result
 * and draws the passes. Sliders hold fractions of 0 to 1, which the methods convert to frames,
 * milliseconds or a speed. Callers asking for sync times or needed cache chunks are answered from
 * the published copy, so a change to the controls or the medium must be followed by publish().
 */
#include "media/qvl_clip.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_picture_work_budget.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip_host.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_conditions.h"
#include "widgets/qvl_hint.h"
#include "widgets/qvl_osclink.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_xml_attributes.h"

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace {

// The speed slider's middle: speed_of turns 0.5 into 10 * 0.5 - 5 = 0.
const double stand_still = 0.5;
// Gives 10 * 0.6 - 5 = 1, the medium's own speed.
const float normal_speed = 0.6f;
const float loop_mode = 0.2f;
// In frames: a oneshot stops this far before its key-out, as next_position divides it by the frame
// count.
const double end_margin = 0.001;
// The whole width of the jitter, so the position strays by up to five frames either way.
const double jitter_frames = 10;
// The kind of load (qvl_pending_loads) that asks one clip, by its id, for
// another medium.
const char* const clip_load_kind = "clip ";
// Pictures of more pixels over all frames start stopped while their cache is built.
const double uncached_start_limit = 7680000;

// x wrapped into [0, range).
double wrap_into(double x, double range)
{
    // fmod keeps the sign of x, so a backward step needs the range added: -0.1 in a range of 0.4
    // becomes 0.3.
    double wrapped = std::fmod(x, range);
    if (wrapped < 0)
        wrapped += range;
    // Adding the range to a tiny negative number can round up to the range itself, which lies
    // outside the half-open interval.
    return wrapped >= range ? 0 : wrapped;
}

// Uniform in 0..1.
double random_fraction()
{
    // Seeded once for the process; all clips draw from the same sequence.
    static std::minstd_rand generator(std::random_device{}());
    return double(generator() - generator.min()) / double(generator.max() - generator.min());
}

// Reduced clips render no wider than this.
const double reduced_width_limit = 512;
// A pass draws into a texture of four bytes a pixel.
constexpr int64_t pass_bytes_per_pixel = 4;

} // namespace

// Creates the controls, names those that are reached as children and links those whose changes
// must come back to on_linked_value. The position slider is a named child without a link: the bar
// is the one that reports a seek by the operator, while position_ is written by the clip as it
// plays.
qvl_clip::qvl_clip()
    : play_button_(new qvl_playbutton), keyin_(new qvl_slider), keyout_(new qvl_slider), speed_(new qvl_slider),
      position_(new qvl_slider), position_bar_(new qvl_slider), mode_(new qvl_slider),
      cascading_fade_(new qvl_choice)
{
    set_bbox(0, 0, 4, 4);
    const qvl_ptr<qvl_widget> self(this);
    const std::pair<const char*, qvl_ptr<qvl_widget>> named[] = {
        {"KeyIn", keyin_}, {"KeyOut", keyout_}, {"Position", position_},
        {"Speed", speed_}, {"Mode", mode_},     {"Reset", play_button_}};
    for (const auto& [label, control] : named)
        add_child(label, control);
    const std::pair<qvl_ptr<qvl_widget>, control_link> links[] = {
        {play_button_, link_play}, {mode_, link_mode},     {speed_, link_speed},
        {keyin_, link_keyin},      {keyout_, link_keyout}, {position_bar_, link_position_bar}};
    for (const auto& [control, link] : links)
        control->link_to(self, link);
    // step_play_state throws when this is null, so it must be set before the first frame step.
    state_.clip = qvl_ptr<qvl_clip>(this);
    build_strip();
    init();
}

// The medium is let go first, while the controls still exist: set_media reads the key-out slider
// and ends in publish(), which reads most of the others. Only then are the controls given back to
// the registry.
qvl_clip::~qvl_clip()
{
    set_media(nullptr);
    if (qvl_effectsmanager* effects = qvl_effectsmanager::instance())
        effects->forget_consumer(this);
    for (const qvl_ptr<qvl_widget>& control :
         {qvl_ptr<qvl_widget>(play_button_), qvl_ptr<qvl_widget>(keyin_), qvl_ptr<qvl_widget>(keyout_),
          qvl_ptr<qvl_widget>(speed_), qvl_ptr<qvl_widget>(position_), qvl_ptr<qvl_widget>(position_bar_),
          qvl_ptr<qvl_widget>(mode_), qvl_ptr<qvl_widget>(cascading_fade_)})
        qvl_widgetregistry::give_back(control);
    give_back_strip_and_panel();
}

// ---- Values ----

float qvl_clip::slider(const qvl_ptr<qvl_slider>& control) const
{
    return control->get_value();
}

// Maps the slider linearly to a speed: 0 gives -5, 0.5 stands still, 0.6 is normal and 1 gives 5.
// A video is held to 0..1, so a slider at 0.7 means 2 for a picture sequence but 1 for a video,
// and a video never runs backwards.
double qvl_clip::speed_of(float speed_value) const
{
    const double speed = 10.0 * speed_value - 5;
    if (media_ && media_->get_kind() == media_kind_video)
        return std::clamp(speed, 0.0, 1.0);
    return speed;
}

double qvl_clip::get_speed() const
{
    return speed_of(slider(speed_));
}

float qvl_clip::get_position() const
{
    return slider(position_);
}

// The cap at 0.99 keeps a slider at 1 on the seventh name (6.93 is cut to 6) instead of reading
// past it. The sixths that step_play_state snaps the slider to give the same index here: 5/6 * 7 =
// 5.83, cut to 5.
wxString qvl_clip::get_mode_name() const
{
    const std::vector<wxString>& names = qvl_clip_playstate::mode_names();
    return names[size_t(std::floor(std::min(slider(mode_), 0.99f) * 7))];
}

float qvl_clip::get_keyin_frame() const
{
    return media_ ? float(media_->frame_count) * slider(keyin_) : 0;
}

// Counts to the last frame index, unlike the key-in: with 100 frames a key-out of 1 is frame 99,
// while a key-in of 0.5 is frame 50.
float qvl_clip::get_keyout_frame() const
{
    return media_ ? float(media_->frame_count - 1) * slider(keyout_) : 0;
}

// The time the whole medium takes at the present speed, without regard to key-in and key-out: 100
// frames of 40 ms at speed 2 take 2000 ms. A clip standing still is timed as if at speed 1, which
// also avoids the division by zero.
float qvl_clip::get_duration_ms() const
{
    if (!media_)
        return 0;
    const double speed = get_speed();
    return float(media_->frame_count * media_->ms_per_frame / (speed == 0 ? 1 : speed));
}

float qvl_clip::get_remaining_ms() const
{
    return get_duration_ms() * (slider(keyout_) - slider(position_));
}

// Sets the stored and the live translation together, so that the two agree afterwards; load_xml
// does the same for a loaded clip.
void qvl_clip::set_translation(float x, float y)
{
    translation_x = live_translation_x = x;
    translation_y = live_translation_y = y;
}

// ---- Life ----

void qvl_clip::reset()
{
    // These values also become the defaults of the sliders: the whole medium, looping at normal
    // speed.
    const std::pair<qvl_ptr<qvl_slider>, float> defaults[] = {
        {keyin_, 0}, {keyout_, 1}, {position_, 0}, {speed_, normal_speed}, {mode_, loop_mode}};
    for (const auto& [control, value] : defaults) {
        control->set_value(value);
        control->set_default_value(value);
    }
    one_frame_ms_ = progress_ms_ = position_ms_ = begin_ms_ = end_ms_ = 0;
    state_.current_frame = 0;
    state_.elapsed = 0;
    // Play time is measured from here; state_.elapsed is the part of it already played.
    start_time_ = global_clock;
    speed_at_stop_ = get_speed();
    publish();
}

// Brings the clip back to its state after construction: no medium, default controls, full volume
// and one empty effect slot. The fade follows the stored setting.
void qvl_clip::init()
{
    reset();
    set_media(nullptr);
    // is_ready() counts from here again, so the next medium is drawn a few times before its clock
    // runs.
    render_count_ = 0;
    audio_channel_ = 0;
    volume_ = 1;
    {
        qvl_use<qvl_settings> settings;
        set_cascading_fade(settings->get_bool("/audiomanager/clips/", "use_cascading_fade", true));
    }
    effect_chain_ = {qvl_effectsmanager::no_effect};
    update_label();
    relabel_mode();
    push_speed();
    publish();
}

void qvl_clip::relabel_mode()
{
    mode_->set_label("Mode:" + get_mode_name());
}

// The medium keeps a speed for each of its consumers, so this must be called after a change of the
// speed slider or of the medium.
void qvl_clip::push_speed()
{
    if (media_)
        media_->set_speed(this, float(get_speed()));
}

// ---- Medium ----

void qvl_clip::set_media(qvl_cached_media* media)
{
    if (media != media_) {
        // The passes were sized for the old picture, and with nothing counted as drawn the new
        // medium's passes have to be admitted afresh.
        give_back_passes();
        pass_bytes_drawn_ = 0;
        const qvl_ptr<qvl_clip> self(this);
        if (media_) {
            media_->set_cache_watcher(false, self);
            media_->set_consumer(false, self);
        }
        if (!media) {
            const bool was_live = media_ && media_->get_kind() == media_kind_live;
            media_ = nullptr;
            // A live medium forces the key-out to 0 further down. Left at 0, it would give the
            // next medium an empty play window.
            if (was_live && slider(keyout_) == 0)
                keyout_->set_value(1);
            publish();
            return;
        }
        media->set_cache_watcher(true, self);
        media->set_consumer(true, self);
    }
    // media_ still points to the previous medium here; it must be asked before the assignment
    // below.
    const bool was_live = media_ && media_ != media && media_->get_kind() == media_kind_live;
    media_ = media;
    if (!media_) {
        publish();
        return;
    }
    {
        qvl_glcontext_guard context;
        position_->set_value(slider(keyin_));
        seek_to_position();
    }
    qvl_use<qvl_settings> settings;
    // Counts the pixels of all frames: at 640 x 480, 25 frames are exactly 7,680,000 and still
    // start playing, while 26 start stopped.
    const double pixels = double(media_->picture_width()) * media_->frame_count * media_->picture_height();
    if (settings->get(qvl_ranges::cache_mode) >= 1 && get_type() != qvl_kind_preloadclip &&
        media_->get_kind() <= media_kind_last_file_cached && !media_->cache_complete &&
        pixels > uncached_start_limit)
        speed_->set_value(float(stand_still));
    // The ranges give the controls frame numbers and speeds to work in; get_value() is still read
    // as a fraction of 0 to 1 throughout, and -5..5 must match speed_of.
    const double last_frame = double(media_->frame_count) - 1;
    for (const qvl_ptr<qvl_slider>& control : {keyin_, keyout_, position_})
        control->set_range(0, last_frame);
    speed_->set_range(-5, 5);
    // With the key-out at 0 the play window is empty, so the position rests at the start while the
    // live picture runs on by itself.
    if (media_->get_kind() == media_kind_live)
        keyout_->set_value(0);
    else if (was_live && slider(keyout_) == 0)
        keyout_->set_value(1);
    update_label();
    publish();
}

// Drops the pointer without calling the medium, in contrast to set_media, which unregisters the
// clip from it. Does nothing if the clip has moved on to another medium.
void qvl_clip::forget_media(const qvl_cached_media* medium)
{
    if (media_ != medium)
        return;
    media_ = nullptr;
    publish();
}

// Without a media manager this empties the clip.
void qvl_clip::load_media(const wxString& name, bool)
{
    set_media(the_media_manager ? the_media_manager->open_media(name, false, false) : nullptr);
}

bool qvl_clip::send_command(const wxString& text)
{
    load_media(text, media_ != nullptr);
    return true;
}

// ---- Play ----

bool qvl_clip::is_ready() const
{
    return render_count_ > 2 && media_ && media_->consumer_ready(const_cast<qvl_clip*>(this));
}

// Marks all time up to now as played; the next step covers just what passes after this call. A
// clock behind the start time counts as 0.
void qvl_clip::refresh_elapsed()
{
    const int64_t since_start = global_clock - start_time_;
    if (!is_ready())
        state_.elapsed = since_start;
    state_.elapsed = std::max<int64_t>(0, since_start);
}

// Advances and draws the clip once a frame step, whatever the number of calls: a later call with
// the same frame_counter returns at once and output_texture_ still holds the picture. Needs the GL
// context current.
void qvl_clip::update_and_render()
{
    if (last_rendered_frame_ == frame_counter)
        return;
    last_rendered_frame_ = frame_counter;
    glDisable(GL_SCISSOR_TEST);
    advance();
    publish();
    // The passes set their own viewport and matrices, so those of the caller are saved around
    // them. Each push needs its pop in the same matrix mode, hence the mode is selected again
    // before each one.
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    render();
    // The passes may leave their own framebuffer bound; what is drawn next must reach the
    // window's.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    ++render_count_;
}

// The medium's frame through the medium's own effect, then through the chain.
// Without an effects manager the frame is shown as it is.
void qvl_clip::render()
{
    // The result of each early return below: a clip with no medium or no room for its passes shows
    // black.
    output_texture_ = black_texture;
    if (!media_)
        return;
    const qvl_step_cause cause([file = media_->file_name] { return "drawing the clip of " + file; });
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects) {
        media_->get_texture(output_texture_, this, media_->wrap_frame_index(state_.current_frame));
        return;
    }
    const qvl_ptr<qvl_widget> self(this);
    const double speed = get_speed();
    // An effect with several samplers reads frames from the medium itself. As the first of the
    // chain it takes the place of the medium's own effect, so no base pass is drawn.
    const bool first_is_sampler = !effect_chain_.empty() && effect_chain_.front() != qvl_effectsmanager::no_effect &&
                                  effects->uses_several_samplers(effect_chain_.front());
    // Without a slow-motion effect the frames are shown as they are.
    const bool slow = media_->supports_slow_motion() && speed != 0 && std::abs(speed) < 1 && !first_is_sampler &&
                      effects->find(media_->slow_motion_effect());
    const wxString base = first_is_sampler ? wxString() : slow ? media_->slow_motion_effect() : media_->default_effect();
    const double width = media_->picture_width();
    const double height = media_->picture_height();
    // One pass for the base effect plus one for each filled slot: a base with the chain of an
    // empty slot and one effect makes 1 + 2 - 1 = 2.
    const int passes = int(!base.empty()) + int(effect_chain_.size()) -
                       int(std::count(effect_chain_.begin(), effect_chain_.end(), qvl_effectsmanager::no_effect));
    if (!may_draw_passes(passes, width, height))
        return;
    if (!base.empty())
        output_texture_ = effects->apply(media_, 0, base, self, width, height);
    // Each effect reads the texture the one before it made. A waiting pass ends the chain, as
    // there is no picture to hand on.
    for (size_t i = 0; i < effect_chain_.size() && output_texture_ != qvl_effectsmanager::waits; ++i) {
        if (effect_chain_[i] == qvl_effectsmanager::no_effect)
            continue;
        output_texture_ = effects->apply(first_is_sampler && i == 0 ? media_ : nullptr, output_texture_,
                                         effect_chain_[i], self, width, height);
    }
    // A pass whose program waits for a later frame step: black until then,
    // as while a picture loads.
    if (output_texture_ == qvl_effectsmanager::waits)
        output_texture_ = black_texture;
}

// A pass draws into a texture of its medium's picture size (reduced for a
// reduced clip) that the pool keeps for it: a clip of any medium holds them,
// as many clips may show one medium. Until it may, the clip shows black, as
// while its picture loads.
bool qvl_clip::may_draw_passes(int passes, double width, double height)
{
    // Internal media are not counted, so a reservation left from before is released.
    if (media_->internal) {
        give_back_passes();
        return true;
    }
    const double divisor = renders_reduced(*this) ? reduction_divisor(width) : 1;
    const int pass_width = int(width / divisor);
    const int pass_height = int(height / divisor);
    // Each side is rounded up to a power of two: two passes of 640 x 480 count as 2 * 1024 * 512 *
    // 4 = 4,194,304 bytes.
    const int64_t bytes = int64_t(passes) * next_pow2(uint32_t(pass_width)) * next_pow2(uint32_t(pass_height)) *
                          pass_bytes_per_pixel;
    const int64_t held = pass_memory_.bytes();
    // Textures made aside are waited for with their memory held, so that the
    // clips waiting together stay within the bound.
    const bool aside = texture_made_aside(pass_width, pass_height, texture_kind_plain, GL_RGBA);
    if (bytes == held && !aside) {
        pass_bytes_drawn_ = bytes;
        return true;
    }
    // The new size is reserved before anything is drawn. If that is refused, nothing counts as
    // drawn, so a later success is charged to the budget in full.
    if (bytes != held && !pass_memory_.hold(media_->file_name, bytes)) {
        pass_bytes_drawn_ = 0;
        return false;
    }
    // Passes drawn in the frames before take the pool's textures again.
    const bool may = aside ? textures_at_hand(pass_width, pass_height, texture_kind_plain, GL_RGBA, passes)
                           : bytes <= pass_bytes_drawn_ || qvl_picture_work_budget::admits(bytes - pass_bytes_drawn_);
    if (may) {
        pass_bytes_drawn_ = bytes;
        return true;
    }
    // Puts the reservation back to its earlier size. Left at the new one, the next call would find
    // the bytes equal to those held and draw without asking the budget.
    if (!aside)
        pass_memory_.hold(media_->file_name, held);
    return false;
}

void qvl_clip::give_back_passes()
{
    pass_memory_.give_back();
}

// Works out the position for this frame step, in a fixed order: the play state steps, the time
// values follow from it, a control held by the operator overrides it, and the clock is marked as
// played last.
void qvl_clip::advance()
{
    if (!media_)
        return;
    step_play_state();
    update_time_values();
    // The later test wins: a held key-in shows its own frame before a held key-out, and that
    // before a held position, so the operator sees the frame being set.
    double p = state_.position;
    if (position_->is_pressed())
        p = slider(position_);
    if (keyout_->is_pressed())
        p = slider(keyout_);
    if (keyin_->is_pressed() && keyin_->is_expanded())
        p = slider(keyin_);
    const float kin = slider(keyin_);
    const float kout = slider(keyout_);
    // Keeps key-in at or below key-out, both within 0 to 1. A key-in dragged to 0.7 past a key-out
    // of 0.5 stops at 0.5 and does not push it.
    keyin_->set_value(kin > kout ? kout : std::max(0.0f, kin));
    keyout_->set_value(kout > 1 ? 1 : std::max(kout, slider(keyin_)));
    position_->set_value(float(p));
    // An expanded bar is left where the operator has it; its value is taken over on release, in
    // on_linked_value.
    if (!position_bar_->is_expanded())
        position_bar_->set_value(float(p));
    // step_play_state and update_time_values both measure the time since the last mark; marking it
    // earlier would leave them nothing to count.
    refresh_elapsed();
    // Slightly less than the frame count, so that position 1 stays on the last frame: with 100
    // frames it gives 99.999, not 100.
    state_.current_frame = float(p * (double(media_->frame_count) - 0.001));
}

// Moves the position by the time passed since the last step, wraps it in the play window and lets
// the mode decide what comes of it. It also carries out mode changes, since the other methods just
// move the mode slider.
void qvl_clip::step_play_state()
{
    if (!state_.clip)
        throw "Null pointer";
    if (!media_)
        return;
    const double n = media_->frame_count;
    const double f = media_->ms_per_frame;
    const double speed = get_speed();
    const double kin = slider(keyin_);
    const double kout = slider(keyout_);
    const double pos = slider(position_);
    // The key-in or key-out may have moved past the position since the last step; start from
    // inside the window.
    const double cur = pos > kout ? kout : std::max(kin, pos);
    const float s = slider(speed_);
    const int mode = int(std::lround(6.0 * slider(mode_)));
    // The first step takes over the mode as it stands; treating it as a change would overwrite the
    // speed slider.
    if (state_.mode == qvl_clip_playstate::not_stepped) {
        state_.mode = mode;
        state_.remembered_speed = s;
    } else if (mode != state_.mode) {
        // Entering stop keeps the speed slider's value and sets it to stand still; any other
        // change puts the kept value back. The speed read above is the one before the change, so
        // the new one takes effect at the next step.
        if (mode == mode_stop) {
            state_.remembered_speed = s;
            speed_->set_value(float(stand_still));
        } else {
            speed_->set_value(state_.remembered_speed);
        }
        state_.mode = mode;
    }
    // While the clip is not ready, the waiting time is skipped, which makes the delta below 0.
    if (!is_ready())
        state_.elapsed = global_clock - start_time_;
    const double delta = double(std::max<int64_t>(0, global_clock - start_time_) - state_.elapsed);
    double step = delta * speed;
    if (step < 0 && media_->get_kind() == media_kind_video)
        step = 0;
    const double range = kout - kin;
    // From milliseconds of the medium to frames to a fraction of its length: 40 ms at speed 1,
    // with 40 ms a frame and 100 frames, is a step of 0.01.
    step = step / f / n;
    // With key-in 0.2, key-out 0.6, position 0.55 and a step of 0.1, the offset 0.45 wraps to
    // 0.05, which is position 0.25. An empty window stays at the key-in.
    const double wrapped = range > 0 ? wrap_into(cur - kin + step, range) : 0;
    const double advance_by = cur - kin + step;
    // Without a wrap both offsets agree; with one they differ by at least a whole range. The tenth
    // of the range in between keeps rounding errors from counting as a jump.
    const bool jumped = (speed > 0 && advance_by - wrapped > 0.1 * range) ||
                        (speed < 0 && wrapped - advance_by > 0.1 * range);
    const double position = next_position(mode, cur, step, kin + wrapped);
    // Snaps the slider to the exact sixth of its mode: the default of 0.2 becomes 1/6.
    if (slider(mode_) != float(mode) / 6)
        mode_->set_value(float(mode) / 6);
    // update_time_values runs after this; with the time already marked, progress_ms_ does not grow
    // while the clip stands still.
    if (speed == 0)
        refresh_elapsed();
    state_.position = position;
    push_speed();
    // Kept until get_sync_times fetches it or a seek drops it.
    if (jumped)
        wrapped_ = true;

}

// Picks the new position by mode. loop_position is already wrapped into the window, while cur +
// step is the unwrapped end, which shows whether a border was crossed.
double qvl_clip::next_position(int mode, double cur, double step, double loop_position)
{
    const double kin = slider(keyin_);
    const double kout = slider(keyout_);
    const double end = cur + step;
    switch (mode) {
    case mode_oneshot: {
        double position = slider(speed_) == float(stand_still) ? cur : loop_position;
        // Stops just short of the key-out: with 100 frames and key-out 1 the limit is 0.99999.
        const double end_limit = std::max(0.0, kout - end_margin / media_->frame_count);
        if (end >= end_limit && slider(speed_) > stand_still)
            stop_at(position, end_limit, slider(speed_));
        // A oneshot running backwards ends at its key-in.
        if (slider(speed_) < stand_still && kin >= end)
            stop_at(position, kin, slider(speed_));
        return position;
    }
    case mode_bounce:
        if (end > kout || end < kin) {
            // Mirrors the slider about its middle, which turns the speed round: 0.6 becomes 0.4,
            // so 1 becomes -1.
            speed_->set_value(1 - slider(speed_));
            return end > kout ? kout : kin;
        }
        return loop_position;
    case mode_jitter:
        // This can leave the window near its borders; the next step brings the position back in
        // before moving on.
        return loop_position + (jitter_frames / media_->frame_count) * (random_fraction() - 0.5);
    case mode_random:
        return kin + random_fraction() * (kout - kin);
    case mode_stop_at_start:
        // The start of the medium, even when the key-in lies later.
        return 0;
    default:
        return loop_position;
    }
}

// The speed must be kept before the slider goes to stand still: copy_settings_from restores a
// finished oneshot with it, and get_sync_times takes the direction from it.
void qvl_clip::stop_at(double& position, double stop_position, float speed_value)
{
    speed_at_stop_ = speed_of(speed_value);
    speed_->set_value(float(stand_still));
    position = stop_position;
}

double qvl_clip::get_length_ms_at_speed() const
{
    if (!media_)
        return 0;
    // A picture counts all its frames, as one less would give a single picture no length. Other
    // kinds run from the first frame to the last: 101 frames of 40 ms are 4000 ms, or 2000 ms at
    // speed 2.
    const double frames = media_->get_kind() == media_kind_picture ? double(media_->frame_count) : media_->frame_count - 1.0;
    const double length = media_->ms_per_frame * frames;
    const double speed = get_speed();
    return speed == 0 ? length : length / speed;
}

// Refreshes the variables that conditions read, which add_condition binds by address. Must run
// before the step's time is marked as played, or progress_ms_ gains nothing.
void qvl_clip::update_time_values()
{
    const double length = get_length_ms_at_speed();
    if (!is_ready())
        state_.elapsed = global_clock - start_time_;
    progress_ms_ += double(std::max<int64_t>(0, global_clock - start_time_) - state_.elapsed);
    position_ms_ = state_.position * length;
    begin_ms_ = slider(keyin_) * length;
    end_ms_ = slider(keyout_) * length;
    one_frame_ms_ = media_ ? media_->ms_per_frame.load() : 0;
}

// Makes the medium jump to the position slider's value. A jump still waiting for get_sync_times is
// dropped, since the seek replaces it, and the clock is marked before and after so that the next
// step starts from here.
void qvl_clip::seek_to_position()
{
    refresh_elapsed();
    state_.current_frame = 0;
    wrapped_ = false;
    if (media_) {
        progress_ms_ = slider(position_) * get_length_ms_at_speed();
        state_.current_frame = float(media_->frame_count) * slider(position_);
        // A decoder thread that sees the seek reads the new frame with it.
        publish();
        media_->seek(this, uint32_t(state_.current_frame));
    }
    refresh_elapsed();
    publish();
}

void qvl_clip::rewind()
{
    position_->set_value(slider(keyin_));
    seek_to_position();
}

// An unknown name changes nothing.
void qvl_clip::set_mode_by_name(const wxString& name)
{
    const std::vector<wxString>& names = qvl_clip_playstate::mode_names();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return;
    mode_->set_value(float(found - names.begin()) / 6);
    // Reports the change as a drag would, so that the mode's label, the hint and the panel follow.
    on_linked_value({float(link_mode), 0, float(qvl_mouse::drag)});
}

// Pausing twice keeps the first mode; otherwise the second call would remember "stop". Calls are
// not counted: one pause(false) ends any number of pauses. The speed comes back through
// step_play_state when the mode leaves stop.
void qvl_clip::pause(bool on)
{
    if (on) {
        if (!pause_held_)
            paused_mode_name_ = get_mode_name();
        pause_held_ = true;
        set_mode_by_name("stop");
    } else if (pause_held_) {
        pause_held_ = false;
        set_mode_by_name(paused_mode_name_);
    }
}

// Takes over medium, play window, effects and sound from another clip, then starts at the key-in.
// The medium comes first, as set_media may itself change the key-out, speed and position.
void qvl_clip::copy_settings_from(const qvl_clip& other)
{
    set_media(other.media_);
    keyin_->set_value(other.slider(other.keyin_));
    keyout_->set_value(other.slider(other.keyout_));
    const wxString mode_name = other.get_mode_name();
    // A oneshot that ran out has its speed at 0. Its running speed is turned back into a slider
    // value, the inverse of speed_of: 1 gives (1 + 5) / 10 = 0.6. From a stopped clip neither mode
    // nor speed is copied, so this clip keeps its own.
    if (mode_name == "oneshot" && other.get_speed() == 0) {
        speed_->set_value(float((other.speed_at_stop_ + 5) / 10));
        mode_->set_value(other.slider(other.mode_));
    } else if (mode_name != "stop") {
        speed_->set_value(other.slider(other.speed_));
        mode_->set_value(other.slider(other.mode_));
    }
    position_->set_value(other.slider(other.position_));
    state_.current_frame = other.state_.current_frame;
    effect_chain_ = other.effect_chain_;
    copy_effect_params_from(other);
    audio_channel_ = other.audio_channel_.load();
    volume_ = other.volume_;
    set_cascading_fade(other.cascading_fade());
    push_speed();
    rewind();
}

// Copies parameters by writing them to an element in memory and reading them back for this clip.
// The chain must be copied before, as the names come from this clip's own; k is the parameter's
// place in the order written.
void qvl_clip::copy_effect_params_from(const qvl_clip& other)
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects)
        return;
    const qvl_ptr<qvl_widget> source(const_cast<qvl_clip*>(&other));
    const qvl_ptr<qvl_widget> self(this);
    for (const wxString& name : effect_chain_) {
        if (name == qvl_effectsmanager::no_effect)
            continue;
        TiXmlElement fx("fx");
        effects->save_params_xml(name, source, fx);
        int k = 0;
        for (const TiXmlElement* child = fx.FirstChildElement(); child; child = child->NextSiblingElement())
            effects->load_param_xml(name, k++, self, child, global_clock);
    }
}

// ---- Controls ----

void qvl_clip::on_linked_value(const qvl_linkmessage& message)
{
    const int state = int(message.state);
    switch (int(message.link_id)) {
    case link_mode:
        if (state == qvl_mouse::drag || state == qvl_link_programmatic) {
            relabel_mode();
            show_hint(mode_->get_label());
        }
        break;
    case link_play:
        if (state == qvl_mouse::release) {
            const float mode = slider(mode_);
            // The button switches between the first mode and the one remembered. A slider at its
            // far end also goes back to the remembered mode.
            if (mode == 0 || mode == 1) {
                mode_->set_value(state_.remembered_mode);
            } else {
                state_.remembered_mode = mode;
                mode_->set_value(0);
            }
        }
        break;
    case link_speed:
        if (state == qvl_mouse::drag || state == qvl_link_programmatic)
            push_speed();
        break;
    case link_position_bar:
        // Seeks once, on release, and not at all if the bar was let go where the clip already is.
        if (state == qvl_mouse::release && slider(position_) != slider(position_bar_)) {
            position_->set_value(slider(position_bar_));
            seek_to_position();
        }
        break;
    default:
        break;
    }
    on_panel_value(int(message.link_id), state);
}

// ---- Cache chunks ----

bool qvl_clip::list_needed_chunks(std::vector<int64_t>& starts, int count)
{
    if (!published_.has_medium || published_.kind > media_kind_last_file_cached)
        return false;
    const int64_t frames = published_.frame_count;
    const int64_t fr = int64_t(published_.current_frame);
    const int64_t ki = int64_t(double(frames) * published_.keyin);
    const int64_t ko = int64_t(double(frames - 1) * published_.keyout);
    if (ki == ko) {
        // Rounds down to the chunk's first frame: with 50 frames a chunk, frame 137 gives 100. An
        // empty window needs this one chunk.
        starts.push_back(fr - fr % chunk_frames);
        return true;
    }
    const float ms = published_.ms_per_frame;
    // Also turns away a NaN, which fails each comparison; the division below needs a positive,
    // finite frame time.
    if (!(ms > 0) || !std::isfinite(ms))
        return false;
    const int64_t length = ko - ki;
    // Whole turns of the play window change no chunk.
    const int64_t per_second =
        int64_t(std::fmod(1000.0 / ms * published_.speed, double(length)));
    int64_t relative = fr - ki;
    // At 40 ms a frame and speed 2 each turn is 50 frames further on: from frame 80 in a window of
    // 0 to 99 the frames are 80, 31 and 81, in the chunks 50, 0 and 50.
    for (int i = 0; i < count; ++i) {
        const int64_t frame = std::clamp<int64_t>(relative % length + ki, 0, frames);
        starts.push_back(frame - frame % chunk_frames);
        relative += per_second;
    }
    return true;
}

// ---- Layers and audio ----

int qvl_clip::set_used_by_layer(const qvl_ptr<qvl_layer>& layer, bool add)
{
    if (add)
        layers_.insert(layer);
    else
        layers_.erase(layer);
    publish();
    const int left = static_cast<int>(layers_.size());
    // The last layer let go: the clip goes back to the editor, unless the
    // operator holds Shift to keep it on the editor's surface.
    qvl_clip_host* host = qvl_clip_host::registered();
    if (!add && left == 0 && host && !wxGetKeyState(WXK_SHIFT))
        host->release_clip(qvl_ptr<qvl_clip>(this));
    return left;
}

bool qvl_clip::is_used_by(const qvl_layer* layer) const
{
    return std::any_of(layers_.begin(), layers_.end(),
                       [layer](const qvl_ptr<qvl_layer>& l) { return l.get() == layer; });
}

void qvl_clip::set_volume(double volume)
{
    volume_ = volume;
    publish();
}

bool qvl_clip::cascading_fade() const
{
    return cascading_fade_->get_value() > 0.5f;
}

void qvl_clip::set_cascading_fade(bool on)
{
    cascading_fade_->set_value(on ? 1.0f : 0.0f);
}

// The volume, passed through the gain of each layer in turn when fading is cascaded. The output's
// opacity is a ceiling, not a factor: a gain of 0.8 at opacity 0.5 becomes 0.5, not 0.4. A clip on
// no layer is silent if the setting says so, even without cascading.
double qvl_clip::compute_audio_gain() const
{
    qvl_use<qvl_settings> settings;
    double gain = volume_;
    if (cascading_fade()) {
        qvl_clip_host* host = qvl_clip_host::registered();
        for (const qvl_ptr<qvl_layer>& layer : layers_) {
            if (!layer || !host)
                continue; // a layer that went with the registry
            gain = host->layer_gain(layer, gain);
        }
        if (const qvl_output_stage* stage = qvl_output_stage::instance())
            gain = std::min<double>(gain, stage->opacity());
    }
    if (layers_.empty() && settings->get_bool("/audiomanager/clips/", "silent_if_no_layer", true))
        gain = 0;
    return gain;
}

// Copies what get_sync_times and list_needed_chunks answer from. The gain is worked out here, so
// those callers need neither the settings nor the layers.
void qvl_clip::publish()
{
    published_.has_medium = media_ != nullptr;
    published_.kind = media_ ? media_->get_kind() : media_kind_unrecognised;
    published_.frame_count = media_ ? media_->frame_count.load() : 0;
    published_.ms_per_frame = media_ ? media_->ms_per_frame.load() : 0;
    published_.position = slider(position_);
    published_.keyin = slider(keyin_);
    published_.keyout = slider(keyout_);
    published_.speed = get_speed();
    published_.speed_at_stop = speed_at_stop_;
    published_.oneshot = get_mode_name() == "oneshot";
    published_.bar_expanded = position_bar_->is_expanded();
    published_.current_frame = state_.current_frame;
    published_.gain = compute_audio_gain();
}

// Tells where the clip plays, in milliseconds of the medium, and once after each wrap where to
// restart; restart_ms is -1 otherwise. Without a medium current_frame is left as the caller set
// it.
void qvl_clip::get_sync_times(double& position_ms, double& restart_ms, double& current_frame)
{
    if (!published_.has_medium) {
        position_ms = 0;
        restart_ms = -1;
        return;
    }
    const float frames = float(published_.frame_count);
    const float ms = published_.ms_per_frame;
    restart_ms = -1;
    // The exchange hands each wrap to a single call. While the bar is expanded the flag is not
    // fetched and stays for later.
    if (!published_.bar_expanded && wrapped_.exchange(false)) {
        double direction = published_.speed;
        if (published_.oneshot && direction == 0)
            direction = published_.speed_at_stop;
        // Forwards the restart is at the key-in, otherwise at the key-out: 100 frames of 40 ms
        // with a key-in of 0.25 restart at 1000 ms.
        restart_ms = direction > 0 ? frames * published_.keyin * ms : frames * published_.keyout * ms;
    }
    position_ms = frames * ms * published_.position;
    current_frame = published_.current_frame;
}

// ---- Effects ----

qvl_ptr<qvl_widget> qvl_clip::get_effect_param(int e, int m) const
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects || e < 0 || size_t(e) >= effect_chain_.size())
        return qvl_ptr<qvl_widget>();
    return effects->param_widget(effect_chain_[size_t(e)], qvl_ptr<qvl_widget>(const_cast<qvl_clip*>(this)), m);
}

qvl_ptr<qvl_widget> qvl_clip::get_effect_color(int e, int m) const
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects || e < 0 || size_t(e) >= effect_chain_.size())
        return qvl_ptr<qvl_widget>();
    return effects->color_param(effect_chain_[size_t(e)], qvl_ptr<qvl_widget>(const_cast<qvl_clip*>(this)), m);
}

qvl_ptr<qvl_widget> qvl_clip::get_panel_widget(int) const
{
    return qvl_ptr<qvl_widget>();
}

// ---- Preview ----

void qvl_clip::update_preview()
{
    update_and_render();
    render_into_preview(output_texture_, qvl_preview_side, qvl_preview_side);
}

// ---- XML ----

namespace {

// The holders of the sliders in the element, in the order written.
const char* const slider_holders[] = {"slider_begin", "slider_end", "slider_pos", "slider_speed", "slider_mode"};

} // namespace

void qvl_clip::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Clip");
    // Paths and effect names are UTF-8 whatever the locale.
    if (media_)
        element.SetAttribute("movie", media_->file_name.utf8_string());
    element.SetAttribute("currentFrame", format_xml_double(state_.current_frame));
    element.SetAttribute("scale", format_xml_double(scale));
    element.SetAttribute("transX", format_xml_double(translation_x));
    element.SetAttribute("transY", format_xml_double(translation_y));
    element.SetAttribute("clip_audio_fade", format_xml_double(volume_));
    element.SetAttribute("asio_index_channel", audio_channel_.load());
    element.SetAttribute("use_cascading_fade", cascading_fade() ? 1 : 0);
    if (media_) {
        TiXmlElement media("media");
        media_->save_xml(&media);
        element.InsertEndChild(media);
    }
    // Paired by index with slider_holders; load_xml uses the same order, so all three lists must
    // change together. The bar is saved in place of position_, which load_xml sets from it.
    const qvl_ptr<qvl_slider> sliders[] = {keyin_, keyout_, position_bar_, speed_, mode_};
    for (size_t i = 0; i < std::size(sliders); ++i) {
        TiXmlElement holder(slider_holders[i]);
        sliders[i]->save_xml(holder);
        element.InsertEndChild(holder);
    }
    TiXmlElement batch("fxbatch");
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    // Empty slots are written too, so that the effects keep their places in the chain.
    for (const wxString& name : effect_chain_) {
        TiXmlElement fx("fx");
        fx.SetAttribute("name", name.utf8_string());
        if (effects && name != qvl_effectsmanager::no_effect)
            effects->save_params_xml(name, qvl_ptr<qvl_widget>(this), fx);
        batch.InsertEndChild(fx);
    }
    element.InsertEndChild(batch);
    qvl_widget::save_xml(element);
    parent.InsertEndChild(element);
}

void qvl_clip::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    read_float_attribute(*element, "currentFrame", state_.current_frame);
    read_float_attribute(*element, "scale", scale);
    read_float_attribute(*element, "transX", translation_x);
    read_float_attribute(*element, "transY", translation_y);
    live_scale = scale;
    live_translation_x = translation_x;
    live_translation_y = translation_y;
    const char* movie_text = element->Attribute("movie");
    const wxString movie = qvl_text_of_bytes(movie_text);
    progress_set_text1(movie);
    progress_set_text2(_("( Loading .. )"));
    // The medium must be set before the sliders are read: set_media sets their ranges and may
    // change key-out, speed and position, which the saved values then replace.
    set_media(movie.empty() || !the_media_manager ? nullptr : the_media_manager->open_media(movie, false, false));
    const TiXmlElement* media = element->FirstChildElement("media");
    if (media_ && media)
        media_->load_xml(const_cast<TiXmlElement*>(media));
    qvl_widget::load_xml(element->FirstChildElement("InnerWidget"), load_offset);
    const qvl_ptr<qvl_slider> sliders[] = {keyin_, keyout_, position_bar_, speed_, mode_};
    for (size_t i = 0; i < std::size(sliders); ++i) {
        if (const TiXmlElement* holder = element->FirstChildElement(slider_holders[i]))
            sliders[i]->load_xml(holder->FirstChildElement("Slider"), load_offset);
    }
    position_->set_value(slider(position_bar_));
    rewind(); // a loaded clip starts at its key-in
    relabel_mode();
    if (const TiXmlElement* batch = element->FirstChildElement("fxbatch"))
        load_effects_xml(*batch, load_offset);
    float volume = float(volume_);
    read_float_attribute(*element, "clip_audio_fade", volume);
    volume_ = volume;
    int channel = 0;
    // Saves without this attribute leave the channel as it is; the same holds for the fade below.
    if (element->QueryIntAttribute("asio_index_channel", &channel) == TIXML_SUCCESS)
        audio_channel_ = channel;
    int fade = 0;
    if (element->QueryIntAttribute("use_cascading_fade", &fade) == TIXML_SUCCESS)
        set_cascading_fade(fade != 0);
    publish();
}

void qvl_clip::load_effects_xml(const TiXmlElement& batch, int64_t load_offset)
{
    effect_chain_.clear();
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    for (const TiXmlElement* fx = batch.FirstChildElement("fx"); fx; fx = fx->NextSiblingElement("fx")) {
        const char* name_text = fx->Attribute("name");
        if (!name_text)
            continue;
        const wxString name = qvl_text_of_bytes(name_text);
        // The name is kept even without an effects manager, so that the chain survives the next
        // save.
        effect_chain_.push_back(name);
        if (!effects || name == qvl_effectsmanager::no_effect)
            continue;
        int k = 0;
        for (const TiXmlElement* child = fx->FirstChildElement(); child; child = child->NextSiblingElement())
            effects->load_param_xml(name, k++, qvl_ptr<qvl_widget>(this), child, load_offset);
    }
}

bool qvl_clip::xml_is_same_movie(const TiXmlElement& element) const
{
    const char* movie = element.Attribute("movie");
    if (!media_ || !movie)
        return false;
    // Both paths are normalised, so different spellings of one path compare equal.
    return normalised_path(qvl_text_of_bytes(movie)) == normalised_path(media_->file_name);
}

// ---- OSC ----

namespace {

// Bytes of an OSC string of that length: the text, its end and the padding.
size_t osc_string_bytes(size_t length)
{
    // There is at least one zero byte, padded to a multiple of four: a text of 3 bytes takes 4,
    // one of 4 takes 8 and one of 10 takes 12.
    return (length + 4) & ~size_t(3);
}

} // namespace

// Handles text commands sent to the clip. An address ending in "media" goes to the medium;
// messages without arguments, or without text where the command belongs, go to the base class.
bool qvl_clip::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    if (message.arguments.empty())
        return qvl_widget::on_osc(message, message_id);
    const std::string suffix = "media";
    const std::string& address = message.address;
    if (media_ && address.size() >= suffix.size() && address.compare(address.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return media_->handle_osc(message, message_id);
    }
    // With a message id the first argument is that id, so the command is the second.
    const size_t index = message_id.empty() ? 0 : 1;
    const std::string* text = index < message.arguments.size() ? std::get_if<std::string>(&message.arguments[index]) : nullptr;
    if (!text)
        return qvl_widget::on_osc(message, message_id);
    const wxString command = qvl_text_of_bytes(*text);
    if (command.CmpNoCase("clipinfo") == 0) {
        send_clip_info(message, message_id);
    } else if (command.CmpNoCase("clear") == 0) {
        bool ignore = false;
        {
            qvl_use<qvl_settings> settings;
            ignore = settings->get_bool("/osc/", "ignore_old_PW", false);
        }
        if (!ignore) {
            set_media(nullptr);
            send_clip_info(message, message_id);
        }
    } else if (command.CmpNoCase("preview") == 0) {
        if (media_)
            send_preview(message, message_id, media_->extent_u, media_->extent_v);
    } else if (qvl_osclink::admits_path(command)) {
        // Loaded in a later frame step as the newest load asked of the clip,
        // which then tells what it holds.
        qvl_pending_loads::request(clip_load_kind + std::to_string(get_id()),
                                   [clip = qvl_ptr<qvl_clip>(this), command, message, message_id] {
                                       // The clip may be gone by the time the request runs.
                                       if (!clip)
                                           return;
                                       clip->load_media(command, false);
                                       clip->send_clip_info(message, message_id);
                                   });
    } else {
        // A path that is not admitted loads nothing; the sender is told what the clip still holds.
        send_clip_info(message, message_id);
    }
    return true;
}

// Builds the reply to an info request: id, the address asked, time tag, frames, size, frame time,
// cache state and path. Fractions of a millisecond are cut off.
std::vector<char> qvl_clip::clip_info_packet(const std::string& message_id, const std::string& address) const
{
    std::string state = "empty";
    std::string path = "empty";
    int64_t frames = 0, width = 0, height = 0, ms = 0;
    if (media_) {
        frames = media_->frame_count;
        width = media_->picture_width();
        height = media_->picture_height();
        ms = int64_t(media_->ms_per_frame);
        state = media_->get_kind() <= media_kind_last_file_cached && !media_->cache_complete ? "notcachecomplete"
                                                                                               : "cachecomplete";
        path = media_->file_name.utf8_string();
    }
    const std::string reply_address = "/qvl/reply";
    const size_t bundle_header = 16 + 4;
    // Must cover the whole packet, as the stream throws when its buffer is too small. The 10 is
    // the type tag string with its comma: up to five strings... the id, address, state and path as
    // four tags, one time tag and four integers. A field added to the packet must be added here as
    // well.
    const size_t bytes = bundle_header + osc_string_bytes(reply_address.size()) + osc_string_bytes(10) +
                         osc_string_bytes(message_id.size()) + osc_string_bytes(address.size()) + 8 + 4 * 8 +
                         osc_string_bytes(state.size()) + osc_string_bytes(path.size());
    std::vector<char> buffer(bytes);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    packet << osc::BeginBundle(1) << osc::BeginMessage(reply_address.c_str());
    if (!message_id.empty())
        packet << message_id.c_str();
    packet << address.c_str() << osc::TimeTag(1) << osc::int64(frames) << osc::int64(width) << osc::int64(height)
           << osc::int64(ms) << state.c_str() << path.c_str() << osc::EndMessage << osc::EndBundle;
    // Cuts off what the estimate had to spare, for instance the four bytes counted for an empty
    // id.
    buffer.resize(packet.Size());
    return buffer;
}

void qvl_clip::send_clip_info(const qvl_oscmessage& message, const wxString& message_id)
{
    qvl_osclink* osc = qvl_osclink::instance();
    if (!osc)
        return;
    const std::vector<char> packet = clip_info_packet(message_id.utf8_string(), message.address);
    osc->send_reply(packet.data(), packet.size());
}

// ---- Values and conditions ----

void qvl_clip::collect_values(const wxString& prefix, std::map<wxString, float>& values) const
{
    values[prefix + "keyin"] = slider(keyin_);
    values[prefix + "keyout"] = slider(keyout_);
    values[prefix + "position"] = slider(position_);
    values[prefix + "speed"] = slider(speed_);
    values[prefix + "mode"] = slider(mode_);
    values[prefix + "reset"] = play_button_->get_value();
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects)
        return;
    // Under the clip's receiver addresses: effect e counts the chain from 1.
    for (size_t e = 0; e < effect_chain_.size(); ++e) {
        // Empty slots are skipped but still counted: an effect in the second slot is found under
        // effect/2/param/ even if the first is empty.
        if (effect_chain_[e] != qvl_effectsmanager::no_effect)
            effects->collect_param_values(prefix + wxString::Format("effect/%zu/param/", e + 1), values,
                                          effect_chain_[e], qvl_ptr<qvl_widget>(const_cast<qvl_clip*>(this)));
    }
}

void qvl_clip::add_condition(const wxString& expression, const qvl_ptr<qvl_widget>& target, int value)
{
    qvl_widget::add_condition(expression, target, value, true);
    const std::pair<const char*, double*> variables[] = {{"progress_as_ms", &progress_ms_},
                                                        {"position_as_ms", &position_ms_},
                                                        {"begin_as_ms", &begin_ms_},
                                                        {"end_as_ms", &end_ms_},
                                                        {"one_frame_in_ms", &one_frame_ms_}};
    // The conditions hold the addresses of these fields and read them as they change with each
    // advance. They are filled once below so that a new condition finds present values.
    for (const auto& [name, field] : variables)
        conditions()->define_variable(name, field);
    update_time_values();
}

// ---- Output size ----

bool qvl_clip::renders_reduced(const qvl_widget& consumer)
{
    // A consumer that is not a clip is never reduced.
    const auto* clip = dynamic_cast<const qvl_clip*>(&consumer);
    return clip && clip->reduced_rendering();
}

// Halves the width until it fits the limit: 1920 gives 960, then 480, so the divisor is 4; a width
// of 512 stays as it is.
double qvl_clip::reduction_divisor(double width)
{
    double divisor = 1;
    while (width / divisor > reduced_width_limit)
        divisor *= 2;
    return divisor;
}
