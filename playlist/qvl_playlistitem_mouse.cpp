// A playlist cell edited with the mouse: selection, drag and drop onto
// other cells and the beat panel, the column width and the pop-up menu.
#include "playlist/qvl_playlistitem.h"

#include "core/qvl_log.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem_menu.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// The widget under the pointer while another one holds the mouse.
qvl_widget* hover_widget()
{
    // Null when there is no registry or nothing is under the pointer. The result is borrowed, for
    // use within the current event only.
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    return registry ? registry->hover().get() : nullptr;
}

} // namespace

// While a button is held, the events go to the cell where the drag began, so this is the source
// and the widget under the pointer is the possible target.
void qvl_playlistitem::on_mouse(qvl_mouseevent& event)
{
    qvl_textbutton::on_mouse(event);
    qvl_widget* hover = hover_widget();
    switch (event.state) {
    case qvl_mouse::drag:
        // The kind is tested before the cast, so the result is used without a check for null. The
        // marked cell takes the mark back itself when it is drawn without the pointer inside.
        if (hover && hover != this && hover->get_type() == qvl_kind_playlistitem)
            dynamic_cast<qvl_playlistitem*>(hover)->drop_marker = true;
        break;
    case qvl_mouse::press:
    case qvl_mouse::right_press:
        // Either button selects, so the cell is already the selected one when the right button's
        // release opens its menu.
        page.set_selected_cell(qvl_ptr<qvl_playlistitem>(this));
        break;
    case qvl_mouse::release:
        // A release on the cell itself is a plain click, not a drop.
        if (!hover || hover == this)
            break;
        // An empty cell cannot be dropped onto another, so it never wipes the target.
        if (hover->get_type() == qvl_kind_playlistitem && type != type_none) {
            qvl_playlistitem& target = *dynamic_cast<qvl_playlistitem*>(hover);
            target.transfer_from(*this);
            // The selection follows the content to its new place.
            page.set_selected_cell(qvl_ptr<qvl_playlistitem>(&target));
        } else if (hover->get_type() == qvl_kind_linksunten) {
            clear_cell();
        }
        break;
    case qvl_mouse::right_release:
        // The temporary lives until pop_up() returns, which is as long as the main window refers
        // to it.
        qvl_playlistitem_menu(*this).pop_up();
        break;
    default:
        break;
    }
}

void qvl_playlistitem::on_resize(const qvl_floatrect& box)
{
    // The width belongs to the column, so the page applies it; a change of height is not passed
    // on.
    page.set_column_width(column, box.x2 - box.x1);
}

// The cells as they were come back, as a file gives them, when the
// playlist's file would pass its bounds: the page is not rebuilt, as the
// source cell's own mouse handling runs this.
void qvl_playlistitem::transfer_from(qvl_playlistitem& source)
{
    // Both cells are saved before anything changes, the target first and the source second; the
    // way back below relies on this order.
    TiXmlElement before("cells");
    save_xml(before);
    source.save_xml(before);
    copy_fields(source);
    // With Shift held the source stays and the drop copies; otherwise it moves.
    if (!wxGetKeyState(WXK_SHIFT))
        source.clear_cell();
    qvl_playlist& playlist = page.get_playlist();
    const wxString fault = playlist.size_fault();
    // The size is judged with the change already made, and a drop that fits becomes one undo step
    // covering both cells.
    if (fault.empty()) {
        playlist.record_undo();
        return;
    }
    const TiXmlElement* target_before = before.FirstChildElement();
    // Each cell is emptied before its saved element is loaded, so the values just copied do not
    // linger beneath the old ones.
    clear_cell();
    load_xml(target_before, 0);
    source.clear_cell();
    source.load_xml(target_before->NextSiblingElement(), 0);
    QVL_ERROR(_("The cell was not copied: ") + fault);
}

// Copies the content field by field, so a new property of a cell must be added here or a drop
// loses it. The target keeps its own page and place, and passing states such as waiting, the fired
// mark and the start of an auto step are not carried over.
void qvl_playlistitem::copy_fields(const qvl_playlistitem& source)
{
    set_text(source.get_text());
    type = source.type;
    fade_in_time = source.fade_in_time;
    fade_out_time = source.fade_out_time;
    repeat_playback = source.repeat_playback;
    dmx_channel = source.dmx_channel;
    dmx_value = source.dmx_value;
    midi_device = source.midi_device;
    midi_channel = source.midi_channel;
    midi_value = source.midi_value;
    clear_on_end = source.clear_on_end;
    clear_after_fade = source.clear_after_fade;
    clip_play_mode = source.clip_play_mode;
    clip_trigger_mode = source.clip_trigger_mode;
    preload_trigger_text_or_media = source.preload_trigger_text_or_media;
    io_command = source.io_command;
    keystone_filename = source.keystone_filename;
    preload_index = source.preload_index;
    preload_index_string = source.preload_index_string;
    preload_title_text_string = source.preload_title_text_string;
    cond_jump_amount = source.cond_jump_amount;
    cond_jump_name = source.cond_jump_name;
    cond_jump_amount_string = source.cond_jump_amount_string;
    fade_target_time = source.fade_target_time;
    fade_target_value = source.fade_target_value;
    cond_switch_token = source.cond_switch_token;
    cond_action_token = source.cond_action_token;
    cond_backforth_token = source.cond_backforth_token;
    cond_date_token = source.cond_date_token;
    cond_time_token = source.cond_time_token;
}
