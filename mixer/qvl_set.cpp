/*
 * Keeps an ordered list of patches that can be played onto the tracks, edited with undo, and
 * written to or read from set files. Edits work on the list, renumber it and take a snapshot,
 * while play requests wait in request_ until draw() runs them through the track manager. Patches
 * pass through a record, which serves undo, size checks and files alike, so one check can tell
 * before a change whether the file would load again. Large files are read apart and turned into
 * patches over several update() calls. A patch that leaves the list while it plays lives on in
 * outside_ until another one plays.
 */
#include "mixer/qvl_set.h"

#include "core/qvl_drawing_pause.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_palette.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_resources.h"
#include "core/qvl_scissor_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_show_state.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "mixer/qvl_clip_ranges.h"
#include "mixer/qvl_dialog_replacepatch.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_stepfirstbutton.h"
#include "widgets/qvl_stepnextbutton.h"
#include "widgets/qvl_stepprevbutton.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_xml_attributes.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

const char* const patch_name = qvl_patch::element_name;
// The page size given to the scroll bar. The drawing doesn't use it: which patches are drawn
// depends on their boxes and the panel's height.
const int visible_patches = 10;
// Converting a float beyond the range of int64_t is undefined, so requests are cut to this value
// first. It fits both types exactly.
const float largest_position = 1e9f;

// What a set may hold: the numbers of its clips and layers, a patch's
// settings, and the patches, tracks, clips and layers one patch holds (a
// track of a patch holds a clip for each of its layers). Its file holds at
// most largest_xml_file bytes, as every document does: the patches' preview
// pictures take most of them (about 8 KB for a plain picture, up to 50 KB
// for one of fine detail, as the program stores them), so that a set of the
// most patches of detailed previews reaches that bound first, which the
// changes that grow the set then name.
} // namespace

const qvl_document_bounds& qvl_set::bounds()
{
    // Built at the first call and kept for the rest of the run, so the slot count read here is the
    // one that holds from then on. The same bounds judge files being read and sets about to be
    // written, which keeps the program from writing what it would refuse.
    static const qvl_document_bounds bounds = [] {
        std::vector<qvl_number_range> numbers = clip_and_layer_ranges();
        numbers.push_back({"fade_in_time", 0, qvl_patch::longest_fade, true});
        numbers.push_back({"keep_running", 0, 1, true});
        const int64_t slots = qvl_track::slot_count();
        return qvl_document_bounds(
            wxTRANSLATE("a set"), numbers,
            {{patch_name, qvl_set::most_patches, wxTRANSLATE("patches")},
             {"Track", qvl_set::most_patch_tracks, wxTRANSLATE("tracks in one patch")},
             {"Layer", slots, wxTRANSLATE("layers in one track of a patch")},
             {"Clip", slots, wxTRANSLATE("clips in one track of a patch")}},
            qvl_set::most_nodes);
    }();
    return bounds;
}

namespace {

// Patches are checked in file order, counted from 1 as the panel shows them.
wxString set_fault(const TiXmlElement& root)
{
    // The settings of each patch are judged before the bounds of the whole set, because only here
    // can the message say which patch is at fault, such as: patch 3 ("Intro"): and the reason. An
    // untitled patch is named by its number alone. An empty result means no fault.
    int number = 0;
    for (const TiXmlElement* element = root.FirstChildElement(patch_name); element;
         element = element->NextSiblingElement(patch_name)) {
        ++number;
        const wxString fault = qvl_patch::settings_fault(*element);
        const wxString title = text_attribute(*element, "title");
        if (!fault.empty())
            return (title.empty() ? wxString::Format(_("patch %d"), number)
                                  : wxString::Format(_("patch %d (\"%s\")"), number, title)) +
                   ": " + fault;
    }
    return qvl_set::bounds().fault(root);
}

static_assert(qvl_set::most_nodes <= most_xml_nodes, "a set the set's bounds take is one the XML reader takes");

// Patch requests by value and OSC: NaN asks for 0, and positions are
// clamped before they are truncated.
float sane_value(float x)
{
    // The NaN test has to come first, since clamp would hand a NaN through and the later cast to
    // an integer would be undefined. Examples: -7 becomes -1, and 5e12 becomes 1e9.
    return std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, largest_position);
}

void set_saved_state(bool saved)
{
    // Without a shell there is nobody to show the state to, and the call does nothing.
    if (qvl_shell* shell = the_shell())
        shell->show_saved_state(saved);
}

void set_document(const wxString& name)
{
    if (qvl_shell* shell = the_shell())
        shell->set_document_name(name);
}

// From the last to the first.
void give_back_all(std::vector<qvl_ptr<qvl_patch>>& patches)
{
    while (!patches.empty()) {
        qvl_widgetregistry::give_back(patches.back());
        patches.pop_back();
    }
}

} // namespace

qvl_set::qvl_set()
    : qvl_filesaveable("set", "*.qvs", _("Please Select a Set File")), scroll_(new qvl_scrollbar),
      first_(new qvl_stepfirstbutton), play_(new qvl_playbutton), prev_(new qvl_stepprevbutton),
      next_(new qvl_stepnextbutton)
{
    instance_ = this;
    set_label(_("set - drag from layermanager to create snapshots"));
    const qvl_ptr<qvl_widget> self(this);
    add_child("drag to scroll patches", scroll_);
    scroll_->set_value(0);
    play_->set_aux_flag(true);
    const std::pair<qvl_ptr<qvl_button>, const char*> transport[] = {
        {first_, "/qvl/set/first"}, {play_, "/qvl/set/play"}, {prev_, "/qvl/set/prev"}, {next_, "/qvl/set/next"}};
    // The link numbers are handed out by counting up from link_first, so the order of the
    // transport array must match the order of the link constants that on_linked_value() switches
    // on. A button inserted in only one of the two places would shift the actions of those after
    // it.
    int link = link_first;
    for (const auto& [button, address] : transport) {
        add_child(address, button);
        button->set_name(address);
        button->link_to(self, link++);
        button->set_momentary(true);
        buttons_.push_back(button);
    }
    // The first snapshot is of the empty set. Later snapshots are taken after each change, so
    // without this one the first patch added could not be undone.
    push_state(self);
    join_update_set();
}

