#pragma once
// The set: the show's list of patches, drawn as the panel at the right edge
// of the editor canvas with four transport buttons and a scroll bar, and the
// set file (*.qvs) that stores the patches together with the state of every
// track and of the output stage. Values and OSC numbers sent to "/qvl/set"
// play a patch by position, values below 1 after a short delay. The set
// keeps an undo history of its patch list. One instance, a top-level widget;
// instance() is none until the object graph builds it. Main thread only.
//
// No failed load or save costs the open set or the file on disk: files are
// parsed and checked before anything changes, and written to a temporary
// file that replaces the old one only once it is complete.
#include "core/qvl_clock_stopwatch.h"
#include "core/qvl_filesaveable.h"
#include "mixer/qvl_patch_record.h"
#include "mixer/qvl_set_reading.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_widget.h"

#include <tinyxml.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class qvl_document_bounds;
class qvl_patch;
class qvl_playbutton;
class qvl_scrollbar;
class qvl_stepfirstbutton;
class qvl_stepnextbutton;
class qvl_stepprevbutton;

// A snapshot of the patch list: the records of its patches as the set's
// file holds them, which the snapshot shares with the patches rather than
// copying them, as a large set's document takes long to copy.
using qvl_set_snapshot = std::vector<qvl_patch_record_ptr>;

class qvl_set : public qvl_widget, public qvl_filesaveable, public qvl_undoable<qvl_set_snapshot> {
public:
    static constexpr const char* root_name = "QuorvelleSet_V2_0";
    static constexpr const char* last_set_name = ".lastset.qvs";
    static constexpr int64_t none = -33;
    // The most patches a set holds and tracks a patch holds (each loads
    // its clips and layers when the patch plays); a set with more is
    // refused. Earlier versions built mixers of up to 16 tracks, so a patch
    // may hold more tracks than the mixer has: playing it goes round the
    // tracks again, a later track of the patch taking an earlier one's place.
    static constexpr int64_t most_patches = 1000;
    static constexpr int64_t most_patch_tracks = 16;
    // The most elements and attributes together a set holds: a set of the
    // most patches, each of one track of two layers with their clips as the
    // program makes them (about 206 each), with the tracks and the output
    // stage, and room for an effect's parameters on some of the clips; as
    // many as the XML reader takes of any document. Its load parses them and
    // copies them into the patches and the undo snapshot on the main thread,
    // in one step; what holds that step is the patches' own work (each
    // patch's widgets, its copies of its element, its preview's header) more
    // than the count: a set of the most patches of one layer each (150,000)
    // takes about as long as one of two layers, 0.7 to 1.1 s of processor
    // time at load averages of 13 to 30 (set_bench). What is spread over the
    // steps after is the previews' decoding, as their patches are first
    // shown, and the picture work of the step after a long one.
    static constexpr int64_t most_nodes = 250000;
    // A set file of up to this many bytes loads in the step that asks for
    // it (a set of about 20 patches with previews, read, checked and made in
    // a few milliseconds); a larger one that a load from outside asks for
    // loads in frame steps (load_set_file).
    static constexpr int64_t loaded_at_once_bytes = int64_t(1) << 20;
    // The processor time of the main thread that making the patches of a
    // set loaded in frame steps takes in one step.
    static constexpr int64_t step_budget_ns = 50'000'000;
    static constexpr int first_selected = -1;
    // How long one call of last_set_text prints patches at most, so that a
    // frame step that keeps the show's state stays short.
    static constexpr std::chrono::milliseconds last_set_printing{50};
    // Link ids of the transport buttons.
    enum control_link { link_first = 0, link_play = 1, link_prev = 2, link_next = 3 };
    // Start sets (/windows/defaultset/ type).
    enum default_set { default_last = 1, default_specific = 2 };

    // An empty set with one undo snapshot.
    qvl_set();
    ~qvl_set() override;

