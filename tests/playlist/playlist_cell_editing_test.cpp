// Editing cells: the pop-up menu's items and commands, moving and copying a
// cell onto another one, and the column width from a cell's edge.
#include "tests/playlist/qvl_playlist_test.h"

#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistitem_menu.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A menu as lines "label | help | id", submenus indented under their item,
// separators as "-".
void editing_menu_lines(const wxMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        // Separators are handled before the kind check below, because their kind is
        // wxITEM_SEPARATOR and would fail it.
        if (item->IsSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        // The kind is checked for submenu titles as well as commands, so an item turned into a
        // check or radio item fails here under its own label.
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL) << item->GetItemLabelText();
        // A submenu's title is listed as -1 whatever id it carries, so the expected lines pin ids
        // for commands only.
        const int id = item->GetSubMenu() ? -1 : item->GetId();
        // GetItemLabelText drops mnemonics and accelerators, so a change of shortcut alone does
        // not alter the line.
        lines.push_back(indent + item->GetItemLabelText().utf8_string() + " | " + item->GetHelp().utf8_string() +
                        " | " + std::to_string(id));
        // The title line is already pushed, so the submenu's own items follow it directly, two
        // spaces deeper for each level.
        if (item->GetSubMenu())
            editing_menu_lines(*item->GetSubMenu(), indent + "  ", lines);
    }
}

class playlist_cell_editing_test : public qvl_playlist_test {
protected:
    // The tests count undo steps, so recording is switched on both in the settings and on the
    // playlist, which has to exist first.
    void SetUp() override
    {
        qvl_playlist_test::SetUp();
        set_setting("/windows/misc/playlistgrid", "checkbox_playlist_undo", 1);
        playlist->set_undo_recording(true);
    }

    // Tests compare this count before and after an action, so what the set-up itself recorded does
    // not matter.
    size_t undo_steps() const { return playlist->history_size(); }

    // Runs a command by its id without showing the menu. The menu object is a temporary that is
    // gone when the call returns, while the cell may still be waiting for its deletion.
    void choose(qvl_playlistitem& cell, int id) { qvl_playlistitem_menu(cell).run(id); }
};

} // namespace

