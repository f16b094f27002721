#include "playlist/qvl_playlistitem.h"

#include "core/qvl_log.h"
#include "core/qvl_utils.h"
#include "io/qvl_wallclock.h"
#include "playlist/qvl_playlist_attributes.h"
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
// Dates as seconds that turn into milliseconds without overflow.
const int64_t largest_date_seconds = INT64_MAX / ms_per_second;

// Only a number that is not negative replaces the field.
void read_count(const TiXmlElement& element, const char* name, int64_t& field)
{
    int64_t value = 0;
    if (read_int32_attribute(element, name, value) && value >= 0)
        field = value;
}

// The low byte of the stored number decides.
void read_flag(const TiXmlElement& element, const char* name, bool& field)
{
    int64_t value = 0;
    if (read_int32_attribute(element, name, value))
        field = (value & 0xFF) != 0;
}

int64_t date_seconds(const std::optional<int64_t>& date)
{
    return !date || *date < 0 ? no_date_seconds : *date / ms_per_second;
}

} // namespace

qvl_playlistitem::qvl_playlistitem(qvl_playlistcontainer& owner, int cell_column, int cell_row)
    : page(owner), column(cell_column), row(cell_row)
{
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
    cond_date_token = qvl_wallclock::now() / ms_per_second * ms_per_second;
    cond_time_token = last_second_of_day_ms;
    condition_fired = false;
    drop_marker = false;
    waiting = false;
}

void qvl_playlistitem::pick_preload_index()
{
    if (!preload_index_string.empty())
        preload_index = pick_value_from_spec(preload_index_string);
}

void qvl_playlistitem::pick_jump_amount()
{
    if (!cond_jump_amount_string.empty())
        cond_jump_amount = pick_value_from_spec(cond_jump_amount_string);
}

bool qvl_playlistitem::is_token(const wxString& text, const char* word)
{
    return text == word || text == wxGetTranslation(word);
}

wxString qvl_playlistitem::untranslated_token(const wxString& text)
{
    for (const char* word : {token_after, token_before, token_go_to, token_go_forward, token_go_back}) {
        if (is_token(text, word))
            return word;
    }
    return text;
}

// ---- File element ----

void qvl_playlistitem::save_xml(TiXmlElement& parent)
{
    auto* element = new TiXmlElement(element_name);
    parent.LinkEndChild(element);
    write_int_attribute(*element, "PosCol", column);
    write_int_attribute(*element, "PosRow", row);
    write_int_attribute(*element, "Type", type);
    write_int_attribute(*element, "FadeInTime", static_cast<int32_t>(fade_in_time));
    write_int_attribute(*element, "FadeOutTime", static_cast<int32_t>(fade_out_time));
    write_int_attribute(*element, "PreloadIndex", static_cast<int32_t>(preload_index));
    write_text_attribute(*element, "PreloadTriggerTextOrMedia", preload_trigger_text_or_media);
    write_text_attribute(*element, "PreloadTitleTextString", preload_title_text_string);
    write_int_attribute(*element, "ClearOnEnd", clear_on_end ? 1 : 0);
    write_int_attribute(*element, "ClearAfterFade", clear_after_fade ? 1 : 0);
    write_int_attribute(*element, "FadeTargetTime", static_cast<int32_t>(fade_target_time));
    write_int_attribute(*element, "RepeatPlayback", static_cast<int32_t>(repeat_playback));
    write_int_attribute(*element, "DMXChannel", static_cast<int32_t>(dmx_channel));
    write_int_attribute(*element, "DMXValue", static_cast<int32_t>(dmx_value));
    write_int_attribute(*element, "MIDIDevice", static_cast<int32_t>(midi_device));
    write_int_attribute(*element, "MIDIChannel", static_cast<int32_t>(midi_channel));
    write_int_attribute(*element, "MIDIValue", static_cast<int32_t>(midi_value));
    element->SetAttribute("FadeTargetValue", format_xml_double(fade_target_value).c_str());
    write_text_attribute(*element, "Comment", get_text());
    write_text_attribute(*element, "IOCommand", io_command);
    write_text_attribute(*element, "ClipPlayMode", clip_play_mode);
    write_text_attribute(*element, "ClipTriggerMode", clip_trigger_mode);
    write_text_attribute(*element, "KeystoneFilename", keystone_filename);
    write_text_attribute(*element, "PreloadIndexString", preload_index_string);
    write_text_attribute(*element, "CondBackforthToken", cond_backforth_token);
    write_int_attribute(*element, "CondJumpAmount", static_cast<int32_t>(cond_jump_amount));
    write_text_attribute(*element, "CondJumpName", cond_jump_name);
    write_text_attribute(*element, "CondJumpAmountString", cond_jump_amount_string);
    write_text_attribute(*element, "CondSwitchToken", cond_switch_token);
    write_text_attribute(*element, "CondActionToken", cond_action_token);
    write_int_attribute(*element, "CondDateToken", date_seconds(cond_date_token));
    write_int_attribute(*element, "CondTimeToken", cond_time_token / ms_per_second);
}

void qvl_playlistitem::load_xml(const TiXmlElement* element, int64_t)
{
    if (!element)
        return;
    try {
        read_fields(*element);
    } catch (...) {
        QVL_ERROR(wxString::Format(_("qvl_playlistitem::load : cannot load") + " (%d, %d)", column + 1, row + 1));
    }
}

void qvl_playlistitem::read_fields(const TiXmlElement& element)
{
    if (const char* comment = element.Attribute("Comment"))
        set_text(playlist_text(comment));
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
    cond_backforth_token = untranslated_token(cond_backforth_token);
    cond_switch_token = untranslated_token(cond_switch_token);

    int64_t number = type;
    if (read_int32_attribute(element, "Type", number))
        type = static_cast<int32_t>(number);
    for (const auto& [name, field] : {std::pair{"FadeInTime", &fade_in_time}, std::pair{"FadeOutTime", &fade_out_time},
                                      std::pair{"FadeTargetTime", &fade_target_time}})
        read_int32_attribute(element, name, *field);
    read_count(element, "PreloadIndex", preload_index);
    read_flag(element, "ClearOnEnd", clear_on_end);
    read_flag(element, "ClearAfterFade", clear_after_fade);
    read_int32_attribute(element, "CondJumpAmount", cond_jump_amount);
    read_int32_attribute(element, "RepeatPlayback", repeat_playback);
    for (const auto& [name, field] : {std::pair{"DMXChannel", &dmx_channel}, std::pair{"DMXValue", &dmx_value},
                                      std::pair{"MIDIDevice", &midi_device}, std::pair{"MIDIChannel", &midi_channel},
                                      std::pair{"MIDIValue", &midi_value}})
        read_count(element, name, *field);

    int64_t seconds = 0;
    if (read_int64_attribute(element, "CondDateToken", seconds) && seconds <= largest_date_seconds &&
        seconds >= -largest_date_seconds)
        cond_date_token = seconds * ms_per_second;
    if (read_int64_attribute(element, "CondTimeToken", seconds) && seconds <= largest_date_seconds &&
        seconds >= -largest_date_seconds)
        cond_time_token = seconds * ms_per_second;
    read_double_attribute(element, "FadeTargetValue", fade_target_value);
    pick_preload_index();
    pick_jump_amount();
}