    static qvl_set* instance() { return instance_; }
    // What a set may hold, which its reader, its writer and every change
    // that grows it check.
    static const qvl_document_bounds& bounds();

    int get_type() const override { return qvl_kind_set; }
    void draw() override;
    // A set loaded in frame steps goes on.
    void update() override;
    // Transport buttons act on a release.
    void on_linked_value(const qvl_linkmessage& message) override;
    // No argument asks for patch 0 (delayed); a number v for patch v - 1.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    // Below 1 a fraction (patch 128 x - 1, delayed), from 1 on a position.
    void set_value(float x) override;
    void undo() override;
    void redo() override;
    qvl_set_snapshot get_state() override;
    void set_state(qvl_set_snapshot document) override;
    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;
    file_check checker() const override;
    // Input events: 3 steps on, 2 plays the next patch, 1 goes to the first.
    bool on_io_event(int first_key, int second_key, float value);

    // ---- Patches ----

    const std::vector<qvl_ptr<qvl_patch>>& patches() const { return patches_; }
    size_t patch_count() const { return patches_.size(); }
    // Empty outside the list.
    qvl_ptr<qvl_patch> patch_at(int64_t position) const;
    const qvl_ptr<qvl_patch>& current_patch() const { return current_; }
    int current_index() const { return current_index_; }
    void select_patch(const qvl_ptr<qvl_patch>& patch);
    // The patch went onto a track: it is the selected one and the one that
    // plays, which the last set keeps. A patch that played and then left the
    // set (the set was replaced or cleared, the patch deleted) is kept as
    // the one that plays outside the set until another plays: the last set
    // holds it apart from its patches (playing_outside_element), and the
    // next start plays it again.
    void patch_played(const qvl_ptr<qvl_patch>& patch);
    // The position of the patch that played last; none when it is no longer
    // in the set or none played.
    int64_t playing_index() const;
    // A new patch from count tracks (asking whether it replaces the current
    // one, else for its name).
    void create_patch(int count);
    // The count from the modifier keys: none 1, Shift 2, Shift and Control
    // 3, Control 0; never more than the tracks.
    void create_patch_from_keys();
    static int count_from_keys(bool shift, bool control, int tracks);
    void move_patch(const qvl_ptr<qvl_patch>& patch, const qvl_ptr<qvl_patch>& target);
    void queue_deletion(const qvl_ptr<qvl_patch>& patch);
    void delete_patch(const qvl_ptr<qvl_patch>& patch);
    void clear();
    void renumber();

    // ---- Stepping and requests ----

    void step_prev();
    void step_next();
    void go_first();
    void play_next();
    // Plays the patch asked for by value or OSC once its delay passed; a
    // request waits while a set loads in frame steps, and then plays the
    // loaded set's patch.
    void run_pending_load();

    // ---- Files ----

