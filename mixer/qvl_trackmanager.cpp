/*
 * Owns the mixer's tracks, remembers which one is active and forwards layer operations to it or to
 * a track given by index. At construction it reads the wipe and blend modes from two text files,
 * creates the configured number of tracks and may couple the first two for crossfading. The
 * crossfade pair is a queue of at most two tracks; when one member's value is passed in, the other
 * gets the complement. Indices count from 0 inside, while track names and OSC addresses count from
 * 1. Methods that work on the active track need one to exist, whereas those taking an index
 * resolve it first and do nothing when it names no track.
 */
#include "mixer/qvl_trackmanager.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_palette.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_mixer_clip_host.h"
#include "mixer/qvl_patch_play.h"
#include "mixer/qvl_track.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_osclink.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace {

// Starts a wipe's name line. It begins with "//" itself, so it has to be tested before is_comment,
// which would otherwise swallow the names.
const char* const wipe_mode_mark = "//--";
// The tracks lie this much in front of the manager's background, so that the
// pointer over a track reaches the track rather than the manager.
const float track_depth_step = 0.01f;

// Looks for "//" at position 0 only; a comment behind code does not make the line a comment.
bool is_comment(const std::string& line)
{
    return line.empty() || line.rfind("//", 0) == 0;
}

// The text from position on; empty past the end.
wxString rest_of(const std::string& line, size_t position)
{
    // The length test matters because substr throws when the position lies past the end, as for a
    // line that stops right after its semicolon.
    return position < line.size() ? wxString::FromUTF8(line.substr(position)) : wxString();
}

// Calls take with every line after the first; false when the file does not open.
template <class Take>
bool read_mode_lines(const wxString& relative, Take take)
{
    std::ifstream file(resource_path(relative).fn_str());
    if (!file)
        return false;
    std::string line;
    // The first line is read and dropped, so a mode placed there would be lost.
    std::getline(file, line);
    while (std::getline(file, line))
        take(line);
    return true;
}

} // namespace

qvl_trackmanager::qvl_trackmanager()
{
    qvl_mixer_clip_host::register_host();
    {
        qvl_use<qvl_settings> settings;
        configured_count_ = settings->get(qvl_ranges::track_count);
    }
    read_wipe_modes();
    read_layer_modes();
    // Set after the mode lists are read and before the tracks exist, so code that reaches the
    // manager through the instance during track construction finds those lists filled in.
    instance_ = this;
    for (int i = 0; i < configured_count_; ++i) {
        qvl_ptr<qvl_track> track(new qvl_track);
        track->set_name(wxString::Format("/qvl/track/%d", i + 1));
        tracks_.push_back(track);
    }
    active_track_ = 0;
    couple_first_tracks();
    // With the pair coupled, this is the call that puts the second track at 0; without it, the
    // first track simply starts at full value.
    if (const qvl_ptr<qvl_track> first = active_track())
        first->set_value(1.0f);
}

qvl_trackmanager::~qvl_trackmanager()
{
    // Drops the pair's references first, so that the tracks go to the registry without the pair
    // still holding them.
    crossfade_pair_.clear();
    for (const qvl_ptr<qvl_track>& track : tracks_) {
        qvl_widgetregistry::give_back(track);
    }
    // Another manager may have taken over the instance meanwhile; it must stay registered.
    if (instance_ == this)
        instance_ = nullptr;
}

void qvl_trackmanager::read_wipe_modes()
{
    const bool read = read_mode_lines("layer-wipe-track/wipemodes.txt", [this](const std::string& line) {
        // Name lines fill the list, and the remaining non-comment lines are joined, in file order,
        // into one block of shader code shared by all the wipes.
        if (line.rfind(wipe_mode_mark, 0) == 0)
            wipe_names_.push_back(rest_of(line, std::string(wipe_mode_mark).size()));
        else if (!is_comment(line))
            wipe_code_ << wxString::FromUTF8(line) << "\n";
    });
    if (!read)
        QVL_ERROR(_("Wipe modes file corrupt, please re-install"));
}

// Each mode adds one entry to both lists, so that a formula and its name share an index. The
// formula keeps its semicolon, and the two characters after it are skipped: "a=b;//Add" gives
// "a=b;" and "Add".
void qvl_trackmanager::read_layer_modes()
{
    const bool read = read_mode_lines("layer-wipe-track/layermodes.txt", [this](const std::string& line) {
        if (is_comment(line))
            return;
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) {
            // A line without a semicolon still adds an empty formula, or the later names would
            // shift against their formulas. Its name starts at the third character.
            blend_formulas_.emplace_back();
            blend_names_.push_back(rest_of(line, 2));
            return;
        }
        blend_formulas_.push_back(wxString::FromUTF8(line.substr(0, semicolon + 1)));
        blend_names_.push_back(rest_of(line, semicolon + 3));
    });
    if (!read)
        QVL_ERROR(_("Layer modes file corrupt, please re-install"));
}

