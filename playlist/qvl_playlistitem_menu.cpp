/*
 * Builds the pop-up menu of a playlist cell from constant tables and carries out the command
 * chosen from it. Some tables describe what the menu shows, others what a command does, and the
 * two sides are joined only by the command ids. pop_up() puts the handler in front of the main
 * window's own while the menu is open; a choice then arrives through the bound event in run(),
 * which changes the cell or passes the request to its page.
 */
#include "playlist/qvl_playlistitem_menu.h"

#include "core/qvl_shell.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/window.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <memory>

namespace {

// Label and help are kept untranslated and go through the translation when a menu is built. The
// order of a table is the order on the screen.
struct menu_item {
    int id;
    const char* label;
    const char* help;
};

// The type commands: the type each one gives and whether it records an
// undo step.
struct type_command {
    int id;
    int32_t type;
    bool undo;
};

// The grid commands and the edit_grid flags each one passes.
struct grid_command {
    int id;
    // False means remove. With neither of the two flags below set, the command concerns the single
    // cell.
    bool insert;
    bool whole_row;
    bool whole_column;
};

using ids = qvl_playlistitem_menu;
using cell_types = qvl_playlistitem;

// An id listed here is handled before the grid commands are looked at, so it must not appear in
// both tables.
const type_command type_commands[] = {
    {ids::id_trigger, cell_types::type_trigger, true},
    {ids::id_fade, cell_types::type_fade, true},
    {ids::id_stop_column, cell_types::type_clear, true},
    {ids::id_auto_step, cell_types::type_auto_step, true},
    {ids::id_io_command, cell_types::type_io_command, true},
    {ids::id_keystone, cell_types::type_keystone, true},
    {ids::id_dmx, cell_types::type_dmx, false},
    {ids::id_midi, cell_types::type_midi, false},
    {ids::id_time_condition, cell_types::type_time_condition, true},
    {ids::id_date_condition, cell_types::type_date_condition, true},
};

const grid_command grid_commands[] = {
    {ids::id_insert_cell, true, false, false},  {ids::id_remove_cell, false, false, false},
    {ids::id_insert_row, true, true, false},    {ids::id_remove_row, false, true, false},
    {ids::id_insert_column, true, false, true}, {ids::id_remove_column, false, false, true},
};

const menu_item top_items[] = {
    {ids::id_trigger, "Trigger a preload clip", "Use this to trigger a clip"},
    {ids::id_fade, "Start fade", "Use this to set a clip fade"},
    {ids::id_stop_column, "Stop clips in this column", "Use this to stop and remove all running clips "},
    {ids::id_auto_step, "Make auto step", "Use this to step after certain time"},
    {ids::id_clear, "Clear this cel", "Use this to clear this cel"},
};

const menu_item io_items[] = {
    {ids::id_io_command, "Send I/O command", "Issue an I/O command"},
    {ids::id_dmx, "Send DMX value", "Send a signal to a DMX device"},
    {ids::id_midi, "Send MIDI value", "Send a signal to a MIDI device"},
    {ids::id_keystone, "Load a keystone file", "Load a keystone file"},
};

const menu_item condition_items[] = {
    {ids::id_time_condition, "Create a time condition", "Create a Time Condition"},
    {ids::id_date_condition, "Create a date condition", "Create a Date Condition"},
};

const menu_item grid_items[] = {
    {ids::id_insert_cell, "Insert cel", "Use this to insert a cel"},
    {ids::id_remove_cell, "Remove cel", "Use this to remove a cel"},
    {ids::id_insert_row, "Insert row", "Use this to insert a row"},
    {ids::id_remove_row, "Remove row", "Use this to remove a row"},
    {ids::id_insert_column, "Insert column", "Use this to insert a column"},
    {ids::id_remove_column, "Remove column", "Use this to remove a column"},
};

// The array's size is deduced, so a table can grow without a count to keep in step.
template <size_t n>
void append_items(wxMenu& menu, const menu_item (&items)[n])
{
    for (const menu_item& item : items)
        menu.Append(item.id, wxGetTranslation(item.label), wxGetTranslation(item.help));
}

template <size_t n>
void append_submenu(wxMenu& menu, const char* label, const char* help, const menu_item (&items)[n])
{
    // The parent menu takes ownership when the submenu is appended and deletes it along with
    // itself, so it is not freed here. The entry needs no id of its own as it only opens the
    // submenu.
    wxMenu* submenu = new wxMenu;
    append_items(*submenu, items);
    menu.Append(wxID_ANY, wxGetTranslation(label), submenu, wxGetTranslation(help));
}

} // namespace

qvl_playlistitem_menu::qvl_playlistitem_menu(qvl_playlistitem& owner) : cell(owner)
{
    // One binding covers the whole range from 20000 to 20016. A new command must get an id within
    // these two ends, or its event never reaches run().
    Bind(wxEVT_MENU, &qvl_playlistitem_menu::on_command, this, id_trigger, id_clear);
}

wxMenu* qvl_playlistitem_menu::build()
{
    wxMenu* menu = new wxMenu;
    append_items(*menu, top_items);
    menu->AppendSeparator();
    append_submenu(*menu, "IO commands", "Commands that send / load / trigger", io_items);
    append_submenu(*menu, "Conditions", "Commands that jump depending on date or time", condition_items);
    menu->AppendSeparator();
    append_submenu(*menu, "Change playlist", "Add / remove playlist cels", grid_items);
    return menu;
}

void qvl_playlistitem_menu::pop_up()
{
    wxWindow* frame = the_main_window();
    if (!frame)
        return;
    // A widget that still holds the mouse is made to let go before the menu takes over the
    // pointer.
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->release_capture();
    const std::unique_ptr<wxMenu> menu(build());
    // PopupMenu() returns only once the menu is closed, and the chosen command is handled while
    // this handler is still in place. The push and the pop must stay paired around it.
    frame->PushEventHandler(this);
    frame->PopupMenu(menu.get(), frame->ScreenToClient(wxGetMousePosition()));
    // False keeps the window from deleting the handler, which belongs to the caller; on_mouse()
    // makes it as a temporary.
    frame->PopEventHandler(false);
}

// Looks the id up among the type commands, then the grid commands, then compares it with the clear
// command; an id found nowhere does nothing.
void qvl_playlistitem_menu::run(int id)
{
    qvl_playlist& playlist = cell.get_page().get_playlist();
    for (const type_command& command : type_commands) {
        if (command.id != id)
            continue;
        // Only the type changes: the cell's other fields keep their values. The undo step is
        // recorded afterwards, so it holds the new type.
        cell.type = command.type;
        if (command.undo)
            playlist.record_undo();
        return;
    }
    for (const grid_command& command : grid_commands) {
        // Leaves right after the call and does not touch the cell again, since a remove command is
        // aimed at the very place this cell occupies.
        if (command.id == id)
            return cell.get_page().edit_grid(cell.get_column(), cell.get_row(), command.insert,
                                             command.whole_row, command.whole_column);
    }
    if (id == id_clear) {
        cell.clear_cell();
        playlist.record_undo();
    }
}
