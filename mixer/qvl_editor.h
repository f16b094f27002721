#pragma once
// The editor: the tabbed surface of the main canvas that holds the preload
// bank, the playlist, the keystone editor, the clips in use and the list of
// running file-cache compressions. It owns every clip that is not a preload
// clip: a small pool made ahead of need, the clips in use (the live editor's
// drawing list) and the clips given back, deleted at its next draw. Its own
// children (the delayed preload command receivers among them) are found by
// label. It is the packed show document of the main window's Load and Save,
// and it carries the kiosk flag: while the flag is set a tinted kiosk label
// covers the canvas and takes every press, and a click on it opens the kiosk
// dialog. One instance,
// a top-level widget; instance() is none until the object graph builds it.
// Main thread only, but for instance() and the compression reports, which the
// file-cache compressor calls on its thread.
#include "core/qvl_filesaveable.h"
#include "keystone/qvl_keystone2.h"
#include "media/qvl_compressionprogress.h"
#include "media/qvl_compressthread.h"
#include "mixer/qvl_preloadbank.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>
#include <wx/event.h>

#include <array>
#include <functional>
#include <atomic>
#include <mutex>
#include <vector>

class qvl_button;
class qvl_cached_media;
class qvl_clip;
class qvl_commandreceiver_delayed;
class qvl_iolistener;
class qvl_layer;
class qvl_mousesensitive_texture_button;
class qvl_textbutton;
class qvl_track;

class qvl_editor : public qvl_widget, public qvl_filesaveable {
public:
    // What a tab shows.
    enum tab_kind { tab_live_editor = 0, tab_capture = 1, tab_preload = 2, tab_keystone = 3, tab_playlist = 4 };
    // Link ids of the editor's controls; tab button i links with
    // link_first_tab + i.
    enum control_link { link_new_clip = 0, link_kiosk_label = 1, link_add = 2, link_swap = 3, link_flipflop = 4, link_first_tab = 100 };
    // How long the preload command receivers hold a value back.
    static constexpr int64_t command_delay_ms = 500;

    qvl_editor();
    ~qvl_editor() override;

    // Read by the file-cache compressor's thread too.
    static qvl_editor* instance() { return instance_.load(); }

    int get_type() const override { return qvl_kind_editor; }
    // Clip pool step, background, the current tab's content, the tab bar.
    void draw() override;
    // A double click on the live editor asks for a movie to open.
    void on_mouse(qvl_mouseevent& event) override;
    // Tab buttons, the new-clip button and the delayed preload commands.
    void on_linked_value(const qvl_linkmessage& message) override;
    // "loadkeystone" with a path asks for the keystone file's load (a
    // missing one is named in the log); anything else sets the value, and
    // so the tab.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    // The value, clamped to 0..1, selects tab value x (tabs - 1), truncated,
    // without showing it (label and keyboard stay).
    void set_value(float value) override;

    // ---- Tabs ----

    // Makes tab index current, sets the label by its kind; an index outside
    // the tabs is ignored. While the keystone tab is current the keystone
    // editor listens to the keyboard device; without a keyboard device the
    // keystone tab brings up tab 0.
    void show_tab(int index);
    // The last live-editor tab, and the first playlist tab, by index only.
    void show_live_editor_tab();
    void show_playlist_tab();
    int current_tab() const { return current_tab_; }
    int tab_count() const { return static_cast<int>(tab_kinds_.size()); }
    int tab_kind(int index) const { return tab_kinds_.at(static_cast<size_t>(index)); }
    const qvl_ptr<qvl_button>& tab_button(int index) const { return tab_buttons_.at(static_cast<size_t>(index)); }
    // Whether the current tab is the live editor (routes show only there).
    bool is_live_editor_tab() const;
    // Whether the device map may draw: the preload tab without an enlarged place.
    bool shows_io_map() const;
    // The tab titles as drawn on the tab bar.
    static wxString tab_title(int kind);

    // ---- Preload bank, playlist, keystone ----

    qvl_preloadbank& preload_bank() { return preload_bank_; }
    // The preload clip of place index (from 0) of the preload bank; empty
    // outside the places or for a place without a clip.
    qvl_ptr<qvl_clip> preload_clip(int index) const;
    // The playlist, a layer above the editor: the shell places it at
    // start-up; none before.
    const qvl_ptr<qvl_widget>& playlist() const { return playlist_; }
    void set_playlist(const qvl_ptr<qvl_widget>& playlist) { playlist_ = playlist; }
    qvl_keystone2& keystone() { return keystone_; }