// The second track, then the first, join the crossfade pair at full value;
// the first one's value then puts the second at 0.
void qvl_trackmanager::couple_first_tracks()
{
    qvl_use<qvl_settings> settings;
    if (track_count() < 2 || !settings->get_bool("/windows/misc/", "crossfadeonstart", true))
        return;
    // While the loop runs the pair is not complete, so neither set_value reaches a partner.
    // Joining in this order leaves the first track at the back of the queue, and a third track
    // joining later pushes out the second.
    for (int i : {1, 0}) {
        const qvl_ptr<qvl_track>& track = tracks_[static_cast<size_t>(i)];
        track->set_value(1.0f);
        track->set_crossfade_silently(true);
        set_crossfade_member(track, true);
    }
}

// ---- Tracks and activity ----

qvl_ptr<qvl_track> qvl_trackmanager::active_track() const
{
    // Without tracks active_track_ is still 0, so the upper bound is what yields the empty pointer
    // then.
    if (active_track_ < 0 || active_track_ >= track_count())
        return qvl_ptr<qvl_track>();
    return tracks_[static_cast<size_t>(active_track_)];
}

// Precondition: active_track_ names an existing track. The callers below rely on it and do not
// test for themselves.
qvl_track& qvl_trackmanager::checked_active_track() const
{
    return *active_track();
}

bool qvl_trackmanager::is_active(const qvl_track* track) const
{
    // Without the first test a null track would count as active whenever there is no active track.
    return track && active_track().get() == track;
}

int qvl_trackmanager::index_of(const qvl_track* track) const
{
    const auto found = std::find_if(tracks_.begin(), tracks_.end(),
                                    [track](const qvl_ptr<qvl_track>& t) { return t.get() == track; });
    // An unknown track also gives 0, so the result alone does not tell it from the first track.
    return found == tracks_.end() ? 0 : static_cast<int>(found - tracks_.begin());
}

// A track that the manager does not hold leaves the active one unchanged.
void qvl_trackmanager::activate(const qvl_ptr<qvl_track>& track)
{
    const auto found = std::find(tracks_.begin(), tracks_.end(), track);
    if (found != tracks_.end())
        active_track_ = static_cast<int>(found - tracks_.begin());
}

void qvl_trackmanager::set_active_track_index(int index)
{
    const unsigned last = static_cast<unsigned>(std::max(track_count() - 1, 0));
    // The cast turns a negative index into a very large one, so -1 selects the last track, just as
    // an index past the end does.
    active_track_ = static_cast<int>(std::min(static_cast<unsigned>(index), last));
    activate(active_track());
}

void qvl_trackmanager::activate_shown_track()
{
    // Among equal values the first track wins.
    const auto highest = std::max_element(tracks_.begin(), tracks_.end(),
                                          [](const qvl_ptr<qvl_track>& a, const qvl_ptr<qvl_track>& b) {
                                              return a->get_value() < b->get_value();
                                          });
    if (highest != tracks_.end())
        activate(*highest);
}

// A value that names no track (below -1 / count, or NaN) takes the first.
void qvl_trackmanager::set_value(float x)
{
    const int count = track_count();
    if (count == 0)
        return;
    double index = 0;
    if (x >= 1)
        index = std::min<double>(std::floor(x), count) - 1;
    else if (!std::isnan(x))
        index = std::trunc(count * static_cast<double>(x));
    // Clamping in double before the cast keeps huge or infinite input from overflowing the int.
    active_track_ = static_cast<int>(std::clamp<double>(index, 0, count - 1));
    activate(active_track());
    // Stores the middle of the track's range: index 2 of 4 gives 0.625, which maps back to index
    // 2. The result stays below 1 and is thus never read as a track number.
    qvl_widget::set_value((active_track_ + 0.5f) / static_cast<float>(count));
}

void qvl_trackmanager::mark_track_changed(const qvl_ptr<qvl_track>& track)
{
    if (shutting_down || !track)
        return;
    if (qvl_osclink* osc = qvl_osclink::instance())
        osc->set_track_sending(true);
    track->mark_changed();
}

// ---- Layers of the active track ----