qvl_set::~qvl_set()
{
    // A load still running holds patches of its own that aren't in patches_ yet, so they are given
    // back separately.
    drop_steps();
    for (auto patch = patches_.rbegin(); patch != patches_.rend(); ++patch)
        qvl_widgetregistry::give_back(*patch);
    patches_.clear();
    qvl_widgetregistry::give_back(outside_);
    for (const qvl_ptr<qvl_widget>& button : buttons_)
        qvl_widgetregistry::give_back(button);
    qvl_widgetregistry::give_back(scroll_);
    // The pointer is cleared only by the set it points to, so that destroying another set leaves
    // it in place.
    if (instance_ == this)
        instance_ = nullptr;
}

// ---- Patches ----

qvl_ptr<qvl_patch> qvl_set::patch_at(int64_t position) const
{
    // The comparison is made in 64 bits before the cast to size_t, so a requested position as
    // large as 1e9 or a negative one yields an empty pointer and no wrapped index. Callers test
    // the result and need no range check of their own.
    if (position < 0 || position >= static_cast<int64_t>(patches_.size()))
        return qvl_ptr<qvl_patch>();
    return patches_[static_cast<size_t>(position)];
}

void qvl_set::select_patch(const qvl_ptr<qvl_patch>& patch)
{
    current_ = patch;
    const auto found = std::find(patches_.begin(), patches_.end(), patch);
    // A patch that isn't in the list still becomes the current one, but the index keeps its value,
    // so stepping goes on from the last known place in the list.
    if (found != patches_.end())
        current_index_ = static_cast<int>(found - patches_.begin());
}

void qvl_set::patch_played(const qvl_ptr<qvl_patch>& patch)
{
    // Playing the patch outside the set again must keep it, so outside_ is dropped only when a
    // different patch takes over. The selection stays as it was in the first case, since an
    // outside patch has no position to select.
    if (patch != outside_) {
        drop_outside();
        select_patch(patch);
    }
    playing_ = patch;
}

int64_t qvl_set::playing_index() const
{
    const auto found = std::find(patches_.begin(), patches_.end(), playing_);
    // The result is none both when nothing plays and when the playing patch has left the list, as
    // outside_ has. Files use this to tell a position in the set from a patch that must be stored
    // apart.
    return playing_ && found != patches_.end() ? found - patches_.begin() : none;
}

void qvl_set::renumber()
{
    number(patches_);
}

void qvl_set::number(const std::vector<qvl_ptr<qvl_patch>>& patches)
{
    for (size_t i = 0; i < patches.size(); ++i)
        patches[i]->set_index(static_cast<int>(i));
}

void qvl_set::mark_changed()
{
    // The count goes into last_set_key(), where it stands for changes to the list. A change to
    // patches_ that skips this call would leave the key as it was.
    ++revision_;
    set_saved_state(false);
}

void qvl_set::changed_with_snapshot()
{
    // The numbers come first, so that the records taken for the snapshot are made from patches
    // that already know their new positions.
    renumber();
    mark_changed();
    push_state(qvl_ptr<qvl_widget>(this));
}

int qvl_set::count_from_keys(bool shift, bool control, int tracks)
{
    // No key gives 1, Shift 2, Shift with Control 3, and Control alone 0. The result is cut to the
    // tracks there are: with both keys and two tracks it is 2.
    const int count = shift ? (control ? 3 : 2) : (control ? 0 : 1);
    return std::min(count, tracks);
}

void qvl_set::create_patch_from_keys()
{
    const int tracks = qvl_trackmanager::instance() ? qvl_trackmanager::instance()->track_count() : 0;
    create_patch(count_from_keys(wxGetKeyState(WXK_SHIFT), wxGetKeyState(WXK_CONTROL), tracks));
}

void qvl_set::create_patch(int count)
{
    // Drawing is paused until the function returns, which includes the time the modal dialogs
    // below are open.
    const qvl_drawing_pause paused;
    qvl_ptr<qvl_patch> patch(new qvl_patch);
    // The patch is filled before any question is asked, so it holds the tracks as they were when
    // the user asked for it. For that reason every way out that doesn't keep the patch has to give
    // it back.
    if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
        tracks->fill_patch(patch, std::min(count, tracks->track_count()));
    wxWindow* parent = the_main_window();
    if (current_) {
        qvl_dialog_replacepatch dialog(parent, -1, _("Update Patch Or Create New One"));
        // The range must not end below its start: with a single patch, or with a current patch but
        // an empty list, it is 0 to 0. The current index may be negative and is raised to 0 for
        // the same reason.
        dialog.patch_number->SetRange(0, std::max(static_cast<int>(patches_.size()) - 1, 0));
        dialog.patch_number->SetValue(std::max(current_index_, 0));
        if (dialog.ShowModal() != wxID_OK) {
            qvl_widgetregistry::give_back(patch);
            return;
        }
        if (dialog.mode_choice->GetSelection() == qvl_dialog_replacepatch::mode_replace) {
            const qvl_ptr<qvl_patch> target = patch_at(dialog.patch_number->GetValue());
            if (!target) {
                qvl_widgetregistry::give_back(patch);
                return;
            }
            patch->copy_settings_from(target);
            // The replacement is tried on a copy of the list. The settings are copied beforehand
            // because they are part of what the new patch would write, and so of what is measured.
            // If it doesn't fit, the open list is still untouched.
            std::vector<qvl_ptr<qvl_patch>> replaced = patches_;
            std::replace(replaced.begin(), replaced.end(), target, patch);
            if (!may_hold(replaced, wxString::Format(_("Cannot replace patch \"%s\""), target->title()))) {
                qvl_widgetregistry::give_back(patch);
                return;
            }
            // The new patch is inserted at the target's position, which pushes the target one
            // place back. The target then stays in the list until draw() works through the
            // deletion queue.
            move_patch(patch, target);
            queue_deletion(target);
            current_ = patch;
            return;
        }
    }
    wxTextEntryDialog prompt(parent, _("New Patch Name"), _("Enter Patch Name"),
                             wxString::Format("%i", static_cast<int>(patches_.size())),
                             wxOK | wxCANCEL | wxCENTRE);
    if (prompt.ShowModal() != wxID_OK || prompt.GetValue().empty()) {
        qvl_widgetregistry::give_back(patch);
        return;
    }
    patch->set_title(prompt.GetValue());
    // As with a replacement, the longer list is checked as a copy and moved into place only if it
    // fits. A refusal costs the new patch and nothing else.
    std::vector<qvl_ptr<qvl_patch>> grown = patches_;
    grown.push_back(patch);
    if (!may_hold(grown, wxString::Format(_("Cannot add the patch \"%s\""), patch->title()))) {
        qvl_widgetregistry::give_back(patch);
        return;
    }
    patches_ = std::move(grown);
    changed_with_snapshot();
}