    // The document, written through a temporary file; false (reported) when
    // it cannot be built or written, or when the set's reader would refuse
    // it (beyond a set's bounds), and the old file stays. The window title
    // follows only a save of the set's own file (own_file_saved).
    bool save_set_file(const wxString& name);
    // Appends the file's patches and applies its tracks and output stage;
    // false (reported) for a file that cannot be read or is no set, or whose
    // patches would take the set beyond a set's bounds, which changes
    // nothing.
    bool add_set_file(const wxString& name);
    // The file's set replaces the open one; a file that is no set leaves it.
    // The window title then names the set's file. A file larger than
    // loaded_at_once_bytes loads in frame steps (as loads from outside and
    // a show-file list's member ask for it): it is read, parsed
    // and checked on a thread of its own, then its patches are made while
    // each step's step_budget_ns lasts, and it replaces the open set whole
    // in one step once all of them are made; until then the open set stays
    // as it is (its panel, its undo history, what a stop writes), patches
    // asked for by value or OSC wait for it, and a newer load replaces it.
    // True when the set loaded or its load began; what refuses it later is
    // named in the log.
    bool load_set_file(const wxString& name);
    // The same for a set that belongs to another document, a packed show's
    // entry, in the step that asks for it: the title stays with that
    // document.
    bool replace_from(const wxString& name);
    // The same as a packed show's load in frame steps asks for it: in frame
    // steps for a file larger than loaded_at_once_bytes.
    bool replace_in_steps(const wxString& name);
    // Whether a set loads in frame steps.
    bool loading_in_steps() const { return steps_ != nullptr; }
    bool load_set_dialog();
    // Set > Import Set: the chosen file's patches are appended as
    // add_set_file does; the set's own file stays the one it was loaded from
    // (or saved to), which Save Set writes.
    bool import_set_dialog();
    // Loads the start set (/windows/defaultset/): the last set, or the set
    // file chosen, which failing the last set loads in its place; a last
    // set that does not load gives way to its good copy (qvl_show_state).
    // What goes wrong is told in the log only.
    void load_default_set();
    // Whether a start set was asked for and neither it nor a last set in
    // its place loaded: a start with nothing else to show plays the demo.
    bool no_last_set_yet() const { return no_last_set_yet_; }
    // Whether the start set is the last set, which is then kept as it
    // changes and at every stop.
    static bool last_set_kept();
    // The set as its file holds it.
    std::string document_text();
    // The bytes and the elements and attributes the set's file holds now,
    // counted from its patches' records and its tracks and output stage,
    // without its text.
    std::pair<size_t, int64_t> written_size();
    // The last set's text: the set's file with the position of the patch
    // that plays; none when the patches that changed since they were last
    // printed take longer than last_set_printing (then those printed by
    // then are kept, and the next call goes on with the others). Throws,
    // saying why, a text beyond the bytes a set's file holds.
    std::optional<std::string> last_set_text();
    // Changes with every change of what the last set holds (the patches,
    // their settings, the tracks and the output stage, the patch that plays)
    // and is quick to make.
    std::string last_set_key();
    // Plays the patch that played when the last set that the start loaded
    // was written, in place of the patch the start-up command asked for;
    // nothing when the start brought back no such patch.
    void play_restored_patch();
    // Reads a set document and checks it whole: false with the reason, in
    // the user's words, for text that is no XML, a document without the set
    // root, a patch whose settings cannot be read, or a number or count
    // beyond what a set holds.
    static bool parse_set(const std::string& text, TiXmlDocument& document, wxString& problem);

    // The attribute of the root of a last set that holds the position of
    // the patch that plays.
    static constexpr const char* playing_attribute = "playing";
    // The element of a last set that holds the patch that plays outside the
    // set; a set load other than the start's leaves it out.
    static constexpr const char* playing_outside_element = "PlayingOutside";

protected:
    void own_file_saved() override;

private:
    // What a set loaded in frame steps is to become: the open set's
    // replacement naming the window title, or a packed show's set.
    enum class load_kind { titled, member };
    struct steps_load;

