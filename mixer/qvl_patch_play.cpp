/*
 * Works out which Track element each track takes, then turns the chosen Clip elements into clips
 * over several calls and hands the layers to the tracks. The constructor does the choosing and
 * leaves two lists, parts_ and clips_. Calls to make_clips move next_clip_ through clips_ until it
 * returns true, and finish belongs after that. One load_offset_ goes to the clips and to the
 * tracks, so both sides load under the same number.
 */
#include "mixer/qvl_patch_play.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_processor_time.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "widgets/qvl_widgetregistry.h"

#include <map>
#include <set>
#include <stdexcept>

namespace {

const int shortest_track_fade = 10;
const int linear_curve = 3;

// A new clip of the editor, loaded from the Clip element, its medium found
// as the patch names it.
qvl_ptr<qvl_clip> make_clip(const TiXmlElement& clip, int64_t load_offset)
{
    qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        throw std::runtime_error("Null pointer");
    // The path is written into a copy, so the patch's own element keeps its movie attribute; with
    // an empty path the copy keeps it too.
    TiXmlElement element = clip;
    const wxString movie = qvl_patch::clip_media_path(clip);
    if (!movie.empty())
        element.SetAttribute("movie", movie.utf8_string());
    const qvl_ptr<qvl_clip> made = editor->create_clip_for_media(nullptr);
    made->load_xml(&element, load_offset);
    return made;
}

} // namespace

qvl_patch_play::qvl_patch_play(const qvl_ptr<qvl_patch>& patch, int first, int count)
    : patch_(patch), mode_(patch->fade_in_mode()), fade_(patch->fade_in_time()),
      keep_running_(patch->keep_running() > 0.5f)
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    load_offset_ = registry ? registry->new_load_offset() : global_clock.load();
    const TiXmlElement snapshot = patch->element();
    // A count of 0 would divide by zero in track_of. With no parts, make_clips is done at once and
    // finish only selects the patch.
    if (snapshot.ValueStr() != qvl_patch::element_name || count <= 0)
        return;
    // The last element for each track, in the order the tracks take them.
    std::map<int, const TiXmlElement*> last;
    std::vector<int> order;
    int n = 0;
    for (const TiXmlElement* element = snapshot.FirstChildElement("Track"); element;
         element = element->NextSiblingElement("Track"), ++n) {
        const int track = track_of(first, n, count);
        if (last.count(track) == 0)
            order.push_back(track);
        // With first 0 and count 2, three elements land on tracks 0, 1 and 0: order stays 0, 1
        // while track 0 now holds the third.
        last[track] = element;
    }
    parts_.reserve(order.size());
    for (const int track : order)
        parts_.push_back({track, *last[track]});
    // clips_ points into the copies in parts_, so it is filled only once parts_ is complete;
    // snapshot itself ends with the constructor.
    for (const track_part& part : parts_) {
        std::set<int> seen;
        for (const TiXmlElement* clip = part.element.FirstChildElement("Clip"); clip;
             clip = clip->NextSiblingElement("Clip"))
            if (seen.insert(qvl_patch::clip_id(*clip)).second)
                clips_.push_back(clip);
    }
}

int qvl_patch_play::track_of(int first, int n, int count)
{
    // In C++ the remainder of a negative number is negative, so count is added: first 1, n 3,
    // count 4 gives -2, then 2.
    return ((first - n) % count + count) % count;
}

qvl_patch_play::~qvl_patch_play()
{
    qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return;
    for (const qvl_ptr<qvl_clip>& clip : made_)
        if (clip && clip->layer_count() == 0)
            editor->release_clip(clip);
}

bool qvl_patch_play::make_clips()
{
    const int64_t started = qvl_thread_processor_ns();
    while (next_clip_ < clips_.size()) {
        // The index moves on before the clip is made, so one that throws is not tried again.
        made_.push_back(make_clip(*clips_[next_clip_++], load_offset_));
        if (qvl_thread_processor_ns() - started > step_budget_ns)
            break;
    }
    return next_clip_ == clips_.size();
}

void qvl_patch_play::finish(const std::vector<qvl_ptr<qvl_track>>& tracks)
{
    for (const track_part& part : parts_) {
        if (part.track >= static_cast<int>(tracks.size()) || !tracks[static_cast<size_t>(part.track)])
            continue;
        qvl_track& receiver = *tracks[static_cast<size_t>(part.track)];
        receiver.load_patch_track(patch_, part.element, load_offset_);
        if (keep_running_)
            continue;
        receiver.set_wipe_mode_by_name(mode_);
        // A fade_ of 10 or less leaves the track's value alone; 11 sets it to 0 and starts the
        // animation.
        if (fade_ > shortest_track_fade) {
            receiver.set_value(0);
            receiver.get_animation().start(linear_curve, static_cast<double>(global_clock), 0, 0, fade_, 1);
        }
    }
    if (qvl_set* set = qvl_set::instance())
        set->select_patch(patch_);
}
