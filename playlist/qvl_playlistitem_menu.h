#pragma once
// The pop-up menu of a playlist cell: sets the cell's type, clears it, or
// asks its page to insert or remove a cell, a row or a column at its place.
// While the menu is open its handler sits first in the main window's
// handler chain, so a chosen command reaches the cell that opened it.
#include <wx/event.h>

class wxMenu;
class qvl_playlistitem;

class qvl_playlistitem_menu : public wxEvtHandler {
public:
    enum command_id {
        id_trigger = 20000,
        id_fade = 20001,
        id_stop_column = 20002,
        id_auto_step = 20003,
        id_io_command = 20004,
        id_keystone = 20005,
        id_dmx = 20006,
        id_midi = 20007,
        id_time_condition = 20008,
        id_date_condition = 20009,
        id_insert_cell = 20010,
        id_insert_row = 20011,
        id_remove_cell = 20012,
        id_remove_row = 20013,
        id_insert_column = 20014,
        id_remove_column = 20015,
        id_clear = 20016,
    };

    explicit qvl_playlistitem_menu(qvl_playlistitem& cell);

    // The menu with its submenus; the caller owns it.
    static wxMenu* build();
    // Pops the menu up at the pointer over the main window and runs the
    // chosen command; nothing without a main window.
    void pop_up();
    // Runs a command of the menu on the cell.
    void run(int id);

private:
    void on_command(wxCommandEvent& event) { run(event.GetId()); }

    qvl_playlistitem& cell;
};