    // ---- Keystone requests, passed on to the keystone editor ----

    // Loads the keystone file at the path, or asks for one when it does not
    // exist.
    bool load_keystone_file(const wxString& path);
    // Loads the keystone file in a later frame step, as the newest request
    // for a keystone layout from outside (OSC, playlist cells), through
    // qvl_pending_loads.
    static void request_keystone_load(const wxString& path);
    static void load_keystone_file_for_playlist(const wxString& path) { request_keystone_load(path); }
    bool save_keystone_as() { return keystone_.save_as(); }
    // Asks for a file only when the keystone has none yet or it is missing.
    bool save_keystone(bool overwrite_prompt) { return keystone_.save(overwrite_prompt); }
    bool load_keystone_dialog() { return keystone_.load_with_dialog(); }
    // The element of a receiver address: the kind and its index (from 0,
    // read from the address by the resolver); empty when there is none.
    qvl_ptr<qvl_keystone2element> resolve_keystone_element(const wxString& kind, int index) const
    {
        return keystone_.find_element(kind, index);
    }
    void show_keystone_uvra_grabber_panel() { keystone_.show_uvra_grabber_panel(); }
    void show_keystone_network_grabber_panel() { keystone_.show_network_grabber_panel(); }
    void show_keystone_dmx_grabber_panel() { keystone_.show_dmx_grabber_panel(); }
    void show_keystone_element_panel() { keystone_.show_element_panel(); }
    void show_keystone_pivot_panel() { keystone_.show_pivot_panel(); }
    void delete_keystone_element(qvl_ptr<qvl_keystone2element> element) { keystone_.delete_element(element); }
    void duplicate_keystone_element() { keystone_.duplicate_selected_element(); }
    void move_keystone_elements(int step) { keystone_.move_selected_elements(step); }

    // ---- Clip pool ----

    // A clip with the source's medium, placed at (0.7, 1.5) or beside the
    // clips already there (place_new_clip); "Null pointer" for an empty
    // source.
    qvl_ptr<qvl_clip> create_clip_copy(const qvl_ptr<qvl_clip>& source);
    // A clip with the medium (may be none), placed at (0.2, 2.0) or beside
    // the clips already there.
    qvl_ptr<qvl_clip> create_clip_for_media(qvl_cached_media* media);
    // The clip is drawn nearest from now on; a clip not in use is ignored.
    void touch_clip(const qvl_ptr<qvl_clip>& clip);
    // Gives a clip back: it is deleted at the next draw. False when it is not
    // in use; true and nothing else for a preload clip; "Null pointer" for
    // an empty one.
    bool release_clip(const qvl_ptr<qvl_clip>& clip);
    // Where a clip's panel sits on the live editor: in its layer's column of
    // its track's row, or (no layer or no track) on the next of fifteen
    // cascade places.
    void clip_position(const qvl_ptr<qvl_layer>& layer, const qvl_ptr<qvl_track>& track, double& x,
                       double& y);
    // Deletes the clips given back and, every 25th frame while no widget is
    // held by the mouse, adds one clip to a pool below /performance/clips/
    // clip_pool_size.
    void update_clip_pool();
    // The last pooled clip, or a new one.
    qvl_ptr<qvl_clip> take_clip();
    const std::vector<qvl_ptr<qvl_clip>>& clips_in_use() const { return in_use_; }
    size_t pooled_clip_count() const { return pool_.size(); }

    // ---- Compressions ----

    // The compression list: the compressor's jobs (main thread only, ignored
    // elsewhere) and its progress reports (compressor thread); the row's
    // suspend button flips the medium's job itself.
    void set_compression_list(const qvl_compressjobs& jobs);
    void report_compression_progress(qvl_cached_media* medium, int64_t frames_queued,
                                     int64_t frames_done);
    qvl_compressionprogress& compression_list() { return compression_list_; }

    // ---- Packed show ----

    // The documents a packed show holds, in the archive's order: the set, the
    // preload bank, the playlist, the keystone editor and the five input
    // devices; none for each one that reads and writes no file yet.
    std::vector<qvl_filesaveable*> collect_saveables();

