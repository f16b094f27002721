/*
 * Gives a playlist cell its defaults and carries its fields to and from the XML element of a
 * playlist file. A new cell is cleared by its constructor, and a load then replaces only the
 * fields whose attributes are there and acceptable. Saving to a tree goes through the same write
 * method that other writers use, so there is one list of written attributes. A load ends by
 * drawing numbers from the range texts, because running the cell uses the numbers and not the
 * texts.
 */
#include "playlist/qvl_playlistitem.h"

#include "core/qvl_log.h"
#include "core/qvl_utils.h"
#include "io/qvl_wallclock.h"
#include "playlist/qvl_playlist_attributes.h"
#include "playlist/qvl_playlist_tree_writer.h"
#include "widgets/qvl_random_pool.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <string>

namespace {

const char* const element_name = "PlaylistItem";
const char* const default_play_mode = "oneshot";
// 23:59:59, the time of a cleared time condition.
const int64_t last_second_of_day_ms = 86399000;
const int64_t ms_per_second = 1000;
// Written for a date that is none or lies before 1970.
const int64_t no_date_seconds = -1;
// A file's date is taken within the years 1 to 9999 (UTC), the years a date
// shows with, and its time within the day.
const int64_t earliest_date_seconds = -62135596800; // 0001-01-01 00:00:00
const int64_t latest_date_seconds = 253402300799;   // 9999-12-31 23:59:59

// Only a number that is not negative replaces the field.
void read_count(const TiXmlElement& element, const char* name, int64_t& field)
{
    // The number goes through a local, so that a refused one never touches the field.
    int64_t value = 0;
    if (read_int32_attribute(element, name, value) && value >= 0)
        field = value;
}

// The low byte of the stored number decides.
void read_flag(const TiXmlElement& element, const char* name, bool& field)
{
    // So 256 reads as false (its low byte is 0), while 257 and -1 read as true.
    int64_t value = 0;
    if (read_int32_attribute(element, name, value))
        field = (value & 0xFF) != 0;
}

int64_t date_seconds(const std::optional<int64_t>& date)
{
    // Division drops the milliseconds: 1500 becomes 1. A stored -1 loads as -1000 ms, which is
    // written as -1 again.
    return !date || *date < 0 ? no_date_seconds : *date / ms_per_second;
}

} // namespace

qvl_playlistitem::qvl_playlistitem(qvl_playlistcontainer& owner, int cell_column, int cell_row)
    : page(owner), column(cell_column), row(cell_row)
{
    set_resizable_edges(edge_right);
    // Gives the text fields without an initialiser in the class their defaults; the DMX and MIDI
    // numbers rely on their initialisers.
    clear_cell();
}

void qvl_playlistitem::set_place(int new_column, int new_row)
{
    column = new_column;
    row = new_row;
}

qvl_ptr<qvl_widget> qvl_playlistitem::self()
{
    return qvl_ptr<qvl_widget>(this);
}

// The layer pointer is left alone too; release_layer is what drops it. As the range texts stay, a
// later draw can replace the no_preload set here.
void qvl_playlistitem::clear_cell()
{
    set_text(wxString());
    type = type_none;
    fade_in_time = 1000;
    fade_out_time = 1000;
    repeat_playback = 0;
    clear_on_end = true;
    clear_after_fade = false;
    clip_play_mode = default_play_mode;
    clip_trigger_mode = mode_manual;
    preload_trigger_text_or_media = source_media;
    io_command.clear();
    keystone_filename.clear();
    preload_index = no_preload;
    preload_title_text_string.clear();
    cond_jump_amount = 0;
    cond_jump_name.clear();
    auto_step_started_ms = 0;
    fade_target_time = 1000;
    fade_target_value = 0;
    cond_switch_token = token_before;
    cond_backforth_token = token_go_back;
    // Rounded down to a whole second, since files store seconds: the default then survives a save
    // and a load unchanged.
    cond_date_token = qvl_wallclock::now() / ms_per_second * ms_per_second;
    cond_time_token = last_second_of_day_ms;
    condition_fired = false;
    drop_marker = false;
    waiting = false;
}

void qvl_playlistitem::pick_preload_index()
{
    // The drawn number is not checked here; preload_clip refuses one that names no place. An empty
    // text keeps the number that was loaded or set.
    if (!preload_index_string.empty())
        preload_index = pick_value_from_spec(preload_index_string);
}

