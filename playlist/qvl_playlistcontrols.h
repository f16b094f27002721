#pragma once
// The property controls of the playlist's cells: one set of 28 controls that
// every cell shares. The first cell that is made builds them (reading the
// fade limits /windows/misc/playlistgrid max_fade_time and
// max_fade_time_step then), the last one that goes deletes them. The cell
// that the page selects binds them to itself and the playlist draws them in
// its property panel, laid out by the cell's type.
//
// Main thread only.
#include "widgets/qvl_ptr.h"

#include <wx/arrstr.h>

#include <memory>
#include <vector>

class qvl_choice;
class qvl_choice2;
class qvl_deletebutton;
class qvl_editabletextbutton;
class qvl_filenamebutton;
class qvl_intcontrol;
class qvl_slider_ext;
class qvl_textbutton;
class qvl_texturedbutton;
class qvl_widget;

class qvl_playlistcontrols {
public:
    // Held by every cell for its lifetime: the first builds the controls,
    // the last gives them back to the widget registry.
    class user {
    public:
        user();
        ~user();
        user(const user&) = delete;
        user& operator=(const user&) = delete;
    };

    // Link ids between the controls and the bound cell.
    enum link : int {
        link_preload_index = 0,
        link_text_or_media = 1,
        link_title_text = 2,
        link_play_mode = 3,
        link_trigger_mode = 4,
        link_fade_in = 5,
        link_fade_out = 6,
        link_repeat = 7,
        link_clear_on_end = 8,
        link_clear_after_fade = 9,
        link_io_command = 10,
        link_dmx_channel = 11,
        link_dmx_value = 12,
        link_midi_device = 13,
        link_midi_channel = 14,
        link_midi_value = 15,
        link_keystone_file = 16,
        link_keystone_clear = 17,
        link_fade_target_time = 18,
        link_fade_target_value = 19,
        link_cond_date = 20,
        link_cond_time = 21,
        link_cond_switch = 22,
        link_cond_backforth = 23,
        link_cond_jump_amount = 24,
        link_cond_jump_name = 25,
    };
    // How many controls make the set.
    static constexpr int control_count = 28;

    // The controls while a cell exists; throws "Null pointer" otherwise.
    static qvl_playlistcontrols& get();
    static bool exist() { return static_cast<bool>(instance()); }
    // The cells that hold the controls.
    static int live_cells() { return cells(); }

    ~qvl_playlistcontrols();
    qvl_playlistcontrols(const qvl_playlistcontrols&) = delete;
    qvl_playlistcontrols& operator=(const qvl_playlistcontrols&) = delete;

    // Every control, in the order of their making.
    std::vector<qvl_ptr<qvl_widget>> all() const;
    // The controls that bind_panel links, each with its link id, in the
    // order of linking.
    std::vector<std::pair<qvl_ptr<qvl_widget>, int>> linked() const;

    qvl_ptr<qvl_choice> clear_on_end_check;
    qvl_ptr<qvl_choice> clear_after_fade_check;
    qvl_ptr<qvl_choice2> play_mode_choice;
    qvl_ptr<qvl_choice2> trigger_mode_choice;
    qvl_ptr<qvl_choice2> text_or_media_choice;
    qvl_ptr<qvl_editabletextbutton> title_text_button;
    qvl_ptr<qvl_intcontrol> fade_in_control;
    qvl_ptr<qvl_intcontrol> fade_out_control;
    qvl_ptr<qvl_intcontrol> preload_index_control;
    qvl_ptr<qvl_intcontrol> repeat_control;
    qvl_ptr<qvl_intcontrol> fade_target_time_control;
    qvl_ptr<qvl_slider_ext> fade_target_value_slider;
    qvl_ptr<qvl_textbutton> label_button;
    qvl_ptr<qvl_editabletextbutton> io_command_button;
    qvl_ptr<qvl_intcontrol> dmx_channel_control;
    qvl_ptr<qvl_intcontrol> dmx_value_control;
    qvl_ptr<qvl_intcontrol> midi_device_control;
    qvl_ptr<qvl_intcontrol> midi_channel_control;
    qvl_ptr<qvl_intcontrol> midi_value_control;
    qvl_ptr<qvl_texturedbutton> preview_button;
    qvl_ptr<qvl_filenamebutton> keystone_file_button;
    qvl_ptr<qvl_deletebutton> keystone_clear_button;
    qvl_ptr<qvl_choice2> cond_switch_choice;
    qvl_ptr<qvl_textbutton> cond_date_button;
    qvl_ptr<qvl_textbutton> cond_time_button;
    qvl_ptr<qvl_choice2> cond_backforth_choice;
    qvl_ptr<qvl_intcontrol> cond_jump_amount_control;
    qvl_ptr<qvl_textbutton> cond_jump_name_button;

    // The items of the drop-down choices; the condition words translated.
    wxArrayString play_mode_items;
    wxArrayString trigger_mode_items;
    wxArrayString text_or_media_items;
    wxArrayString cond_switch_items;
    wxArrayString cond_backforth_items;

private:
    qvl_playlistcontrols();
    void create();
    void configure();
    void configure_choices();

    static std::unique_ptr<qvl_playlistcontrols>& instance();
    static int& cells();
};