void qvl_set::move_patch(const qvl_ptr<qvl_patch>& patch, const qvl_ptr<qvl_patch>& target)
{
    if (!patch || !target)
        return;
    // The position is read before the patch is taken out and isn't corrected afterwards, so the
    // direction matters. In A, B, C, moving A onto C inserts at 2 of the remaining two and gives
    // B, C, A, while moving C onto A gives C, A, B.
    const int position = target->index();
    // A patch with index -33 is inserted without a search for an old place. Any other index leads
    // to a search, and a patch that isn't found is simply inserted.
    if (patch->index() != -33) {
        const auto found = std::find(patches_.begin(), patches_.end(), patch);
        if (found != patches_.end())
            patches_.erase(found);
    }
    // Taking the patch out may have shortened the list, and inserting beyond its end is undefined,
    // so the position is cut to the current size. A negative one becomes 0.
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), patches_.size());
    patches_.insert(patches_.begin() + static_cast<std::ptrdiff_t>(at), patch);
    changed_with_snapshot();
}

void qvl_set::queue_deletion(const qvl_ptr<qvl_patch>& patch)
{
    // The patch stays in the list, and is counted and numbered with it, until the next draw()
    // deletes it.
    deletion_queue_.push_back(patch);
}

void qvl_set::delete_patch(const qvl_ptr<qvl_patch>& patch)
{
    const auto found = std::find(patches_.begin(), patches_.end(), patch);
    if (found != patches_.end() && patch) {
        patches_.erase(found);
        // The patch has already left the list here, so if it is the one that plays it belongs to
        // outside_ alone.
        let_go(patch);
    }
    changed_with_snapshot();
}

void qvl_set::clear()
{
    while (!patches_.empty()) {
        let_go(patches_.back());
        patches_.pop_back();
    }
    // No snapshot is taken here, because set_state() and take_patches() empty the list as one step
    // of a larger change. A snapshot of the empty list would add an undo step between the two.
    mark_changed();
}

void qvl_set::let_go(const qvl_ptr<qvl_patch>& patch)
{
    // A patch that doesn't play is given back at once. The one that plays moves to outside_, so
    // deleting it or replacing the set doesn't cut it off, and patch_played() lets it go when
    // another patch starts.
    if (!patch || patch != playing_) {
        qvl_widgetregistry::give_back(patch);
        return;
    }
    drop_outside();
    outside_ = patch;
    // Tells one outside patch from the next in last_set_key(), even when both have the same
    // settings.
    ++outside_count_;
}

void qvl_set::drop_outside()
{
    qvl_widgetregistry::give_back(outside_);
    outside_.release();
}

// ---- Stepping and requests ----

void qvl_set::step_prev()
{
    current_index_ = std::max(current_index_ - 1, 0);
    if (const qvl_ptr<qvl_patch> patch = patch_at(current_index_))
        current_ = patch;
}

void qvl_set::step_next()
{
    if (current_index_ == none)
        current_index_ = first_selected;
    // At the end the index stays on the last patch: of five patches, index 4 stays 4. In an empty
    // list it becomes -1, for which patch_at() finds nothing, so current_ is left alone.
    current_index_ = std::min(current_index_ + 1, static_cast<int>(patches_.size()) - 1);
    if (const qvl_ptr<qvl_patch> patch = patch_at(current_index_))
        current_ = patch;
}

void qvl_set::go_first()
{
    current_ = patch_at(0);
    // The selection shows the first patch, but the index is set to the starting mark, from which
    // play_next() and step_next() count up by one. Nothing is loaded onto a track here.
    current_index_ = first_selected;
    std::set<wxString> prepared;
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        patch->prepare_media(prepared);
}

void qvl_set::play_next()
{
    if (current_index_ == none)
        current_index_ = first_selected;
    current_index_ = std::min(current_index_ + 1, static_cast<int>(patches_.size()) - 1);
    const qvl_ptr<qvl_patch> patch = patch_at(current_index_);
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    if (!patch || !tracks)
        return;
    select_patch(patch);
    // Unless the patch is set to keep running, the next track becomes active and receives it, so
    // the track active until now keeps its content. With three tracks, active track 2 is followed
    // by 0. The test for tracks also prevents a division by zero in the remainder.
    if (patch->keep_running() <= 0.5f && tracks->track_count() > 0)
        tracks->set_active_track_index((tracks->active_track_index() + 1) % tracks->track_count());
    tracks->load_patch(patch, tracks->active_track());
}

void qvl_set::set_value(float x)
{
    x = sane_value(x);
    // A new request replaces one still waiting and starts its time again, so while values arrive
    // faster than the delay only the last one is loaded.
    request_.emplace();
    if (x < 1) {
        // Values below 1 are read as a fraction of 128 steps counted from 1: 0.5 gives 64 - 1, so
        // position 63. Zero and negative values give a negative index and end at position 0. From
        // 1 upwards the value is the position itself and needs no delay.
        const float index = 128 * x - 1;
        requested_index_ = index > 0 ? static_cast<int64_t>(index) : 0;
        qvl_use<qvl_settings> settings;
        request_delay_ = settings->get(qvl_ranges::dmx_patch_delay_ms);
    } else {
        requested_index_ = static_cast<int64_t>(x);
        request_delay_ = 0;
    }
    // The scroll bar follows the request before the patch is loaded. An empty list is left out, as
    // the division would have no meaning.
    if (!patches_.empty())
        scroll_->set_value(static_cast<float>(requested_index_) / static_cast<float>(patches_.size()));
    qvl_widget::set_value(x);
}