qvl_ptr<qvl_layer> qvl_trackmanager::active_track_layer_at(int slot) const
{
    return checked_active_track().layer_at(slot);
}

int qvl_trackmanager::active_track_layer_count() const
{
    const qvl_track& track = checked_active_track();
    int count = 0;
    for (int i = 0; i < qvl_track::slot_count(); ++i)
        count += track.layer_at(i) ? 1 : 0;
    return count;
}

// An index that names no track gives 0, the same as a full track.
int qvl_trackmanager::free_layer_slots(int track) const
{
    const int index = resolve_track_index(track);
    if (index == no_track)
        return 0;
    int free = 0;
    for (int i = 0; i < qvl_track::slot_count(); ++i)
        free += tracks_[static_cast<size_t>(index)]->layer_at(i) ? 0 : 1;
    return free;
}

int qvl_trackmanager::active_track_layer_index() const
{
    return checked_active_track().active_layer_index();
}

void qvl_trackmanager::set_active_track_layer(int slot)
{
    checked_active_track().set_active_layer(slot);
}

void qvl_trackmanager::swap_active_track_layers(int a, int b)
{
    checked_active_track().swap_layers(a, b);
}

bool qvl_trackmanager::delete_active_track_layer_at(int slot)
{
    return checked_active_track().delete_layer_at(slot);
}

void qvl_trackmanager::clear_active_track()
{
    checked_active_track().clear();
}

bool qvl_trackmanager::detach_from_active_track(const qvl_ptr<qvl_layer>& layer)
{
    return checked_active_track().detach_layer(layer);
}

void qvl_trackmanager::save_active_track_layers(TiXmlElement& element) const
{
    checked_active_track().save_layers(element);
}

void qvl_trackmanager::load_active_track_xml(const TiXmlElement* element)
{
    checked_active_track().load_xml(element, global_clock);
}

// ---- Layers anywhere ----

qvl_ptr<qvl_layer> qvl_trackmanager::add_layer(const qvl_ptr<qvl_clip>& clip, int track, int slot)
{
    const int index = resolve_track_index(track);
    if (index == no_track)
        return qvl_ptr<qvl_layer>();
    // The track becomes active even when it has no free slot and the result is empty.
    active_track_ = index;
    return tracks_[static_cast<size_t>(index)]->add_layer(clip, slot);
}

int qvl_trackmanager::resolve_track_index(int track) const
{
    // The marker is replaced before the range check, so a stale active index is caught as well.
    const int index = track == active_track_marker ? active_track_ : track;
    if (index < 0 || index >= track_count() || !tracks_[static_cast<size_t>(index)])
        return no_track;
    return index;
}

bool qvl_trackmanager::detach_layer(const qvl_ptr<qvl_track>& track, const qvl_ptr<qvl_layer>& layer)
{
    return track && layer && track->detach_layer(layer);
}

bool qvl_trackmanager::delete_layer(const qvl_ptr<qvl_layer>& layer)
{
    // The active track is asked first; the search over all the tracks then stops at the first one
    // that deletes the layer.
    if (checked_active_track().delete_layer(layer))
        return true;
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [&layer](const qvl_ptr<qvl_track>& track) { return track && track->delete_layer(layer); });
}

// ---- Crossfade ----

void qvl_trackmanager::set_crossfade_member(const qvl_ptr<qvl_track>& track, bool join)
{
    if (!track)
        return;
    const auto member = std::find(crossfade_pair_.begin(), crossfade_pair_.end(), track);
    if (!join) {
        if (member != crossfade_pair_.end())
            crossfade_pair_.erase(member);
        return;
    }
    if (member != crossfade_pair_.end()) {
        if (crossfade_pair_.size() < 2)
            return;
        for (const qvl_ptr<qvl_track>& other : tracks_) {
            if (other && other != track)
                other->set_crossfade_silently(false);
        }
        crossfade_pair_.clear();
        return;
    }
    crossfade_pair_.push_back(track);
    // The oldest member makes room: with A and B coupled, C joining switches A's toggle off and
    // leaves B and C.
    if (crossfade_pair_.size() > 2) {
        crossfade_pair_.front()->set_crossfade_silently(false);
        crossfade_pair_.pop_front();
    }
}

// The track must be a member of the pair: whatever is not the front is taken for the back. A value
// of 0.3 gives the partner 0.7.
void qvl_trackmanager::apply_crossfade_partner(const qvl_track* track, float v)
{
    if (crossfade_pair_.size() != 2)
        return;
    const qvl_ptr<qvl_track>& partner =
        crossfade_pair_.front().get() == track ? crossfade_pair_.back() : crossfade_pair_.front();
    // The call without partner handling ends the exchange here; a plain set_value would send the
    // value back and forth.
    if (partner)
        partner->set_value_no_partner(1 - v);
}