void qvl_playlistitem::pick_jump_amount()
{
    // Drawn on loading and again after each relative jump, so the amount for the next jump is
    // known beforehand.
    if (!cond_jump_amount_string.empty())
        cond_jump_amount = pick_value_from_spec(cond_jump_amount_string);
}

bool qvl_playlistitem::is_token(const wxString& text, const char* word)
{
    // The translation is looked up at each call, so it is that of the language in use now. The
    // comparison is exact, case included.
    return text == word || text == wxGetTranslation(word);
}

// The words as files store them first: a translation is looked up only for
// a word that is none of them (each cell of a playlist file asks twice).
wxString qvl_playlistitem::untranslated_token(const wxString& text)
{
    const char* const words[] = {token_after, token_before, token_go_to, token_go_forward, token_go_back};
    for (const char* word : words) {
        if (text == word)
            return word;
    }
    // If two words share a translation, the earlier one in the list wins. A text that matches
    // nothing is returned as it is, so an unknown word survives a load and a save.
    for (const char* word : words) {
        if (text == wxGetTranslation(word))
            return word;
    }
    return text;
}

// ---- File element ----

void qvl_playlistitem::save_xml(TiXmlElement& parent)
{
    qvl_playlist_tree_writer writer(parent);
    write(writer);
}

// Attributes belong between start and end. A new field needs a line here and a matching read in
// read_fields, or it is lost on the next save and load.
void qvl_playlistitem::write(qvl_playlist_writer& writer)
{
    writer.start(element_name);
    writer.int_attribute("PosCol", column);
    writer.int_attribute("PosRow", row);
    writer.int_attribute("Type", type);
    writer.int_attribute("FadeInTime", static_cast<int32_t>(fade_in_time));
    writer.int_attribute("FadeOutTime", static_cast<int32_t>(fade_out_time));
    // The number last drawn is written beside its range text; on loading, a text that is not empty
    // draws afresh and overrides it.
    writer.int_attribute("PreloadIndex", static_cast<int32_t>(preload_index));
    writer.text_attribute("PreloadTriggerTextOrMedia", preload_trigger_text_or_media);
    writer.text_attribute("PreloadTitleTextString", preload_title_text_string);
    writer.int_attribute("ClearOnEnd", clear_on_end ? 1 : 0);
    writer.int_attribute("ClearAfterFade", clear_after_fade ? 1 : 0);
    writer.int_attribute("FadeTargetTime", static_cast<int32_t>(fade_target_time));
    writer.int_attribute("RepeatPlayback", static_cast<int32_t>(repeat_playback));
    writer.int_attribute("DMXChannel", static_cast<int32_t>(dmx_channel));
    writer.int_attribute("DMXValue", static_cast<int32_t>(dmx_value));
    writer.int_attribute("MIDIDevice", static_cast<int32_t>(midi_device));
    writer.int_attribute("MIDIChannel", static_cast<int32_t>(midi_channel));
    writer.int_attribute("MIDIValue", static_cast<int32_t>(midi_value));
    writer.attribute("FadeTargetValue", format_xml_double(fade_target_value).c_str());
    writer.text_attribute("Comment", get_text());
    writer.text_attribute("IOCommand", io_command);
    writer.text_attribute("ClipPlayMode", clip_play_mode);
    writer.text_attribute("ClipTriggerMode", clip_trigger_mode);
    writer.text_attribute("KeystoneFilename", keystone_filename);
    writer.text_attribute("PreloadIndexString", preload_index_string);
    writer.text_attribute("CondBackforthToken", cond_backforth_token);
    writer.int_attribute("CondJumpAmount", static_cast<int32_t>(cond_jump_amount));
    writer.text_attribute("CondJumpName", cond_jump_name);
    writer.text_attribute("CondJumpAmountString", cond_jump_amount_string);
    writer.text_attribute("CondSwitchToken", cond_switch_token);
    writer.text_attribute("CondActionToken", cond_action_token);
    // Seconds are passed without a cut to 32 bits, which dates after January 2038 would exceed;
    // read_fields reads both values as 64-bit numbers.
    writer.int_attribute("CondDateToken", date_seconds(cond_date_token));
    writer.int_attribute("CondTimeToken", cond_time_token / ms_per_second);
    writer.end();
}