// This is a plain TEST without the playlist fixture, since the menu is built by a static method
// and needs no cell. It has to ask for the GUI itself.
TEST(playlist_cell_menu, holds_the_seventeen_commands_in_their_order_with_their_help_texts)
{
    qvl_test_gui();
    const std::unique_ptr<wxMenu> menu(qvl_playlistitem_menu::build());
    std::vector<std::string> lines;
    editing_menu_lines(*menu, "", lines);
    // The ids do not follow the order of display: 20016 comes fifth and 20005 after 20007. The two
    // spaces after "running clips" are right, as the help text itself ends with one and the
    // separator adds the other.
    const std::vector<std::string> expected = {
        "Trigger a preload clip | Use this to trigger a clip | 20000",
        "Start fade | Use this to set a clip fade | 20001",
        "Stop clips in this column | Use this to stop and remove all running clips  | 20002",
        "Make auto step | Use this to step after certain time | 20003",
        "Clear this cel | Use this to clear this cel | 20016",
        "-",
        "IO commands | Commands that send / load / trigger | -1",
        "  Send I/O command | Issue an I/O command | 20004",
        "  Send DMX value | Send a signal to a DMX device | 20006",
        "  Send MIDI value | Send a signal to a MIDI device | 20007",
        "  Load a keystone file | Load a keystone file | 20005",
        "Conditions | Commands that jump depending on date or time | -1",
        "  Create a time condition | Create a Time Condition | 20008",
        "  Create a date condition | Create a Date Condition | 20009",
        "-",
        "Change playlist | Add / remove playlist cels | -1",
        "  Insert cel | Use this to insert a cel | 20010",
        "  Remove cel | Use this to remove a cel | 20012",
        "  Insert row | Use this to insert a row | 20011",
        "  Remove row | Use this to remove a row | 20013",
        "  Insert column | Use this to insert a column | 20014",
        "  Remove column | Use this to remove a column | 20015",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(playlist_cell_editing_test, type_commands_set_only_the_type_and_all_but_dmx_and_midi_record_an_undo_step)
{
    using menu = qvl_playlistitem_menu;
    struct case_t {
        int id;
        int32_t type;
        size_t steps;
    };
    // The types are written as numbers rather than by their constants, so renumbering the
    // constants fails here. They do not follow the menu's order either: stopping a column is 4 and
    // an auto step is 3.
    const case_t cases[] = {
        {menu::id_trigger, 1, 1},  {menu::id_fade, 2, 1},      {menu::id_stop_column, 4, 1},
        {menu::id_auto_step, 3, 1}, {menu::id_io_command, 5, 1}, {menu::id_keystone, 6, 1},
        {menu::id_dmx, 9, 0},      {menu::id_midi, 10, 0},     {menu::id_time_condition, 7, 1},
        {menu::id_date_condition, 8, 1},
    };
    qvl_playlistitem& target = cell(1, 2);
    target.io_command = "kept";
    for (const case_t& c : cases) {
        // Taken anew for each command, because one cell goes through them all and the steps add
        // up.
        const size_t before = undo_steps();
        choose(target, c.id);
        EXPECT_EQ(target.type, c.type) << c.id;
        EXPECT_EQ(undo_steps() - before, c.steps) << c.id;
        EXPECT_EQ(target.io_command, "kept");
    }
    // Clearing is checked apart from the table because it also empties the command text that the
    // type commands leave alone.
    const size_t before = undo_steps();
    choose(target, menu::id_clear);
    EXPECT_EQ(target.type, qvl_playlistitem::type_none);
    EXPECT_EQ(target.io_command, "");
    EXPECT_EQ(undo_steps() - before, 1u);
}

TEST_F(playlist_cell_editing_test, a_cell_removing_its_own_row_lives_until_the_registry_s_next_pass)
{
    // This pointer does not keep the cell alive. It turns false once the cell is deleted, which is
    // how the test sees the moment of deletion.
    qvl_ptr<qvl_playlistitem> removed = page().cell_at(1, 4);
    choose(*removed, qvl_playlistitem_menu::id_remove_row);
    EXPECT_EQ(page().row_count(), 19);
    EXPECT_TRUE(removed) << "still there while its menu runs";
    // Removing the row only queues its cells for deletion. Deleting them at once would destroy the
    // cell whose command is still running.
    qvl_widgetregistry::instance()->delete_queued();
    EXPECT_FALSE(removed);
    // The cell that was in row 5 has moved up and must carry its new row number.
    EXPECT_EQ(cell(1, 4).get_row(), 4);
}

TEST_F(playlist_cell_editing_test, the_last_row_and_the_last_column_of_a_page_are_not_removed)
{
    // Two columns and one row: the only row is refused at once, while one column can still go
    // before the next is refused.
    page().resize(2, 1);
    {
        qvl_recorded_log log;
        choose(cell(0, 0), qvl_playlistitem_menu::id_remove_row);
        EXPECT_EQ(page().row_count(), 1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("last row"), wxString::npos) << log.lines[0];
    }
    // With two columns left this removal succeeds, so the refusal below comes from the count and
    // not from the command.
    choose(cell(1, 0), qvl_playlistitem_menu::id_remove_column);
    EXPECT_EQ(page().column_count(), 1);
    qvl_recorded_log log;
    choose(cell(0, 0), qvl_playlistitem_menu::id_remove_column);
    EXPECT_EQ(page().column_count(), 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("last column"), wxString::npos) << log.lines[0];
    ASSERT_TRUE(page().cell_at(0, 0)) << "a cell to right-click stays";
}

TEST_F(playlist_cell_editing_test, own_display_a_moved_cell_gives_the_target_every_field_and_a_copy_keeps_the_source)
{
    qvl_playlistitem& source = cell(0, 0);
    source.type = qvl_playlistitem::type_dmx;
    source.set_text("Licht");
    source.preload_index = qvl_playlistitem::no_preload;
    source.dmx_channel = 17;
    source.midi_device = 3;
    source.preload_index_string = "3-3";
    source.cond_date_token = 1234567; // not on a whole second
    qvl_playlistitem& target = cell(2, 5);
    target.preload_index = 5;
    // The target starts with values unlike the source's, so a field that is not carried over
    // shows.
    target.dmx_channel = 99;

    // The copy has to come first, since the move clears the source that both passes read from.
    for (bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "copy" : "move");
        qvl_hold_shift(shift);
        const size_t before = undo_steps();
        target.transfer_from(source);
        EXPECT_EQ(undo_steps() - before, 1u);
        EXPECT_EQ(target.type, qvl_playlistitem::type_dmx);
        EXPECT_EQ(target.get_text(), "Licht");
        EXPECT_EQ(target.preload_index, qvl_playlistitem::no_preload) << "an empty trigger does not fire place 5";
        EXPECT_EQ(target.dmx_channel, 17);
        EXPECT_EQ(target.midi_device, 3);
        EXPECT_EQ(target.preload_index_string, "3-3");
        EXPECT_EQ(target.cond_date_token, 1234567);
        EXPECT_EQ(target.get_column(), 2);
        EXPECT_EQ(target.get_row(), 5);
        EXPECT_EQ(source.type, shift ? qvl_playlistitem::type_dmx : qvl_playlistitem::type_none);
        EXPECT_EQ(source.dmx_channel, 17) << "clearing keeps the DMX numbers";
        // Puts a differing value back, so the second pass shows that the move overwrites it too.
        target.preload_index = 5;
    }
    // The held key outlives this test's objects, so it is released for whatever runs next.
    qvl_hold_shift(false);
}

TEST_F(playlist_cell_editing_test, a_press_or_right_press_selects_the_cell_and_an_edge_sets_its_column_s_width)
{
    for (int32_t state : {qvl_mouse::press, qvl_mouse::right_press}) {
        // The selection is emptied before each press, or the second would pass on what the first
        // one selected.
        page().set_selected_cell({});
        qvl_mouseevent event;
        event.state = state;
        cell(2, 3).on_mouse(event);
        EXPECT_EQ(page().get_selected_cell().get(), &cell(2, 3)) << state;
    }
    struct case_t {
        float x1;
        float x2;
        double width;
    };
    // The width is the distance from x1 to x2 but at least 1: 3 to 10 gives 7, 3 to 3.5 gives 0.5
    // and is raised to 1, and 3 to 1 gives -2 and is raised to 1 as well.
    for (const case_t& c : {case_t{3, 3.5f, 1}, case_t{3, 10, 7}, case_t{3, 1, 1}}) {
        cell(1, 0).on_resize({c.x1, 0, c.x2, 1});
        EXPECT_EQ(page().column_width(1), c.width) << c.x2;
    }
    // Resizing changes the column's entry in place, so there is still one width for each of the
    // page's four columns.
    EXPECT_EQ(page().get_column_widths().size(), 4u);
}