void qvl_set::run_pending_load()
{
    // While a set loads in frame steps the request is kept and not dropped, so it is answered from
    // the new set once that is whole. The elapsed time must exceed the delay, so even a delay of 0
    // can wait for a later draw().
    if (!request_ || request_->elapsed() <= request_delay_ || steps_)
        return;
    request_.reset();
    // A request for the position loaded last is taken as a repeat and ignored once. The memory is
    // cleared with it, so asking for 4 three times in a row loads, ignores and loads again.
    if (requested_index_ == last_delayed_index_) {
        last_delayed_index_ = none;
        return;
    }
    const qvl_ptr<qvl_patch> patch = patch_at(requested_index_);
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    if (!patch || !tracks)
        return;
    tracks->load_patch(patch, tracks->active_track());
    last_delayed_index_ = requested_index_;
}

bool qvl_set::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    // A message without arguments asks for the first patch.
    if (message.arguments.empty()) {
        set_value(0);
        return true;
    }
    float v = 0;
    if (!message.value_argument(!message_id.empty(), v))
        return false;
    // OSC counts patches from 1, as the panel shows them, while positions count from 0: argument 5
    // asks for position 4. The limit at 0 keeps an argument of 0 or less on the first patch.
    set_value(std::max(sane_value(v) - 1, 0.0f));
    return true;
}

void qvl_set::on_linked_value(const qvl_linkmessage& message)
{
    // Buttons report the press as well as the release. Acting on the release alone makes one click
    // one step.
    if (static_cast<int>(message.state) != qvl_mouse::release)
        return;
    switch (static_cast<int>(message.link_id)) {
    case link_first:
        go_first();
        break;
    case link_play:
        play_next();
        break;
    case link_prev:
        step_prev();
        break;
    case link_next:
        step_next();
        break;
    default:
        break;
    }
}

bool qvl_set::on_io_event(int, int second_key, float)
{
    const int step_on = 3, play = 2, first = 1;
    if (second_key == step_on)
        step_next();
    else if (second_key == play)
        play_next();
    else if (second_key == first)
        go_first();
    // The event counts as handled even when the key is none of the three.
    return true;
}

// ---- Undo ----

void qvl_set::undo()
{
    step_back();
}

void qvl_set::redo()
{
    step_forward();
}

qvl_set_snapshot qvl_set::get_state()
{
    qvl_glcontext_guard context;
    qvl_set_snapshot records;
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        records.push_back(patch->written_record());
    return records;
}

// The patch made of the record the patch that plays was written as plays on
// in its place, inside the set.
void qvl_set::set_state(qvl_set_snapshot records)
{
    // Taken before clear(), which moves the playing patch out of the list; after that
    // playing_index() would be none. If the patch already plays outside the set, or nothing plays,
    // the pointer stays empty and no patch below takes its place.
    const qvl_patch_record_ptr playing =
        playing_ && playing_index() != none ? playing_->written_record() : qvl_patch_record_ptr();
    clear();
    for (const qvl_patch_record_ptr& record : records) {
        patches_.push_back(loaded_patch(record, patches_.size()));
        // Records are compared by pointer, so the very record is meant and not an equal one. The
        // test against outside_ makes this happen once at most: after the exchange playing_ is a
        // patch of the list and outside_ is empty.
        if (playing && record == playing && playing_ == outside_) {
            drop_outside();
            playing_ = patches_.back();
        }
    }
    renumber();
    mark_changed();
}

// ---- Files ----

void qvl_set::build_document(TiXmlDocument& document, bool environment,
                             const std::vector<qvl_ptr<qvl_patch>>& patches)
{
    document.LinkEndChild(new TiXmlElement(root_name));
    TiXmlElement* root = document.FirstChildElement(root_name);
    if (environment)
        append_environment(*root);
    for (const qvl_ptr<qvl_patch>& patch : patches)
        patch->save_into(document);
}

void qvl_set::append_environment(TiXmlElement& root)
{
    TiXmlElement* holder = root.LinkEndChild(new TiXmlElement("Environment"))->ToElement();
    TiXmlElement* tracks = holder->LinkEndChild(new TiXmlElement("Tracks"))->ToElement();
    if (qvl_trackmanager* manager = qvl_trackmanager::instance())
        for (const qvl_ptr<qvl_track>& track : manager->tracks())
            track->save_xml(*tracks);
    TiXmlElement* render = holder->LinkEndChild(new TiXmlElement("Render"))->ToElement();
    if (qvl_render* output = qvl_render::instance())
        output->save_xml(*render);
}

wxString qvl_set::file_text(const std::vector<qvl_ptr<qvl_patch>>& patches, std::string& text)
{
    qvl_glcontext_guard context;
    std::pair<size_t, int64_t> size;
    const wxString fault = written_fault(patches, size);
    TiXmlDocument document;
    build_document(document, true, patches);
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The text is filled in even when a fault is returned. It is for the caller to decide whether
    // to use it.
    text = printer.Str();
    return fault;
}

// The file's text is the root with the environment, printed, with each
// patch's element printed inside the root: its bytes are the root's and
// those of the patches' records, and so are its elements and attributes.
wxString qvl_set::written_fault(const std::vector<qvl_ptr<qvl_patch>>& patches, std::pair<size_t, int64_t>& size)
{
    qvl_glcontext_guard context;
    TiXmlElement root(root_name);
    append_environment(root);
    TiXmlPrinter printer;
    root.Accept(&printer);
    auto& [bytes, nodes] = size;
    // Printing all patches just to measure them would be slow, so the sizes are added up. A root
    // of 2,000 bytes and two patches of 9,000 bytes each make 20,000 bytes.
    bytes = printer.Size();
    nodes = qvl_document_bounds::nodes_of(root);
    wxString fault;
    for (const qvl_ptr<qvl_patch>& patch : patches) {
        const qvl_patch_record& record = *patch->written_record();
        bytes += record.bytes();
        nodes += record.nodes();
        // Only the first faulty patch is remembered, but the loop runs to the end, because size
        // must be complete for callers such as written_size() that ignore the fault.
        if (fault.empty())
            fault = record.fault();
    }
    // Faults of the whole set come before that of a single patch: bytes, elements and attributes,
    // number of patches, then the environment. The message therefore names the bound that deleting
    // patches would help with first.
    for (const wxString& before : {xml_size_fault(bytes), bounds().nodes_fault(nodes),
                                   bounds().children_fault(patch_name, static_cast<int64_t>(patches.size())),
                                   bounds().part_fault(*root.FirstChildElement())}) {
        if (!before.empty())
            return before;
    }
    return fault;
}