void qvl_playlistitem::load_xml(const TiXmlElement* element, int64_t)
{
    if (!element)
        return;
    // No exception leaves this method, so one bad cell does not stop its caller. Fields read
    // before the failure keep their new values.
    try {
        read_fields(*element);
    } catch (...) {
        // Places count from 0 inside and from 1 in messages: column 0, row 2 is reported as (1,
        // 3).
        QVL_ERROR(wxString::Format(_("qvl_playlistitem::load : cannot load") + " (%d, %d)", column + 1, row + 1));
    }
}

void qvl_playlistitem::read_fields(const TiXmlElement& element)
{
    if (const char* comment = element.Attribute("Comment"))
        set_text(playlist_text(comment));
    // Pairs each attribute with the address of its field. The range texts must be read here,
    // before the draws at the end use them.
    const std::pair<const char*, wxString*> texts[] = {
        {"IOCommand", &io_command},
        {"ClipPlayMode", &clip_play_mode},
        {"ClipTriggerMode", &clip_trigger_mode},
        {"KeystoneFilename", &keystone_filename},
        {"CondBackforthToken", &cond_backforth_token},
        {"CondSwitchToken", &cond_switch_token},
        {"CondActionToken", &cond_action_token},
        {"PreloadIndexString", &preload_index_string},
        {"CondJumpAmountString", &cond_jump_amount_string},
        {"CondJumpName", &cond_jump_name},
        {"PreloadTriggerTextOrMedia", &preload_trigger_text_or_media},
        {"PreloadTitleTextString", &preload_title_text_string},
    };
    for (const auto& [name, field] : texts)
        read_text_attribute(element, name, *field);
    // Done right after reading, so that the next save writes the untranslated words whatever
    // language the file held.
    cond_backforth_token = untranslated_token(cond_backforth_token);
    cond_switch_token = untranslated_token(cond_switch_token);

    // The reader needs a 64-bit variable while type has 32 bits. A number outside cell_type is
    // kept, and run does nothing for it.
    int64_t number = type;
    if (read_int32_attribute(element, "Type", number))
        type = static_cast<int32_t>(number);
    // Negative times are accepted here; fade_opacity treats them like 0 and ends the fade at once.
    for (const auto& [name, field] : {std::pair{"FadeInTime", &fade_in_time}, std::pair{"FadeOutTime", &fade_out_time},
                                      std::pair{"FadeTargetTime", &fade_target_time}})
        read_int32_attribute(element, name, *field);
    // The negative no_preload that write stores is refused here, so a cleared cell simply keeps
    // its own no_preload.
    read_count(element, "PreloadIndex", preload_index);
    read_flag(element, "ClearOnEnd", clear_on_end);
    read_flag(element, "ClearAfterFade", clear_after_fade);
    read_int32_attribute(element, "CondJumpAmount", cond_jump_amount);
    read_int32_attribute(element, "RepeatPlayback", repeat_playback);
    for (const auto& [name, field] : {std::pair{"DMXChannel", &dmx_channel}, std::pair{"DMXValue", &dmx_value},
                                      std::pair{"MIDIDevice", &midi_device}, std::pair{"MIDIChannel", &midi_channel},
                                      std::pair{"MIDIValue", &midi_value}})
        read_count(element, name, *field);

    // Shared by both reads below; each uses it only after its own read succeeded. The range checks
    // also keep the multiplication by 1000 far from overflow.
    int64_t seconds = 0;
    if (read_int64_attribute(element, "CondDateToken", seconds) && seconds >= earliest_date_seconds &&
        seconds <= latest_date_seconds)
        cond_date_token = seconds * ms_per_second;
    if (read_int64_attribute(element, "CondTimeToken", seconds) && seconds >= 0 &&
        seconds <= last_second_of_day_ms / ms_per_second)
        cond_time_token = seconds * ms_per_second;
    read_double_attribute(element, "FadeTargetValue", fade_target_value);
    // Has to follow the reads of both the numbers and the texts: a stored index of 5 with the text
    // "3-3" ends as 3.
    pick_preload_index();
    pick_jump_amount();
}
