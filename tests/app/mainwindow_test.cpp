/*
 * Runs the whole program through qvl_run_app and checks its main window from inside: the menu bar,
 * the exit question, where the window is placed and locked, where the output window goes, and the
 * update item. Nearly all tests follow one path: a temporary resource folder, a config.xml written
 * before the start where settings matter, a lambda run inside the program, and shut_down answered
 * with Yes so that the exit code comes back as 0. Menus are turned into rows and then into text,
 * so that expected and built menus compare as plain strings. What has to outlast a run goes
 * through the settings in the resource folder, which must therefore stay alive across all runs
 * that share it.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of a menu as the operator sees it: a separator, a submenu (by its
// label) or an item with its label, accelerator, id and kind.
struct menu_row {
    std::string label; // empty: separator
    // The defaults together make a separator, so menu_row{} needs no further values.
    int id = wxID_SEPARATOR;
    std::string accelerator;
    wxItemKind kind = wxITEM_NORMAL;
    bool submenu = false;
};

// The values go in by position here and in the two helpers below, so they have to keep the order
// of the fields in menu_row.
menu_row item(const std::string& label, int id, const std::string& accelerator = "")
{
    return {label, id, accelerator, wxITEM_NORMAL, false};
}

menu_row check_item(const std::string& label, int id)
{
    return {label, id, "", wxITEM_CHECK, false};
}

// The id stays wxID_ANY because wxWidgets gives a submenu entry an id of its own choosing;
// describe leaves it out of the comparison.
menu_row submenu(const std::string& label)
{
    return {label, wxID_ANY, "", wxITEM_NORMAL, true};
}

// Used both in the expected table and by rows_of, so a built separator and an expected one give
// the same text.
const menu_row separator{};

// One menu of the bar. The title keeps its ampersand, since GetMenuLabel returns the label with
// the mnemonic mark, while the rows hold labels without it.
struct menu_table {
    std::string title;
    std::vector<menu_row> rows;
};

// The order of menus and rows is part of what is checked. Submenus appear by label only; what
// Showfile holds is checked separately in the first test. The label of item 6056 is the one shown
// while no update server is set, so this table fits a start with default settings only.
const std::vector<menu_table> expected_menus = {
    {"&File",
     {item("Load", 6015, "Ctrl+L"), item("Save", 6013, "Ctrl+S"), item("Save as..", 6014, "Ctrl+Shift+S"),
      submenu("Showfile"), submenu("Recent files"), separator, item("Open movie", 6010, "Ctrl+O"), separator,
      item("Undo", 6031, "Ctrl+Z"), item("Redo", 6032, "Ctrl+Shift+Z"), item("Exit", wxID_EXIT, "Ctrl+X"),
      separator, item("Go Kiosk Mode", 6054)}},
    {"&Set",
     {item("Load Set", 6016), item("Save Set", 6011), item("Save Set as..", 6012), item("Clear Set", 6017),
      item("Import Set", 6018)}},
    {"&Preload",
     {item("Load Preload", 6036), item("Save Preload", 6039), item("Save Preload as..", 6040),
      item("Clear Preload", 6037), item("Import multiple clips..", 6038)}},
    {"&Playlist",
     {item("Load Playlist", 6041), item("Save Playlist", 6042), item("Save Playlist as..", 6043),
      item("Insert Playlist", 6044), item("Clear Playlist", 6045), item("Playlist wizard..", 6046), separator,
      item("Define time warp", 6047), item("Run time warp", 6048, "Ctrl+T"),
      item("Stop time warp", 6049, "Ctrl+Shift+T"), check_item("Do only warps", 6050)}},
    {"&Keystone", {item("Load keystone", 6030), item("Save keystone", 6028), item("Save keystone as..", 6029)}},
    {"&Capture and Screenshot",
     {check_item("Record before keystone", 6034), check_item("Record in fixed frame times", 6033), separator,
      item("Make screenshot", 6035, "Ctrl+Shift+P")}},
    {"&Settings",
     {item("IO devices - Keyboard, Midi, DMX", 6021, "Ctrl+1"),
      item("Media - Pictures, video and live media", 6026, "Ctrl+2"),
      item("Shader - Management and download", 6019, "Ctrl+3"),
      item("Windows - Output and user interface", 6027, "Ctrl+4"), item("Stability - Performance", 6022, "Ctrl+5"),
      item("Filecache - Management", 6023, "Ctrl+6"), item("Open Javascript console", 6024, "Ctrl+Shift+J"),
      item("Error and log window", 6025, "Ctrl+Shift+L"), separator, item("About Quorvelle", 6020), separator,
      item("Check for update (no update server set)", 6056), separator,
      item("Reload shaders", 6009, "Ctrl+Shift+R")}},
};

// The shortcut of an item as text such as "Ctrl+Shift+S", or an empty string when it has none.
std::string accelerator_of(const wxMenuItem& entry)
{
    // GetAccel builds a new entry at each call and hands it over to the caller, or returns null
    // for an item without a shortcut. ToRawString gives the untranslated key names, so the result
    // doesn't depend on the language of the machine.
    wxAcceleratorEntry* accelerator = entry.GetAccel();
    const std::string text = accelerator ? accelerator->ToRawString().utf8_string() : "";
    // Frees the entry that GetAccel handed over; with null this does nothing.
    delete accelerator;
    return text;
}

// The rows of a menu as built.
std::vector<menu_row> rows_of(const wxMenu& menu)
{
    std::vector<menu_row> rows;
    for (const wxMenuItem* entry : menu.GetMenuItems()) {
        // Separators and submenus are sorted out first, because only a plain item has an id,
        // accelerator and kind worth comparing. GetItemLabelText drops mnemonic marks and the
        // shortcut part, which is why the accelerator is read on its own.
        if (entry->IsSeparator())
            rows.push_back(separator);
        else if (entry->IsSubMenu())
            rows.push_back(submenu(entry->GetItemLabelText().utf8_string()));
        else
            rows.push_back({entry->GetItemLabelText().utf8_string(), entry->GetId(), accelerator_of(*entry),
                            entry->GetKind(), false});
    }
    return rows;
}

// The text that stands for a row in comparisons; a difference that isn't written here goes
// unnoticed. Load becomes "Load id 6015 [Ctrl+L]", and Do only warps becomes "Do only warps id
// 6050 [] check".
std::string describe(const menu_row& row)
{
    // Tested before the empty label, so that a submenu without a label is still told apart from a
    // separator.
    if (row.submenu)
        return "submenu " + row.label;
    if (row.label.empty())
        return "separator";
    return row.label + " id " + std::to_string(row.id) + " [" + row.accelerator + "]" +
           (row.kind == wxITEM_CHECK ? " check" : "");
}

// Keeps one text per row in the same order, so a failed comparison of two lists prints readable
// rows.
std::vector<std::string> described(const std::vector<menu_row>& rows)
{
    std::vector<std::string> texts;
    for (const menu_row& row : rows)
        texts.push_back(describe(row));
    return texts;
}

// Searches the whole bar, submenus included. An id that isn't there fails the test with its number
// and comes back as null.
const wxMenuItem* find_item(int id)
{
    const wxMenuItem* entry = the_main_frame()->GetMenuBar()->FindItem(id);
    EXPECT_NE(entry, nullptr) << "item " << id;
    return entry;
}

// Wraps the given XML in the elements around the windows settings. The argument holds whole child
// elements, such as main or misc; an empty one leaves the windows element without any, which the
// placement test uses for a start on defaults.
std::string config_with(const std::string& windows)
{
    return "<QuorvelleConfiguration20><Configuration0><windows>" + windows +
           "</windows></Configuration0></QuorvelleConfiguration20>";
}

// Sends a menu event to the main window as choosing the item does.
bool choose(int id)
{
    // The event is handled before this returns, so a modal question asked by the handler falls
    // within a wxTEST_DIALOG around the call. The result says whether a handler took the event.
    // The menu item itself isn't asked, so its enabled state plays no part.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(the_main_frame()->GetMenuBar());
    return the_main_frame()->ProcessWindowEvent(event);
}

// Moves the main window as the operator drags it and lets the move arrive:
// the window has handled it (and sprung back, when it does) on return.
void drag_main_window_to(const wxPoint& position)
{
    the_main_frame()->Move(position);
    qvl_sync_with_x_server();
}

} // namespace

// Readable geometry in failure messages (found by argument lookup).
static void PrintTo(const wxPoint& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

// Like the one for wxPoint, this has to stand in the global namespace, where wxSize is declared.
// In the unnamed namespace above, argument lookup from within gtest would not find it.
static void PrintTo(const wxSize& size, std::ostream* out)
{
    *out << size.x << " x " << size.y;
}

TEST(mainwindow, the_menu_bar_holds_every_menu_and_item_in_order)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  const wxMenuBar* bar = the_main_frame()->GetMenuBar();
                  ASSERT_NE(bar, nullptr);
                  // Has to hold before the loop, which uses the index into expected_menus for the
                  // bar as well.
                  ASSERT_EQ(bar->GetMenuCount(), expected_menus.size());
                  for (size_t i = 0; i < expected_menus.size(); ++i) {
                      const menu_table& expected = expected_menus[i];
                      EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), expected.title);
                      EXPECT_EQ(described(rows_of(*bar->GetMenu(i))), described(expected.rows)) << expected.title;
                  }
                  const wxMenu* file = bar->GetMenu(0);
                  // Positions count from zero: Load, Save and Save as.. come first, so Showfile is
                  // at 3.
                  const std::vector<std::string> showfile = described(
                      rows_of(*file->FindItemByPosition(3)->GetSubMenu()));
                  EXPECT_EQ(showfile, described({item("Load Showfile", 6051), item("Edit Showfile", 6052),
                                                 item("Create Showfile", 6053)}));
                  EXPECT_EQ(find_item(6046)->GetHelp(), "Create playlist from preloads or textfile");
                  // Every start: before keystone ticked, fixed frame times off and
                  // out of reach, only warps off.
                  EXPECT_TRUE(find_item(6034)->IsChecked());
                  EXPECT_FALSE(find_item(6033)->IsChecked());
                  EXPECT_FALSE(find_item(6033)->IsEnabled());
                  EXPECT_FALSE(find_item(6050)->IsChecked());
                  // Index 5 is Capture and Screenshot, the menu that holds items 6033 and 6034.
                  EXPECT_EQ(the_app()->capture_menu(), bar->GetMenu(5));
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// The log window's frame exists from the start but is hidden. Choosing the item must both be
// handled and bring the frame up once pending events have run.
TEST(mainwindow, the_log_window_item_shows_the_log_window)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  const wxFrame* log = the_app()->log_window()->GetFrame();
                  ASSERT_FALSE(log->IsShown());
                  EXPECT_TRUE(choose(6025));
                  qvl_run_events(100);
                  EXPECT_TRUE(log->IsShown());
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Exit asks first, unless the program runs in kiosk mode; only a Yes ends it.
TEST(mainwindow, exit_from_the_menu_asks_unless_in_kiosk_mode)
{
    struct exit_case {
        const char* kiosk_mode;
        std::vector<int> answers; // to the question, one per Exit chosen
    };
    // With kiosk mode off, Exit is chosen twice, answered first with No and then with Yes. With it
    // on there are no answers, and the empty list selects the branch that allows no dialog.
    const exit_case cases[] = {{"0", {wxID_NO, wxID_YES}}, {"1", {}}};
    for (const exit_case& tried : cases) {
        qvl_temp_resources resources;
        resources.write_settings("config.xml",
                                 config_with(std::string("<misc kiosk_mode=\"") + tried.kiosk_mode + "\"/>"));
        const std::vector<int> answers = tried.answers;
        ASSERT_EQ(qvl_run_app([answers] {
                      qvlFrame* frame = the_main_frame();
                      if (answers.empty()) {
                          // No expectation: any modal dialog fails the test.
                          wxTestingModalHook no_question(__FILE__, __LINE__, "kiosk exit");
                          choose(wxID_EXIT);
                          no_question.CheckUnmetExpectations();
                          return;
                      }
                      for (const int answer : answers) {
                          // Trivial in the first round; in the second it shows that the No before
                          // it left the same main window in place.
                          ASSERT_EQ(the_main_frame(), frame) << "running before the answer";
                          wxTEST_DIALOG(choose(wxID_EXIT), wxExpectModal<qvl_messagebox>(answer));
                          qvl_run_events(100);
                          // The frame is looked at only after a No. After a Yes the program is
                          // ending, and the pointer may no longer lead to a window.
                          if (answer == wxID_NO) {
                              EXPECT_NE(frame->canvas(), nullptr) << "a No changes nothing";
                          }
                      }
                  }),
                  0)
            << "kiosk mode " << tried.kiosk_mode;
        // Read after the run has ended. The No followed by a Yes must count as a single run: a
        // count raised at both would be stored as 2.
        EXPECT_NE(resources.read_settings("config.xml").find("runcount=\"1\""), std::string::npos)
            << "kiosk mode " << tried.kiosk_mode << ": the program shut down once";
    }
}

// With rememberorspecify at 1 the window takes posX, posY, sizeX and sizeY; at 0, or without the
// attribute, it takes the lastpos and lastsize values. Each row gives both sets different numbers,
// so a mix-up shows. The last row has no settings at all and expects the built-in place, 100, 100
// with 1024 x 650.
TEST(mainwindow, start_places_the_main_window_as_the_settings_say)
{
    struct placement_case {
        std::string main;
        wxPoint position;
        wxSize size; // the client size when specified, the outer size when remembered
        bool client;
    };
    const placement_case cases[] = {
        {"<main rememberorspecify=\"1\" posX=\"140\" posY=\"90\" sizeX=\"960\" sizeY=\"620\" lastposX=\"10\" "
         "lastposY=\"20\" lastsizeX=\"1100\" lastsizeY=\"700\"/>",
         {140, 90}, {960, 620}, true},
        {"<main rememberorspecify=\"0\" posX=\"140\" posY=\"90\" sizeX=\"960\" sizeY=\"620\" lastposX=\"30\" "
         "lastposY=\"40\" lastsizeX=\"1100\" lastsizeY=\"700\"/>",
         {30, 40}, {1100, 700}, false},
        // Unless the settings say otherwise, the window comes back where it
        // was left.
        {"<main posX=\"140\" posY=\"90\" sizeX=\"960\" sizeY=\"620\" lastposX=\"10\" lastposY=\"20\" "
         "lastsizeX=\"1150\" lastsizeY=\"700\"/>",
         {10, 20}, {1150, 700}, false},
        {"", {100, 100}, {1024, 650}, false},
    };
    for (const placement_case& tried : cases) {
        qvl_temp_resources resources;
        resources.write_settings("config.xml", config_with(tried.main));
        ASSERT_EQ(qvl_run_app([&tried] {
                      qvl_run_events(300);
                      qvlFrame* frame = the_main_frame();
                      EXPECT_EQ(frame->GetPosition(), tried.position);
                      // A specified size is that of the client area, a remembered one includes the
                      // window's frame, so each is compared with its own measure.
                      EXPECT_EQ(tried.client ? frame->GetClientSize() : frame->GetSize(), tried.size);
                      wxPoint position;
                      wxSize size;
                      // Fills both arguments. The size must equal the row's number in either
                      // meaning, client or outer.
                      qvlFrame::initial_geometry(position, size);
                      EXPECT_EQ(position, tried.position) << "the geometry the window is created with";
                      EXPECT_EQ(size, tried.size) << "the geometry the window is created with";
                      wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
                  }),
                  0)
            << tried.main;
    }
}

// The lock returns the window to posX, posY, sizeX and sizeY, the size again being that of the
// client area. The run with the lock off shows that the same move otherwise stays.
TEST(mainwindow, a_locked_main_window_springs_back_when_moved)
{
    for (const char* lock : {"1", "0"}) {
        qvl_temp_resources resources;
        resources.write_settings("config.xml",
                                 config_with(std::string("<main lock_window=\"") + lock +
                                             "\" posX=\"150\" posY=\"120\" sizeX=\"900\" sizeY=\"600\"/>"));
        const bool locked = std::string(lock) == "1";
        ASSERT_EQ(qvl_run_app([locked] {
                      qvl_run_events(300);
                      qvlFrame* frame = the_main_frame();
                      // Changed before the move so that springing back has a size to restore too:
                      // 1000 x 640 must become 900 x 600 when locked and stay when not.
                      frame->SetClientSize(1000, 640);
                      drag_main_window_to({400, 300});
                      EXPECT_EQ(frame->GetPosition(), locked ? wxPoint(150, 120) : wxPoint(400, 300));
                      EXPECT_EQ(frame->GetClientSize(), locked ? wxSize(900, 600) : wxSize(1000, 640));
                      wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
                  }),
                  0)
            << "lock_window " << lock;
    }
}

TEST(mainwindow, own_display_holding_ctrl_while_moving_escapes_the_lock)
{
    qvl_temp_resources resources;
    resources.write_settings(
        "config.xml", config_with("<main lock_window=\"1\" posX=\"150\" posY=\"120\" sizeX=\"900\" sizeY=\"600\"/>"));
    ASSERT_EQ(qvl_run_app([] {
                  qvl_run_events(300);
                  qvlFrame* frame = the_main_frame();
                  qvl_hold_control(true);
                  drag_main_window_to({400, 300});
                  // Released only after the move has been handled, which drag_main_window_to waits
                  // for; let go earlier, the window could see the move without the key and spring
                  // back.
                  qvl_hold_control(false);
                  EXPECT_EQ(frame->GetPosition(), wxPoint(400, 300));
                  wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Moved and resized windows are stored at once and come back there at the
// next start.
TEST(mainwindow, moved_and_resized_windows_come_back_where_they_were_left)
{
    // Shared by both runs below: the settings stored by the first are what the second starts from.
    qvl_temp_resources resources;
    const wxRect main_place(200, 150, 1100, 700);
    const wxRect output_place(1350, 220, 400, 300); // the client size
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_run_events(300);
                  the_main_frame()->SetSize(main_place);
                  qvlSlaveframe* output = the_app()->output_frame();
                  output->SetClientSize(output_place.GetSize());
                  output->Move(output_place.GetPosition());
                  const auto stored = [](const char* path, const char* key) {
                      return qvl_stored_number(path, key, -1);
                  };
                  // Checked while the program still runs, so the values can't come from storing at
                  // exit. The main window goes to its lastpos and lastsize keys with its outer
                  // width, 1100, the output window to posX and sizeX with its client width, 400.
                  // The vertical values are left to the second run, which compares whole positions
                  // and sizes.
                  EXPECT_TRUE(qvl_run_events_until([&] {
                      return stored("/windows/main/", "lastposX") == main_place.x &&
                             stored("/windows/main/", "lastsizeX") == main_place.width &&
                             stored("/windows/out/", "posX") == output_place.x &&
                             stored("/windows/out/", "sizeX") == output_place.width;
                  })) << "stored when changed";
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_run_events(300);
                  EXPECT_EQ(the_main_frame()->GetRect(), main_place);
                  const qvlSlaveframe* output = the_app()->output_frame();
                  EXPECT_EQ(output->GetPosition(), output_place.GetPosition());
                  EXPECT_EQ(output->GetClientSize(), output_place.GetSize());
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// A first start puts the output window beside the main window, wholly on a
// screen, and keeps that place for the next start.
TEST(mainwindow, a_first_start_puts_the_output_window_beside_the_main_window)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvl_run_events(300);
                  const wxRect main = the_main_frame()->GetRect();
                  const wxRect output = the_app()->output_frame()->GetRect();
                  EXPECT_FALSE(output.Intersects(main)) << "main " << main.x << "," << main.y << " " << main.width
                                                        << "x" << main.height << ", output " << output.x << ","
                                                        << output.y;
                  bool on_a_screen = false;
                  // One display has to contain the whole window, frame included; lying across two
                  // of them isn't enough. The client area leaves out what the desktop keeps for
                  // itself, such as panels.
                  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
                      on_a_screen = on_a_screen || wxDisplay(i).GetClientArea().Contains(output);
                  EXPECT_TRUE(on_a_screen);
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Calls place_beside directly with made-up screens, so no program has to run and the result
// doesn't depend on the displays of the machine.
TEST(mainwindow, the_output_window_goes_beside_the_main_window_where_it_fits)
{
    struct beside_case {
        const char* name;
        wxRect main;
        std::vector<wxRect> areas;
        wxPoint expected;
    };
    const wxSize size(320, 240);
    const wxRect screen(0, 0, 1920, 1200);
    // The gap is 8 pixels. On the right, x is 100 + 1024 + 8 = 1132; on the left, 800 - 320 - 8 =
    // 472. A top at 1000 would end at 1240, so it is raised to 1200 - 240 = 960. Below, y is 800 +
    // 8 = 808. On the next screen, x is 1920 + 8 = 1928. With no room left the window covers the
    // main one at 1920 - 320 = 1600, flush with the screen's edge and without a gap.
    const beside_case cases[] = {
        {"room on the right", {100, 100, 1024, 675}, {screen}, {1132, 100}},
        {"at the right edge: left of it", {800, 100, 1120, 675}, {screen}, {472, 100}},
        {"low on the screen: raised to fit", {100, 1000, 1024, 675}, {screen}, {1132, 960}},
        {"as wide as the screen: below it", {0, 0, 1920, 800}, {screen}, {0, 808}},
        {"filling its screen: on the next one", {0, 0, 1920, 1200}, {screen, {1920, 0, 1280, 1024}}, {1928, 0}},
        {"no room anywhere: the screen's top right corner", {0, 0, 1920, 1200}, {screen}, {1600, 0}},
    };
    for (const beside_case& each : cases) {
        EXPECT_EQ(qvlSlaveframe::place_beside(each.main, size, each.areas), each.expected) << each.name;
    }
}

// Without an update server the item says that there is nothing to check and
// cannot be chosen; with one it checks.
TEST(mainwindow, the_update_item_says_when_no_server_is_set)
{
    for (const std::string server : {"", "127.0.0.1:9"}) {
        qvl_temp_resources resources;
        // Written out in full because the update element stands beside the windows element, where
        // config_with can't put it.
        resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0><update server=\"" +
                                                   server + "\"/></Configuration0></QuorvelleConfiguration20>");
        ASSERT_EQ(qvl_run_app([server] {
                      // Found by id, since the label is one of the two things that change with the
                      // server; the other is whether the item can be chosen.
                      const wxMenuItem* check = find_item(6056);
                      ASSERT_NE(check, nullptr);
                      EXPECT_EQ(check->GetItemLabelText().utf8_string(),
                                server.empty() ? "Check for update (no update server set)" : "Check for update");
                      EXPECT_EQ(check->IsEnabled(), !server.empty());
                      wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
                  }),
                  0)
            << "server '" << server << "'";
    }
}