    // The input devices whose mapping tables a packed show holds.
    static constexpr size_t input_device_count = 5;
    // What the editor takes from the control inputs, a layer above it, which
    // register it when they make a device: the devices that read and write
    // the packed show's members 4 to 8 (DMX, MIDI, keyboard, timer, TUIO;
    // none for one that does not exist), and the keyboard's listeners, which
    // the keystone editor joins while its tab is shown (false without a
    // keyboard). Without them there are neither.
    struct input_devices {
        std::function<std::array<qvl_filesaveable*, input_device_count>()> show_members;
        std::function<bool(qvl_iolistener* listener, bool listen)> keyboard_listening;
    };
    static void set_input_devices(input_devices devices);
    bool save_file(const wxFileName& file_name) override;
    // Once the packed show's documents loaded, whichever way it was asked
    // for, the show belongs to it: the window title names it (qvl_packedshow),
    // and Exit's Save saves it.
    bool load_file(const wxFileName& file_name) override;
    // Loads the packed show as load_from does, for a request from outside,
    // which the frame step runs: the archive is read on a thread
    // (qvl_packedshow::request), and each of its documents loads in a frame
    // step of its own once all of them checked out, when the packed show
    // becomes the editor's file.
    bool load_in_steps(const wxString& path);

    // ---- Kiosk mode ----

    // Sets the flag; presses reach no widget until the next frame has drawn
    // the label over them.
    void enter_kiosk_mode();
    bool is_kiosk_mode() const { return kiosk_mode_; }
    // While the flag is set, the tinted kiosk label over the whole canvas up
    // to the editor's top, with its caption on a plate of its own: drawn at
    // the end of the frame, in front of every widget. The editor's own
    // drawing places the label (clear) where it records the nearest hit
    // rectangle.
    void draw_kiosk_label();
    // The kiosk dialog; afterwards the flag is the negation of its leave flag.
    void run_kiosk_dialog();
    const qvl_ptr<qvl_textbutton>& kiosk_label() const { return kiosk_label_; }

    // ---- Branding ----

    // The branding picture on the live editor, made at construction when
    // /windows/branding/solvane_branding is on; empty otherwise.
    const qvl_ptr<qvl_mousesensitive_texture_button>& branding() const { return branding_; }

    // The keystone pass of the output stage: the keystone editor warps the
    // composite bound on texture unit 0 into the target texture, blending
    // with source alpha and depth testing on. Without an editor nothing is
    // drawn.
    static void render_keystone_output(GLuint target);

protected:
    // The window title names the packed show saved.
    void own_file_saved() override;
    // While load_in_steps loads: the packed show is read on a thread.
    bool began_load_in_steps(const wxString& path) override;

private:
    // Places a new clip at the first of a few steps up and to the right from
    // (x, y) that no clip in use stands on, so that every clip shows beside
    // the ones before it; when all are taken, the steps start over.
    void place_new_clip(qvl_clip& clip, float x, float y) const;
    void trigger_preload(int link_id, float value);
    // The warning that other machines reach the pivots, given once a run
    // when the keystone tab shows while "/osc/broadcast/" timesync is on.
    void warn_of_remote_keystrokes();
    void apply_tab_transform(float a, float b) const;
    void draw_tab_content(int kind);
    void draw_live_editor_tab();
    void draw_tab_bar();
    void draw_branding();
    void draw_kiosk_cover(const qvl_color& colour);
    void draw_kiosk_caption_plate(const wxString& caption);
    float panel_height() const;

    static inline std::atomic<qvl_editor*> instance_{nullptr};
    static inline bool keystone_warning_given_ = false;

    bool kiosk_mode_ = false;
    // While load_in_steps loads.
    bool loading_in_steps_ = false;
    qvl_ptr<qvl_textbutton> kiosk_label_;
    qvl_ptr<qvl_textbutton> new_clip_button_;

    std::vector<qvl_ptr<qvl_clip>> pool_;
    std::vector<qvl_ptr<qvl_clip>> in_use_;
    std::vector<qvl_ptr<qvl_clip>> deferred_;
    int cascade_ = 0;
    std::recursive_mutex mutex_;

    qvl_compressionprogress compression_list_;
    // "add", "swap" and "flipflop".
    std::array<qvl_ptr<qvl_commandreceiver_delayed>, 3> receivers_;
    qvl_ptr<qvl_widget> playlist_;
    qvl_preloadbank preload_bank_;
    int current_tab_ = 0;
    std::vector<int> tab_kinds_;
    std::vector<qvl_ptr<qvl_button>> tab_buttons_;
    qvl_keystone2 keystone_;
    qvl_ptr<qvl_mousesensitive_texture_button> branding_;
};