// ---- OSC ----

void qvl_trackmanager::collect_values(const wxString& prefix, std::map<wxString, float>& values) const
{
    // This is the lower edge of the track's range, not the middle that set_value stores: index 2
    // of 4 gives 0.5.
    values[prefix + "trackmanager"] = static_cast<float>(active_track_) / static_cast<float>(configured_count_);
    for (int i = 0; i < track_count(); ++i) {
        if (const qvl_ptr<qvl_track>& track = tracks_[static_cast<size_t>(i)])
            track->collect_values(prefix + wxString::Format("track/%d/", i + 1), values);
    }
}

namespace {

// The part of the receiver address of a widget whose parent is the clip, or
// a colour parameter of the clip, after ".../clip/": "effect/e/param/p" for
// parameter p of effect e, "effect/e/color/m/" + the component for a slider
// of its colour parameter m (all from 1), else the widget's label; empty
// when the parent is neither.
wxString clip_part_address(const qvl_clip& clip, const qvl_ptr<qvl_widget>& parent,
                           const qvl_ptr<qvl_widget>& widget)
{
    const bool of_clip = parent.get() == &clip;
    if (!of_clip && parent->get_type() != qvl_kind_colorpicker)
        return wxString();
    for (int e = 0; e < static_cast<int>(clip.effect_chain().size()); ++e) {
        // Both inner loops run until the clip returns an empty pointer, so the parameters and
        // colours of an effect must be numbered without gaps.
        for (int p = 0; const qvl_ptr<qvl_widget> control = clip.get_effect_param(e, p); ++p) {
            if (of_clip && control == widget)
                return wxString::Format("effect/%d/param/%d", e + 1, p + 1);
        }
        for (int m = 0; const qvl_ptr<qvl_widget> colour = clip.get_effect_color(e, m); ++m) {
            if (colour == parent)
                return wxString::Format("effect/%d/color/%d/", e + 1, m + 1) +
                       dynamic_cast<const qvl_colorpicker&>(*colour).component_name(widget.get());
        }
    }
    return of_clip ? widget->get_label() : wxString();
}

} // namespace

wxString qvl_trackmanager::address_of_widget(const qvl_ptr<qvl_widget>& parent,
                                             const qvl_ptr<qvl_widget>& widget) const
{
    if (!parent || !widget)
        return wxString();
    for (int t = 0; t < track_count(); ++t) {
        const qvl_ptr<qvl_track>& track = tracks_[static_cast<size_t>(t)];
        for (int l = 0; track && l < qvl_track::slot_count(); ++l) {
            const qvl_ptr<qvl_layer> layer = track->layer_at(l);
            if (!layer)
                continue;
            // Track index 1 and slot 2 give "/qvl/track/2/layer/3/".
            const wxString base = wxString::Format("/qvl/track/%d/layer/%d/", t + 1, l + 1);
            if (layer == parent)
                return base + widget->get_label();
            const qvl_ptr<qvl_clip> clip = layer->get_clip();
            const wxString part = clip ? clip_part_address(*clip, parent, widget) : wxString();
            // An empty part means that the widget belongs elsewhere, so the search goes on with
            // the next layer.
            if (!part.empty())
                return base + "clip/" + part;
        }
    }
    return wxString();
}

// ---- Drawing ----

void qvl_trackmanager::draw()
{
    go_on_playing();
    gl_set_color(colour_panel);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(box_.x1, box_.y1, 0);
    // Scales so that each track draws itself in a 1 x 1 square: a width of 400 with 4 tracks makes
    // one unit 100 wide. The minimum of 1 avoids a division by zero without tracks.
    glScalef(get_width() / std::max(track_count(), 1), get_height(), 1);
    glTranslatef(0, 0, track_depth_step);
    for (const qvl_ptr<qvl_track>& track : tracks_) {
        if (track)
            track->draw();
        // Moves on for an empty entry too, so that the later tracks keep their columns.
        glTranslatef(1, 0, 0);
    }
    glPopMatrix();
    glPushMatrix();
    // Twice the depth step of the tracks, which puts the outline in front of them; the scaling has
    // been popped, so it follows the manager's own box.
    glTranslatef(0, 0, 0.02f);
    gl_set_color(colour_outline);
    draw_outline();
    glPopMatrix();
}