std::string qvl_set::document_text()
{
    std::string text;
    file_text(patches_, text);
    return text;
}

std::pair<size_t, int64_t> qvl_set::written_size()
{
    std::pair<size_t, int64_t> size;
    written_fault(patches_, size);
    return size;
}

bool qvl_set::may_hold(const std::vector<qvl_ptr<qvl_patch>>& patches, const wxString& what)
{
    // The candidates get the numbers they would have in the new list, before their records are
    // taken. The patches keep these numbers even when the answer is no.
    number(patches);
    std::pair<size_t, int64_t> size;
    const wxString fault = written_fault(patches, size);
    if (!fault.empty())
        QVL_ERROR(what + wxString::Format(_(": with it, the set's file would be refused as it loads (%s). Delete "
                                            "patches first, or save the set and start a new one."),
                                          fault));
    return fault.empty();
}

// The patches' texts are kept by the patches: only those that changed since
// they were printed last are printed, as many as the time allows.
std::optional<std::string> qvl_set::last_set_text()
{
    qvl_glcontext_guard context;
    // The time is checked before each text that still has to be printed. When it runs out the
    // result is empty, but the texts printed so far stay with their patches, so a later call
    // starts further on and finishes in the end.
    const auto end = std::chrono::steady_clock::now() + last_set_printing;
    for (const qvl_ptr<qvl_patch>& patch : patches_) {
        if (patch->saved_text_kept())
            continue;
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        patch->saved_text();
    }
    TiXmlElement root(root_name);
    const int64_t playing = playing_index();
    if (playing != none)
        root.SetAttribute(playing_attribute, static_cast<int>(playing));
    append_environment(root);
    TiXmlPrinter printer;
    root.Accept(&printer);
    // Made in one block of memory: a set at its bounds is tens of megabytes,
    // whose every copy the thread pays for in fresh pages.
    const std::string& frame = printer.Str();
    // The root's closing tag is the last one in the printed frame, hence the search from the end.
    // The patches go in right before it, followed by the outside patch, and the tag is appended
    // last.
    const size_t closing = frame.rfind(std::string("</") + root_name);
    const std::string outside = outside_text();
    size_t size = frame.size() + outside.size();
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        size += patch->saved_text().size();
    std::string text;
    text.reserve(size);
    text.append(frame, 0, closing);
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        text += patch->saved_text();
    text += outside;
    text.append(frame, closing, std::string::npos);
    const wxString too_large = xml_size_fault(text.size());
    if (!too_large.empty())
        throw std::runtime_error(too_large.utf8_string());
    return text;
}

// The patches' own texts are left out: they change only with the list,
// which counts its revisions, and with their settings.
std::string qvl_set::last_set_key()
{
    TiXmlElement root(root_name);
    root.SetAttribute("revision", std::to_string(revision_));
    root.SetAttribute(playing_attribute, std::to_string(playing_index()));
    append_environment(root);
    TiXmlPrinter printer;
    root.Accept(&printer);
    std::string key = printer.Str();
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        key += patch->settings_key();
    // A patch inside the list is covered by its settings key and its position. One that plays
    // outside has neither, so it is added here with its count.
    if (outside_ && playing_ == outside_)
        key += "outside " + std::to_string(outside_count_) + outside_->settings_key();
    return key;
}

// The patch inside its element, whose tags the bounds count as well.
std::string qvl_set::outside_text()
{
    if (!outside_ || playing_ != outside_)
        return std::string();
    const std::string& patch = outside_->saved_text();
    const std::string opening = std::string("<") + playing_outside_element + ">\n";
    const std::string closing = std::string("</") + playing_outside_element + ">\n";
    // The outside patch is counted as one more patch of the set, with its two tags added to the
    // bytes and its wrapping element as one more node. If the sum passes a bound, the patch is
    // left out, so that the set itself can still be loaded.
    std::vector<qvl_ptr<qvl_patch>> with_it = patches_;
    with_it.push_back(outside_);
    std::pair<size_t, int64_t> size;
    if (!written_fault(with_it, size).empty() || !xml_size_fault(size.first + opening.size() + closing.size()).empty() ||
        !bounds().nodes_fault(size.second + 1).empty())
        return std::string();
    return opening + patch + closing;
}

bool qvl_set::save_set_file(const wxString& name)
{
    std::string text;
    wxString problem;
    try {
        problem = file_text(patches_, text);
    } catch (const std::exception&) {
        QVL_ERROR(_("Cannot save set"));
        return false;
    }
    if (!problem.empty()) {
        QVL_ERROR(wxString::Format(_("Cannot save set %s: its file would be refused as it loads (%s). The file "
                                     "keeps what it held: delete patches and save again."),
                                   name, problem));
        return false;
    }
    // The file is touched only after the text is complete and has passed the checks, so a refused
    // save leaves the earlier file as it was.
    if (!replace_file(name, text, problem)) {
        QVL_ERROR(_("Cannot save set ") + name + ": " + problem);
        return false;
    }
    set_saved_state(true);
    return true;
}

bool qvl_set::parse_set(const std::string& text, TiXmlDocument& document, wxString& problem)
{
    if (!parse_xml_text(text, document, problem))
        return false;
    const TiXmlElement* root = document.FirstChildElement(root_name);
    // The root is looked up before the patches are checked, and the reason for a refusal is passed
    // back in problem, which is empty after success.
    problem = root ? set_fault(*root) : wxString("Version should be ") + root_name + " element not found";
    return problem.empty();
}