    void build_document(TiXmlDocument& document, bool environment, const std::vector<qvl_ptr<qvl_patch>>& patches);
    void append_environment(TiXmlElement& root);
    // The file of a set of these patches, with the tracks and the output
    // stage as they are; why the set's reader would refuse it, empty when it
    // takes it.
    wxString file_text(const std::vector<qvl_ptr<qvl_patch>>& patches, std::string& text);
    // Why the set's reader would refuse the file of a set of these patches
    // (their written records), counted without its text; the size too.
    wxString written_fault(const std::vector<qvl_ptr<qvl_patch>>& patches, std::pair<size_t, int64_t>& size);
    // Whether the set may become one of these patches (numbered as it
    // numbers them): a change that grows it is refused (reported as what,
    // with the bound it passes and what to do) when the set's file would be
    // refused.
    bool may_hold(const std::vector<qvl_ptr<qvl_patch>>& patches, const wxString& what);
    // The last set, or its good copy, from the user's data folder.
    bool load_last_set();
    // A patch leaves the set: given back, or kept while it plays.
    void let_go(const qvl_ptr<qvl_patch>& patch);
    // The patch kept outside the set is given back.
    void drop_outside();
    // The patch that plays outside the set, printed for the last set when
    // the set's file may hold it too; empty otherwise.
    std::string outside_text();
    // The last set's patch that played outside its set becomes the one to
    // play at the start.
    void restore_outside(const qvl_patch_record_ptr& record);
    // Reads and checks the file before it loads: false with the reason,
    // changing nothing.
    bool load_checked_set(const wxString& name, wxString& problem);
    void apply_environment(const TiXmlElement& root);
    // Each patch takes its position as its number.
    static void number(const std::vector<qvl_ptr<qvl_patch>>& patches);
    // A new patch of the record, numbered as the index.
    static qvl_ptr<qvl_patch> loaded_patch(const qvl_patch_record_ptr& record, size_t index);
    // The file read and checked; false with the reason.
    static bool read_checked_set(const wxString& name, TiXmlDocument& document, wxString& problem);
    static wxString read_problem(const wxString& name, const qvl_set_reading::result& read);
    // The set read (and checked) is added, or replaces the set; an addition
    // the set could not hold is refused, reported as what.
    bool take_read(const qvl_set_reading::result& read, bool replace, const wxString& what);
    // Checks the file first; with replace, the open set is cleared only
    // once the file reads as a set.
    bool add_set(const wxString& name, bool replace);
    // The patches made of a file's set join the set (replacing it), with
    // its tracks, output stage and the patch that played; an addition the
    // set could not hold is refused, reported as what.
    bool take_patches(std::vector<qvl_ptr<qvl_patch>> added, const TiXmlElement& root, bool replace,
                      const wxString& what);
    // Loads the file in frame steps when it is larger than
    // loaded_at_once_bytes; false when it is not, or cannot be opened.
    bool began_in_steps(const wxString& name, load_kind kind);
    void drop_steps();
    void step_load();
    void changed_with_snapshot();
    void mark_changed();
    void draw_buttons(float w);
    void draw_patches(float w);

    static inline qvl_set* instance_ = nullptr;

    std::vector<qvl_ptr<qvl_patch>> patches_;
    std::vector<qvl_ptr<qvl_patch>> deletion_queue_;
    qvl_ptr<qvl_scrollbar> scroll_;
    qvl_ptr<qvl_stepfirstbutton> first_;
    qvl_ptr<qvl_playbutton> play_;
    qvl_ptr<qvl_stepprevbutton> prev_;
    qvl_ptr<qvl_stepnextbutton> next_;
    std::vector<qvl_ptr<qvl_widget>> buttons_;
    // Since the patch waiting for its delay was asked for.
    std::optional<qvl_clock_stopwatch> request_;
    int64_t requested_index_ = none;
    int64_t request_delay_ = none;
    int64_t last_delayed_index_ = none;
    qvl_ptr<qvl_patch> current_;
    int current_index_ = static_cast<int>(none);
    bool replace_on_load_ = false;
    bool no_last_set_yet_ = false;
    std::unique_ptr<steps_load> steps_;
    qvl_ptr<qvl_patch> playing_;
    // Every change of the patch list counts one on.
    int64_t revision_ = 0;
    // The patch that played in the file loaded last, and the one to play at
    // the start.
    int64_t playing_in_file_ = none;
    int64_t restored_patch_ = none;
    // The patch that plays though it left the set; the one that played
    // outside the set of the file loaded last; whether the start plays the
    // kept one; how many patches have played outside the set.
    qvl_ptr<qvl_patch> outside_;
    qvl_patch_record_ptr outside_in_file_;
    bool outside_restored_ = false;
    int64_t outside_count_ = 0;
};