bool qvl_set::read_checked_set(const wxString& name, TiXmlDocument& document, wxString& problem)
{
    std::string text;
    return read_xml_file(name, text, problem) && parse_set(text, document, problem);
}

// What is wrong with a set file that cannot be read, for the log.
wxString qvl_set::read_problem(const wxString& name, const qvl_set_reading::result& read)
{
    return read.other_root ? read.problem + " in " + name + _("\nCannot load set, maybe wrong version?")
                           : _("Cannot load set: ") + name + ": " + read.problem;
}

// A set still loading in frame steps replaces the open one once it is
// whole: patches imported meanwhile would go with it.
bool qvl_set::add_set_file(const wxString& name)
{
    if (loading_in_steps()) {
        QVL_ERROR(wxString::Format(_("Cannot import set %s: a set is still loading and would replace the patches "
                                     "imported now. Import it once the set has loaded."),
                                   name));
        return false;
    }
    return add_set(name, false);
}

bool qvl_set::add_set(const wxString& name, bool replace)
{
    qvl_glcontext_guard context;
    const qvl_set_reading::result read = qvl_set_reading::read(qvl_show_file(name));
    if (!read.is_set) {
        QVL_ERROR(read_problem(name, read));
        return false;
    }
    return take_read(read, replace, wxString::Format(_("Cannot import set %s"), name));
}

bool qvl_set::take_read(const qvl_set_reading::result& read, bool replace, const wxString& what)
{
    std::vector<qvl_ptr<qvl_patch>> added;
    // New patches are numbered from the place they will take: importing three into a set of five
    // gives 5, 6 and 7, while replacing starts at 0. The list itself isn't changed yet.
    const size_t first = replace ? 0 : patches_.size();
    for (const qvl_patch_record_ptr& record : read.patches)
        added.push_back(loaded_patch(record, first + added.size()));
    return take_patches(std::move(added), *read.root(), replace, what);
}

bool qvl_set::take_patches(std::vector<qvl_ptr<qvl_patch>> added, const TiXmlElement& root, bool replace,
                           const wxString& what)
{
    // The patches of a file the reader took fit a set on their own.
    if (!replace && !patches_.empty() && !added.empty()) {
        std::vector<qvl_ptr<qvl_patch>> grown = patches_;
        grown.insert(grown.end(), added.begin(), added.end());
        // Checked before anything is changed, so a refused import leaves the open set as it is.
        // The new patches are in no list then and must be given back here.
        if (!may_hold(grown, what)) {
            give_back_all(added);
            return false;
        }
    }
    set_saved_state(true);
    if (replace) {
        // A set loading in frame steps is replaced too.
        drop_steps();
        clear();
        // The patch played last was one of the set replaced: a request for
        // a patch of this set is no repeat of it.
        last_delayed_index_ = none;
    }
    playing_in_file_ = none;
    restored_patch_ = none;
    // A file without patches counts as loaded. Its environment isn't applied, and no snapshot is
    // taken.
    if (added.empty())
        return true;
    const int64_t before = static_cast<int64_t>(patches_.size());
    patches_.insert(patches_.end(), added.begin(), added.end());
    apply_environment(root);
    changed_with_snapshot();
    if (qvl_render* output = qvl_render::instance())
        output->recompile = true;
    // A position beyond the file's patches is none.
    int playing = 0;
    // The position in the file counts from its own first patch, so the patches already open are
    // added: position 1 of a file imported into a set of five is 6. In a file of four patches
    // loaded into an empty set, 3 is accepted and 4 is not.
    if (root.QueryIntAttribute(playing_attribute, &playing) == TIXML_SUCCESS && playing >= 0 &&
        before + playing < static_cast<int64_t>(patches_.size()))
        playing_in_file_ = before + playing;
    return true;
}

bool qvl_set::load_checked_set(const wxString& name, wxString& problem)
{
    qvl_glcontext_guard context;
    const qvl_set_reading::result read = qvl_set_reading::read(qvl_show_file(name));
    problem = read.problem;
    if (!read.is_set)
        return false;
    // The patches are added to the open ones and nothing is replaced. The outside patch is only
    // noted here, and load_last_set() decides whether it is used.
    if (take_read(read, false, wxString::Format(_("Cannot load set %s"), name))) {
        outside_in_file_ = read.playing_outside;
        return true;
    }
    problem = _("the open set could not hold its patches");
    return false;
}

qvl_ptr<qvl_patch> qvl_set::loaded_patch(const qvl_patch_record_ptr& record, size_t index)
{
    qvl_ptr<qvl_patch> patch(new qvl_patch);
    // Numbered first, so that a message about an untitled one names it.
    patch->set_index(static_cast<int>(index));
    patch->load(record);
    return patch;
}

// ---- Loads in frame steps ----

struct qvl_set::steps_load {
    load_kind kind;
    std::unique_ptr<qvl_set_reading> reading;
    // What the reading read, once it is done.
    std::optional<qvl_set_reading::result> read;
    std::vector<qvl_ptr<qvl_patch>> made;
};

bool qvl_set::began_in_steps(const wxString& name, load_kind kind)
{
    // A file that cannot be opened, or is too large for the reader, is
    // refused at once.
    auto file = std::make_shared<const qvl_show_file>(name);
    // False sends the caller to the ordinary load, which handles small files and reports the
    // unreadable ones. True means only that loading has begun; success or failure shows in a later
    // step_load().
    if (!file->is_open() || file->size() <= loaded_at_once_bytes || !xml_size_fault(file->size()).empty())
        return false;
    drop_steps();
    steps_ = std::make_unique<steps_load>();
    steps_->kind = kind;
    steps_->reading = std::make_unique<qvl_set_reading>(std::move(file));
    return true;
}

// The patches made so far go back; the reading's thread ends on its own.
void qvl_set::drop_steps()
{
    if (!steps_)
        return;
    give_back_all(steps_->made);
    steps_.reset();
}

void qvl_set::update()
{
    qvl_widget::update();
    if (steps_)
        step_load();
}

void qvl_set::step_load()
{
    // The first phase waits for the reading without blocking the frame. Once the result has been
    // taken it is kept in the load, and later calls go straight to making patches.
    if (!steps_->read) {
        if (!steps_->reading->done())
            return;
        steps_->read = steps_->reading->take();
    }
    const wxString name = steps_->reading->name();
    if (!steps_->read->is_set) {
        // The load is taken out of steps_ before the message is reported, so an update() that ran
        // in the meantime would find no load to continue. The local owner keeps the result alive
        // for the message.
        const std::unique_ptr<steps_load> refused = std::move(steps_);
        QVL_ERROR(read_problem(name, *refused->read));
        return;
    }
    const qvl_set_reading::result& read = *steps_->read;
    qvl_glcontext_guard context;
    // Measured in processor time of this thread, so time spent waiting isn't charged. The budget
    // is tested before each patch, which means a frame can run over it by the patch just being
    // made.
    const int64_t until = qvl_thread_processor_ns() + step_budget_ns;
    std::vector<qvl_ptr<qvl_patch>>& made = steps_->made;
    while (made.size() < read.patches.size() && qvl_thread_processor_ns() < until)
        made.push_back(loaded_patch(read.patches[made.size()], made.size()));
    // The patches made so far stay in the load, and the next update() continues at that number.
    // Until the last one is ready, the open set remains in use unchanged.
    if (made.size() < read.patches.size())
        return;
    // steps_ has to be empty before take_patches(), which calls drop_steps() when it replaces a
    // set. Otherwise the load would be destroyed in the middle of being taken over, together with
    // the result that read refers to. The local owner keeps both until the end.
    const std::unique_ptr<steps_load> done = std::move(steps_);
    take_patches(std::move(done->made), *read.root(), true, wxString());
    take_file(wxFileName(name));
    if (done->kind == load_kind::titled)
        set_document(name);
}

void qvl_set::apply_environment(const TiXmlElement& root)
{
    const TiXmlElement* environment = root.FirstChildElement("Environment");
    if (!environment)
        return;
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // One offset is fetched and used for all tracks and the render stage, so that everything from
    // this file is loaded against the same point in time.
    const int64_t load_offset = registry ? registry->new_load_offset() : global_clock.load();
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    const TiXmlElement* tracks = environment->FirstChildElement("Tracks");
    if (tracks && manager) {
        // Tracks are matched by their order, not by name: the first Track element goes to the
        // first track. Elements beyond the tracks there are get ignored, and tracks without an
        // element keep their state.
        size_t k = 0;
        for (const TiXmlElement* track = tracks->FirstChildElement("Track");
             track && k < manager->tracks().size(); track = track->NextSiblingElement(), ++k)
            manager->tracks()[k]->load_xml(track, load_offset);
    }
    const TiXmlElement* render = environment->FirstChildElement("Render");
    if (render && qvl_render::instance())
        qvl_render::instance()->load_xml(render->FirstChildElement(), load_offset);
}

bool qvl_set::save_file(const wxFileName& file_name)
{
    return save_set_file(file_name.GetFullPath());
}

bool qvl_set::load_file(const wxFileName& file_name)
{
    // The base class passes only the file's name, so whether to replace or to add travels in
    // replace_on_load_, which replace_from() and load_set_dialog() set around their calls.
    return add_set(file_name.GetFullPath(), replace_on_load_);
}

qvl_filesaveable::file_check qvl_set::checker() const
{
    return document_check(&read_checked_set);
}

void qvl_set::own_file_saved()
{
    set_document(current_file().GetFullPath());
}

bool qvl_set::load_set_file(const wxString& name)
{
    // True can mean that the load has only begun. The document's name is then set by step_load()
    // when the set is whole, so the old name stays as long as the old set does.
    if (began_in_steps(name, load_kind::titled))
        return true;
    const bool loaded = replace_from(name);
    if (loaded)
        set_document(current_file().GetFullPath());
    return loaded;
}

// The open set is replaced only by a file that reads as a set.
bool qvl_set::replace_from(const wxString& name)
{
    replace_on_load_ = true;
    const bool loaded = load_from(name);
    replace_on_load_ = false;
    return loaded;
}

bool qvl_set::replace_in_steps(const wxString& name)
{
    // Loads like load_set_file() but never sets the document's name: the kind member tells
    // step_load() to leave it alone.
    return began_in_steps(name, load_kind::member) || replace_from(name);
}

bool qvl_set::load_set_dialog()
{
    replace_on_load_ = true;
    const bool loaded = load_with_dialog();
    replace_on_load_ = false;
    if (loaded)
        set_document(current_file().GetFullPath());
    return loaded;
}

bool qvl_set::import_set_dialog()
{
    wxString path;
    return choose_file_to_read(path) && add_set_file(path);
}

bool qvl_set::last_set_kept()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::start_set) == default_last;
}

bool qvl_set::load_last_set()
{
    const wxString last_set = user_data_folder() + last_set_name;
    const bool loaded = qvl_show_state::restore(
        _("The last set"), last_set,
        [this](const wxString& path, wxString& problem) { return load_checked_set(path, problem); });
    // The position is taken over only after a successful load, since a failed one may have left
    // the value of an earlier file. A patch inside the set has priority, and the outside one is
    // restored only when there is none.
    restored_patch_ = loaded ? playing_in_file_ : none;
    if (loaded && restored_patch_ == none && outside_in_file_)
        restore_outside(outside_in_file_);
    outside_in_file_.reset();
    return loaded;
}

void qvl_set::restore_outside(const qvl_patch_record_ptr& record)
{
    // A fault found when the record was made is used as it is. The settings are examined only when
    // there was none.
    const wxString fault = record->fault().empty() ? qvl_patch::settings_fault(record->element()) : record->fault();
    if (!fault.empty()) {
        QVL_ERROR(wxString::Format(_("The last set's patch that played apart from the set cannot play again (%s): "
                                     "the start plays as the start settings say."),
                                   fault));
        return;
    }
    drop_outside();
    // Numbered one past the last patch, as it has no place in the list. It doesn't play yet:
    // outside_restored_ leaves that to play_restored_patch().
    outside_ = loaded_patch(record, patches_.size());
    ++outside_count_;
    outside_restored_ = true;
}

// A chosen set that does not load is named in the log (nobody may be there
// to answer a box at the start), and the last set plays in its place.
void qvl_set::load_default_set()
{
    const qvl_log_only_errors at_the_start;
    qvl_use<qvl_settings> settings;
    const int type = settings->get(qvl_ranges::start_set);
    const wxString path = settings->get_string("/windows/defaultset/", "defaultsetpath", "");
    bool loaded = false;
    if (type == default_specific && !path.empty()) {
        wxString problem;
        loaded = load_checked_set(path, problem);
        if (!loaded) {
            loaded = load_last_set();
            const wxString instead = loaded ? _("The last set plays in its place") : _("The start goes on without it");
            QVL_ERROR(wxString::Format(_("The start set %s cannot be loaded: %s. %s; choose another start set under "
                                         "Settings > Windows, page \"Startup Actions\", or put the file back."),
                                       path, problem, instead));
        }
    } else if (type == default_last) {
        loaded = load_last_set();
    }
    // True when a start set was asked for and nothing was loaded, neither the chosen one nor the
    // last one in its place. A chosen start set without a path counts as well.
    no_last_set_yet_ = (type == default_last || type == default_specific) && !loaded;
}

void qvl_set::play_restored_patch()
{
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    // The outside patch can't be requested by a position, so it is loaded directly, and a waiting
    // request is dropped so that it doesn't replace the patch right afterwards. A patch inside the
    // set goes the usual way, as a request without delay that draw() picks up.
    if (outside_restored_ && outside_ && tracks) {
        outside_restored_ = false;
        request_.reset();
        tracks->load_patch(outside_, tracks->active_track());
        return;
    }
    if (restored_patch_ == none)
        return;
    request_.emplace();
    requested_index_ = restored_patch_;
    request_delay_ = 0;
    restored_patch_ = none;
}

// ---- Drawing ----

void qvl_set::draw()
{
    // Deletions are done before anything is drawn, so the loops below never see the list change
    // under them. The last one queued is deleted first.
    while (!deletion_queue_.empty()) {
        const qvl_ptr<qvl_patch> patch = deletion_queue_.back();
        deletion_queue_.pop_back();
        delete_patch(patch);
    }
    qvl_matrix_guard matrices;
    glPushMatrix();
    gl_set_color(colour_panel);
    qvl_widget::draw();
    glTranslatef(0, 0, 0.01f);
    gl_set_color(colour_outline);
    draw_outline();
    // Without patches there is nothing to scroll, draw or load. A waiting request is kept and
    // tried again once the set has patches.
    if (patches_.empty()) {
        glPopMatrix();
        return;
    }
    const float w = get_width() * 0.125f;
    glTranslatef(0, 0, 0.01f);
    scroll_->set_bbox(box_.x2 - 0.25f, box_.y1 + 1, box_.x2 - 0.05f, box_.y2 - 1);
    scroll_->set_page(visible_patches, static_cast<int>(patches_.size()));
    scroll_->draw();
    draw_buttons(w);
    draw_patches(w);
    glPopMatrix();
    run_pending_load();
}

void qvl_set::draw_buttons(float w)
{
    glPushMatrix();
    glTranslatef(box_.x1 + w, box_.y1 + w, 0.01f);
    // The buttons are drawn as unit squares and sized by the matrix. Each step of 1.25 leaves a
    // gap of a quarter of a button.
    glScalef(w, w, 1);
    for (const qvl_ptr<qvl_widget>& button : buttons_) {
        button->set_bbox(0, 0, 1, 1);
        button->draw();
        glTranslatef(1.25f, 0, 0);
    }
    glPopMatrix();
}

void qvl_set::draw_patches(float w)
{
    const float width = get_width();
    const float height = get_height();
    const float c = width / 12;
    const float r = (height - 1) / 52;
    float total = 0;
    for (const qvl_ptr<qvl_patch>& patch : patches_)
        total += patch->current_box().y2 - patch->current_box().y1;
    // The way scrolled is the scroll value times the length of all patches, less the panel's
    // height. With a height of 53, r is 1, and 20 patches of height 1 take 88 units: at value 1
    // the list moves by 35, at 0.5 the result would be -9 and is held at 0.
    const float shift = std::max(0.0f, scroll_->get_value() * total * 4 * r * 1.1f - height);
    const qvl_floatrect screen = get_screen_rect();
    // Panel units are converted to pixels for the clipping. A panel without width gives 0 and so
    // avoids the division.
    const float pixels_per_unit = width > 0 ? (screen.x2 - screen.x1) / width : 0;
    const auto clip = qvl_scissor_guard::clip_to_rect(screen.x1, screen.y1 + 0.375f * width * pixels_per_unit,
                                                      screen.x2, screen.y2 - 0.125f * width * pixels_per_unit);
    // Only the patches in view are drawn, and those open (drawn over the
    // panel's edges): each patch drawn costs the frame, whether or not it
    // shows, and a set may hold a thousand.
    const float view_bottom = box_.y1 + 0.375f * width;
    const float view_top = box_.y2 - 0.125f * width;
    // Follows in panel units what the matrix does in scaled ones: the list is scaled by 4 * r
    // vertically, so a step in the loop counts 4 * r times as much here. Both must move together,
    // or patches in view would be skipped.
    float at = box_.y1 + r + 3 * w - shift;
    glPushMatrix();
    glTranslatef(box_.x1 + c, at, 0.01f);
    glScalef(8 * c, 4 * r, 1);
    for (const qvl_ptr<qvl_patch>& patch : patches_) {
        const qvl_floatrect& shown = patch->current_box();
        // A patch is in view when its top edge lies above the lower bound and its bottom edge
        // below the upper one. The bounds use the same shares of the width, 0.375 and 0.125, as
        // the clipping above and have to change with it.
        if ((at + 4 * r * shown.y2 >= view_bottom && at + 4 * r * shown.y1 <= view_top) || patch->expansion() > 0)
            patch->draw_in_set(patch == current_);
        const float step = 1.1f * (patch->current_box().y2 - patch->current_box().y1);
        glTranslatef(0, step, 0);
        at += 4 * r * step;
    }
    glPopMatrix();
}
