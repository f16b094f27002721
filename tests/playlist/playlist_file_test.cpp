// The playlist file: what a save writes, what a load makes of files of
// either form, merging, and loads and saves that fail.
#include "tests/playlist/qvl_playlist_test.h"

#include "core/qvl_preloadloadprogress.h"
#include "io/qvl_wallclock.h"
#include "mixer/qvl_layer.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include <tinyxml.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The attributes of a cell element, in the order a save writes them.
const std::vector<std::string> cell_attributes = {
    "PosCol",           "PosRow",          "Type",           "FadeInTime",
    "FadeOutTime",      "PreloadIndex",    "PreloadTriggerTextOrMedia", "PreloadTitleTextString",
    "ClearOnEnd",       "ClearAfterFade",  "FadeTargetTime", "RepeatPlayback",
    "DMXChannel",       "DMXValue",        "MIDIDevice",     "MIDIChannel",
    "MIDIValue",        "FadeTargetValue", "Comment",        "IOCommand",
    "ClipPlayMode",     "ClipTriggerMode", "KeystoneFilename", "PreloadIndexString",
    "CondBackforthToken", "CondJumpAmount", "CondJumpName",  "CondJumpAmountString",
    "CondSwitchToken",  "CondActionToken", "CondDateToken",  "CondTimeToken"};

// The names come in document order, so comparing them with cell_attributes checks the order as
// well as the presence of each one.
std::vector<std::string> attribute_names(const TiXmlElement& element)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        names.push_back(attribute->Name());
    return names;
}

// Finds direct children only, in document order. The pointers belong to the parsed document and
// are valid only while it lives.
std::vector<const TiXmlElement*> children_named(const TiXmlElement& parent, const char* name)
{
    std::vector<const TiXmlElement*> children;
    for (const TiXmlElement* child = parent.FirstChildElement(name); child; child = child->NextSiblingElement(name))
        children.push_back(child);
    return children;
}

// A page element of columns x rows cells whose comments are the prefix and
// the row number.
std::string page_text(int columns, int rows, const std::string& comment_prefix)
{
    // Each cell's command names its place in the file, counted from 0, while comments count from
    // 1. With prefix "f" and 20 rows, the last cell of column 1 holds "c1r19" and the last comment
    // is "f20". After a merge, a test can thus tell which file cell ended up where.
    std::string text = "<QuorvellePlaylistContainerVersion2>";
    for (int c = 0; c < columns; ++c) {
        text += "<PlaylistContainerCol ColWidth=\"7\">";
        for (int r = 0; r < rows; ++r)
            text += "<PlaylistItem Type=\"5\" IOCommand=\"c" + std::to_string(c) + "r" + std::to_string(r) + "\"/>";
        text += "</PlaylistContainerCol>";
    }
    for (int r = 0; r < rows; ++r)
        text += "<PlaylistContainerRowComment RowComment=\"" + comment_prefix + std::to_string(r + 1) + "\"/>";
    return text + "</QuorvellePlaylistContainerVersion2>";
}

// A page of that many columns that hold no cell.
std::string page_of_empty_columns(int columns)
{
    std::string text = "<QuorvellePlaylistContainerVersion2>";
    // The column elements close themselves, so the page has columns but a row count of zero.
    for (int c = 0; c < columns; ++c)
        text += "<PlaylistContainerCol ColWidth=\"2\"/>";
    return text + "</QuorvellePlaylistContainerVersion2>";
}

// A page of that many columns of one trigger cell that puts a text on a
// layer: each makes a clip and a layer when the row fires.
std::string page_of_text_columns(int columns)
{
    std::string text = "<QuorvellePlaylistContainerVersion2>";
    for (int c = 0; c < columns; ++c)
        text += "<PlaylistContainerCol><PlaylistItem Type=\"1\" PreloadTriggerTextOrMedia=\"text\"/></PlaylistContainerCol>";
    return text + "</QuorvellePlaylistContainerVersion2>";
}

// A page of one column of that many cells.
std::string page_of_empty_cells(int64_t cells)
{
    std::string text = "<QuorvellePlaylistContainerVersion2><PlaylistContainerCol>";
    // The loader counts an element of any name inside a column as a cell, so this short tag is
    // enough to reach large cell counts with a small file.
    for (int64_t i = 0; i < cells; ++i)
        text += "<i/>";
    return text + "</PlaylistContainerCol></QuorvellePlaylistContainerVersion2>";
}

// Wraps any number of page texts, joined one after the other, in the root element that marks a
// playlist file.
std::string playlist_text(const std::string& pages)
{
    return "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\">" + pages + "</quorvelle_playlist_file>";
}

// The wall clock stands at the time for the object's life.
class fixed_wall_clock {
public:
    // Only one of these may live at a time: the destructor takes the set clock away altogether and
    // does not return to an earlier one.
    explicit fixed_wall_clock(int64_t milliseconds)
    {
        qvl_wallclock::set_clock([milliseconds] { return milliseconds; });
    }
    ~fixed_wall_clock() { qvl_wallclock::set_clock({}); }
    // A copy would end the fixed time as soon as it was destroyed, while the first object still
    // counts on it.
    fixed_wall_clock(const fixed_wall_clock&) = delete;
    fixed_wall_clock& operator=(const fixed_wall_clock&) = delete;
};

// Switches the whole locale to "C" for its life.
class c_locale {
public:
    // The pointer setlocale returns may be overwritten by the next call, so the name is copied
    // into the string first. The member is initialised before the constructor's body changes the
    // locale, which keeps that order.
    c_locale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~c_locale() { std::setlocale(LC_ALL, previous_.c_str()); }
    c_locale(const c_locale&) = delete;
    c_locale& operator=(const c_locale&) = delete;

private:
    std::string previous_;
};

// Adds file helpers to the playlist fixture. Names are resolved by path(), so what write() and
// save() make can be loaded again under the same name.
class playlist_file_test : public qvl_playlist_test {
protected:
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of its
    // statement, so the returned path names a complete file.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Returns the bytes read back from the disk. A failed save is recorded, but the test goes on
    // and compares whatever the file holds.
    std::string save(const std::string& name)
    {
        wxString file = wxString::FromUTF8(path(name));
        EXPECT_TRUE(playlist->save_to(file));
        return qvl_read_file(path(name));
    }

    // Merges the file into the page with its first cell at this column and row, where load_from
    // replaces the pages.
    bool insert(const std::string& file, int column, int row)
    {
        return playlist->load_file(wxString::FromUTF8(file), column, row);
    }

    // One text per row of the page, top to bottom, so a comparison also checks the number of rows.
    std::vector<std::string> comments() const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < page().row_count(); ++r)
            texts.push_back(page().row_comment_text(r).utf8_string());
        return texts;
    }
};

} // namespace

TEST_F(playlist_file_test, a_new_panel_saves_its_default_page_and_saves_the_reloaded_file_byte_for_byte)
{
    const std::string first = save("new.qvlplaylist");
    EXPECT_EQ(first.find("<?xml"), std::string::npos) << "no declaration";
    TiXmlDocument document;
    document.Parse(first.c_str());
    const TiXmlElement* root = document.RootElement();
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->Value(), "quorvelle_playlist_file");
    EXPECT_STREQ(root->Attribute("QuorvellePlaylistVersion2"), "2008");
    // One page is required here because the next line dereferences the first child without a
    // check.
    ASSERT_EQ(children_named(*root, "QuorvellePlaylistContainerVersion2").size(), 1u);
    const TiXmlElement& page_element = *root->FirstChildElement();
    const std::vector<const TiXmlElement*> columns = children_named(page_element, "PlaylistContainerCol");
    ASSERT_EQ(columns.size(), 3u);
    int cells = 0;
    for (const TiXmlElement* column : columns) {
        EXPECT_STREQ(column->Attribute("ColWidth"), "9");
        for (const TiXmlElement* item : children_named(*column, "PlaylistItem")) {
            ++cells;
            EXPECT_EQ(attribute_names(*item), cell_attributes);
            for (const char* number : {"DMXChannel", "DMXValue", "MIDIDevice", "MIDIChannel", "MIDIValue"})
                EXPECT_STREQ(item->Attribute(number), "0") << number;
        }
    }
    // The default page has 3 columns of 20 rows.
    EXPECT_EQ(cells, 60);
    const std::vector<const TiXmlElement*> comment_elements = children_named(page_element, "PlaylistContainerRowComment");
    ASSERT_EQ(comment_elements.size(), 20u);
    EXPECT_STREQ(comment_elements[0]->Attribute("RowCommentWidth"), "4.5");
    // The width belongs to the whole comment column, so only the first comment element carries it.
    EXPECT_FALSE(comment_elements[1]->Attribute("RowCommentWidth"));
    EXPECT_STREQ(comment_elements[19]->Attribute("RowComment"), "20");

    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(path("new.qvlplaylist"))));
    // Saving what was just loaded must give the same bytes; a field that is read differently from
    // how it was written would show here.
    EXPECT_EQ(save("again.qvlplaylist"), first);
}

// Texts and paths are UTF-8 whatever the locale; dates take 64 bits.
TEST_F(playlist_file_test, texts_paths_and_late_dates_survive_a_round_trip_under_the_c_locale)
{
    // Stands first, so the locale is already "C" when the texts are converted and stays so until
    // the test ends.
    const c_locale locale;
    const int64_t new_year_2040 = 2208988800000; // 2040-01-01 00:00 UTC
    cell(0, 0).set_text(wxString::FromUTF8("Bühne"));
    // The cell holds milliseconds and the file holds seconds: 2208988800000 is written as
    // 2208988800. That is more than a signed 32-bit number can hold, 2147483647.
    cell(0, 0).cond_date_token = new_year_2040;
    page().row_comment(0)->set_text(wxString::FromUTF8("Äpfel"));
    wxString file = wxString::FromUTF8(path("Äpfel.qvlplaylist"));
    ASSERT_TRUE(playlist->save_to(file));
    const std::string text = qvl_read_file(path("Äpfel.qvlplaylist"));
    EXPECT_NE(text.find("Comment=\"Bühne\""), std::string::npos);
    EXPECT_NE(text.find("CondDateToken=\"2208988800\""), std::string::npos);

    // The fields are emptied first, so the values checked after the load can only come from the
    // file.
    cell(0, 0).set_text("");
    cell(0, 0).cond_date_token.reset();
    page().row_comment(0)->set_text("");
    ASSERT_TRUE(playlist->load_from(file));
    EXPECT_EQ(cell(0, 0).get_text().utf8_string(), "Bühne");
    EXPECT_EQ(cell(0, 0).cond_date_token, new_year_2040);
    EXPECT_EQ(page().row_comment_text(0).utf8_string(), "Äpfel");
}

// The file's text is written without a TinyXML tree, as TinyXML prints the
// tree of the same playlist: escapes, quotes and empty elements alike.
TEST_F(playlist_file_test, the_file_s_text_is_what_tinyxml_prints_of_the_playlist_s_tree)
{
    playlist->add_page();
    // The texts bring in the characters that need escaping. TinyXML puts a value in single quotes
    // when it holds a double quote and in double quotes otherwise, so this text and the command
    // below take different paths.
    cell(0, 0).set_text(wxString::FromUTF8("say \"Bühne\" & <go>"));
    cell(0, 1).io_command = "it's 'quoted'";
    // Tab and line break are control characters, which TinyXML prints as numeric character
    // references.
    cell(1, 2).keystone_filename = "a\tb\nc";
    page().row_comment(0)->set_text("1 < 2 > 0 & \"x\"");
    TiXmlDocument document;
    // The same playlist is turned into text both ways, once through a tree and a printer and once
    // directly, with no change in between.
    playlist->write_xml(document);
    TiXmlPrinter printer;
    document.Accept(&printer);
    EXPECT_EQ(playlist->document_text(), printer.Str());
}

// The four elements fill rows 0 to 3 of the one column, each with its own mix of fields. A field
// that an element lacks, or whose value is refused, shows what a cleared cell holds.
TEST_F(playlist_file_test, a_cell_element_replaces_only_the_fields_it_holds_as_they_are_allowed)
{
    const std::string file =
        write("cells.qvlplaylist",
              playlist_text("<QuorvellePlaylistContainerVersion2><PlaylistContainerCol>"
                            "<PlaylistItem PreloadIndex=\"-5\" ClearOnEnd=\"256\" DMXValue=\"-1\" MIDIValue=\"9\"/>"
                            "<PlaylistItem PreloadIndex=\"0\" ClearOnEnd=\"2\" CondDateToken=\"-1\" FadeInTime=\"x\"/>"
                            "<PlaylistItem PreloadIndex=\"7\" PreloadIndexString=\"3-3\" CondJumpAmountString=\"4\"/>"
                            "<PlaylistItem CondSwitchToken=\"After\" CondActionToken=\"keep me\" FadeTargetValue=\"0.5\"/>"
                            "</PlaylistContainerCol></QuorvellePlaylistContainerVersion2>"));
    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(file)));
    ASSERT_EQ(page().row_count(), 4);
    EXPECT_EQ(cell(0, 0).preload_index, qvl_playlistitem::no_preload) << "a negative place is not taken";
    EXPECT_FALSE(cell(0, 0).clear_on_end) << "the low byte of 256 is 0";
    EXPECT_EQ(cell(0, 0).dmx_value, 0);
    EXPECT_EQ(cell(0, 0).midi_value, 9);
    // Place 0 is a real preload and must not be mistaken for no_preload.
    EXPECT_EQ(cell(0, 1).preload_index, 0);
    // Only the low byte counts: 2 is true, while 256 in the row above is false.
    EXPECT_TRUE(cell(0, 1).clear_on_end);
    EXPECT_EQ(cell(0, 1).cond_date_token, -1000) << "one second before 1970";
    EXPECT_EQ(cell(0, 1).fade_in_time, 1000) << "no number keeps the field";
    // The element also gives PreloadIndex 7, but the range text wins. "3-3" has one number to draw
    // from, so the result is certain.
    EXPECT_EQ(cell(0, 2).preload_index, 3) << "the range text draws";
    // An amount text with a single number gives just that number.
    EXPECT_EQ(cell(0, 2).cond_jump_amount, 4);
    EXPECT_EQ(cell(0, 3).cond_switch_token, "After");
    // A word is taken as it stands, whether or not it is a known one, and the save below must
    // write it back unchanged.
    EXPECT_EQ(cell(0, 3).cond_action_token, "keep me");
    EXPECT_EQ(cell(0, 3).cond_backforth_token, "Go back") << "a cleared cell's word";
    EXPECT_DOUBLE_EQ(cell(0, 3).fade_target_value, 0.5);

    const std::string saved = save("cells_again.qvlplaylist");
    EXPECT_NE(saved.find("CondActionToken=\"keep me\""), std::string::npos);
    EXPECT_NE(saved.find("FadeTargetValue=\"0.5\""), std::string::npos);
    // The -1000 milliseconds in the cell go back to the one second before 1970 that the file gave.
    EXPECT_NE(saved.find("CondDateToken=\"-1\""), std::string::npos);
}

// Each playlistelement becomes one row: the trigger in column 0, the keystone in column 1, the
// command in column 2, and the play title as the row's comment.
TEST_F(playlist_file_test, an_older_file_gives_a_trigger_a_keystone_and_a_command_cell_per_row)
{
    const std::string file = write(
        "old.qvlplaylist",
        playlist_text("<playlistcontainer>"
                      "<playlistelement keystonefile=\"a.qvlkeystone2\" iocommand=\"Play\" playmode=\"loop\" "
                      "fadeintime=\"500\" fadeouttime=\"700\" preloadnumber=\"4\" crossfade=\"1\" "
                      "crossfade_manual=\"0\" playtitle=\"Intro\"/>"
                      "<playlistelement keystonefile=\"b.txt\" crossfade_manual=\"1\" playtitle=\"Two\"/>"
                      "</playlistcontainer>"));
    // The call reports success although the page keeps its 20 default rows, so the return value
    // alone does not tell that something was merged.
    ASSERT_TRUE(insert(file, 0, 0));
    EXPECT_EQ(page().row_count(), 20) << "an older file merges nothing";

    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(file)));
    ASSERT_EQ(page().column_count(), 3);
    ASSERT_EQ(page().row_count(), 2);
    const qvl_playlistitem& trigger = cell(0, 0);
    EXPECT_EQ(trigger.type, qvl_playlistitem::type_trigger);
    // crossfade_manual decides the mode: "0" gives auto here, and "1" in the second element gives
    // manual.
    EXPECT_EQ(trigger.clip_trigger_mode, "auto");
    EXPECT_EQ(trigger.clip_play_mode, "loop");
    EXPECT_EQ(trigger.fade_in_time, 500);
    EXPECT_EQ(trigger.fade_out_time, 700);
    EXPECT_EQ(trigger.preload_index, 4);
    EXPECT_EQ(cell(1, 0).type, qvl_playlistitem::type_keystone);
    EXPECT_EQ(cell(1, 0).keystone_filename, "a.qvlkeystone2");
    EXPECT_EQ(cell(2, 0).type, qvl_playlistitem::type_io_command);
    EXPECT_EQ(cell(2, 0).io_command, "Play");
    EXPECT_EQ(comments(), (std::vector<std::string>{"Intro", "Two"}));

    EXPECT_EQ(cell(0, 1).clip_trigger_mode, "manual");
    EXPECT_EQ(cell(0, 1).fade_in_time, 1000) << "a missing time keeps the default";
    EXPECT_EQ(cell(0, 1).preload_index, qvl_playlistitem::no_preload);
    EXPECT_EQ(cell(1, 1).type, qvl_playlistitem::type_none) << "not a keystone file";
    EXPECT_EQ(cell(2, 1).type, qvl_playlistitem::type_none);
    EXPECT_EQ(page().get_current_row(), 0);
}

// The cases run on one playlist, one after the other, so the number of pages a load finds is part
// of what is tested.
TEST_F(playlist_file_test, a_load_makes_the_file_s_pages_and_reads_every_element_after_the_first_page)
{
    struct page_case {
        const char* what;
        int pages_before;
        std::string pages;
        int pages_after;
    };
    const std::vector<page_case> cases = {
        {"three pages into one", 1, page_text(2, 2, "a") + page_text(1, 3, "b") + page_text(3, 1, "c"), 3},
        {"one page into three", 3, page_text(2, 2, "a"), 1},
        {"an element of another name is a page", 1, page_text(2, 2, "a") + "<other/>", 2},
        {"a root without pages keeps them", 2, "", 2},
    };
    for (const page_case& test : cases) {
        SCOPED_TRACE(test.what);
        // The loop can only add pages, so the order of the cases matters. The first leaves the 3
        // pages the second starts from, the second leaves 1, the third leaves the 2 that the last
        // one needs. A case that starts from fewer pages than the one before leaves would not get
        // them.
        while (playlist->page_count() < test.pages_before)
            playlist->add_page();
        ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(write("pages.qvlplaylist", playlist_text(test.pages)))));
        EXPECT_EQ(playlist->page_count(), test.pages_after);
        EXPECT_EQ(playlist->get_current_page(), 0);
    }
    // The last case loaded no pages, so these checks see what the third case left: a page of 2 by
    // 2 cells and one made of the other element.
    EXPECT_EQ(playlist->page(0).row_count(), 2);
    EXPECT_EQ(playlist->page(0).cell_at(1, 1)->io_command, "c1r1");
    EXPECT_EQ(playlist->page(1).column_count(), 0) << "the other element holds no columns";
}

// Two merges of the same 3 by 20 file: one to the right of the default page, which adds only
// columns, and one below it, which adds only rows.
TEST_F(playlist_file_test, a_merge_replaces_cells_at_its_place_grows_the_grid_and_keeps_existing_comments)
{
    const std::string file = write("merge.qvlplaylist", playlist_text(page_text(3, 20, "f")));
    ASSERT_TRUE(insert(file, 3, 0));
    // Placed at column 3, the file's 3 columns follow the 3 of the page. Column 4 of the page is
    // then column 1 of the file, which is why cell (4, 19) holds "c1r19".
    EXPECT_EQ(page().column_count(), 6);
    EXPECT_EQ(page().row_count(), 20);
    EXPECT_EQ(cell(2, 0).type, qvl_playlistitem::type_none) << "the old columns stay";
    EXPECT_EQ(cell(4, 19).io_command, "c1r19");
    EXPECT_EQ(page().row_comment_text(0), "1") << "existing comments stay";

    // Placed at row 20, the file's rows become rows 20 to 39. It covers columns 0 to 2 only, so
    // columns 3 to 5 of the new rows get empty cells.
    ASSERT_TRUE(insert(file, 0, 20));
    EXPECT_EQ(page().row_count(), 40);
    EXPECT_EQ(cell(0, 20).io_command, "c0r0");
    EXPECT_EQ(cell(5, 39).type, qvl_playlistitem::type_none) << "a place the file does not reach is empty";
    // Rows 20 to 39 are new and have no comment to keep, so they take the file's, "f1" to "f20".
    EXPECT_EQ(page().row_comment_text(20), "f1");
    EXPECT_EQ(page().row_comment_text(39), "f20");
    // Cells keep their own column and row. After growing, each must still agree with the place
    // where the grid holds it.
    for (int c = 0; c < page().column_count(); ++c) {
        for (int r = 0; r < page().row_count(); ++r) {
            EXPECT_EQ(page().cell_at(c, r)->get_column(), c);
            EXPECT_EQ(page().cell_at(c, r)->get_row(), r);
        }
    }
}

// A row is fired before the first load, so there is a playing layer, a moved current row and a
// trigger cell that a half-done load would disturb.
TEST_F(playlist_file_test, a_file_that_cannot_load_is_reported_and_changes_nothing)
{
    preload_colour(0, qvl_test_colours::red);
    trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual);
    playlist->play();
    // Without a playing layer the later check that it stays would mean nothing, so the test stops
    // here.
    ASSERT_TRUE(first_track_layer(0));
    // The large cases fall on either side of the element bound. A text column counts 4: two
    // elements and two attributes. So 220,000 columns make 880,000, above 875,402, and are refused
    // before parsing. 50,000 columns make 200,000, which passes that check and then fails the one
    // for columns. The 100,000 empty columns also exceed 100, yet the report names the absent
    // rows, so that check comes first.
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"no XML", "not a playlist at all <", ""},
        {"another document", "<quorvelle_preload_file/>", "it is no playlist file"},
        // A load makes a widget of each cell on the main thread: 100,000
        // cells held it for one to two and a half seconds.
        {"too many cells", playlist_text(page_of_empty_cells(25001)), "or 25000 cells"},
        {"a page of 100,000 empty columns", playlist_text(page_of_empty_columns(100000)),
         "its page 1 has columns but no rows"},
        {"a second page of columns without rows", playlist_text(page_text(2, 2, "a") + page_of_empty_columns(2)),
         "its page 2 has columns but no rows"},
        {"a row of more cells than a page has columns", playlist_text(page_text(qvl_playlist_bounds::max_columns + 1, 1, "r")),
         "its page 1 would have more than 100 columns"},
        // More elements and attributes than the largest playlist holds
        // are refused before they are parsed.
        {"a row of 220,000 text cells", playlist_text(page_of_text_columns(220000)),
         "it holds more than 875402 elements and attributes together"},
        {"a row of 50,000 text cells", playlist_text(page_of_text_columns(50000)),
         "its page 1 would have more than 100 columns"},
        {"the fuzz seed", qvl_source_file("fuzz/corpus/playlist_fuzz/columns_without_rows.qvlplaylist"),
         "its page 1 has columns but no rows"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string file = write("bad.qvlplaylist", test.text);
        // Every report shows: the counts of earlier cases start again.
        set_setting("/stability/", "allerrcount", 0);
        // A new log for each case, so the count of one line covers this load alone.
        qvl_recorded_log log;
        EXPECT_FALSE(playlist->load_from(wxString::FromUTF8(file)));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains("Could not load playlist " + wxString::FromUTF8(file) + ": "));
        EXPECT_TRUE(log.lines[0].Contains(test.problem));
        EXPECT_TRUE(first_track_layer(0)) << "the playing layer stays";
        // play() moved the current row from 0 to 1, and a refused load must leave it there.
        EXPECT_EQ(page().get_current_row(), 1);
        EXPECT_EQ(cell(0, 0).type, qvl_playlistitem::type_trigger);
    }
}

// A file of the most cells a playlist holds loads whole.
TEST_F(playlist_file_test, a_file_of_the_most_cells_loads)
{
    // Exactly at the bound and all in one column, so the row count equals the cell count. One cell
    // more is refused in the test above.
    const std::string file = write("most.qvlplaylist", playlist_text(page_of_empty_cells(qvl_playlist_bounds::max_cells)));
    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(file)));
    EXPECT_EQ(page().row_count(), qvl_playlist_bounds::max_cells);
}

// A file above the size bound is refused by its size before it is read.
TEST_F(playlist_file_test, a_file_above_the_size_bound_is_refused_unread)
{
    // The file begins as a valid small playlist, so its content at the start gives no reason to
    // refuse it.
    const std::string file = write("large.qvlplaylist", playlist_text(page_text(1, 1, "x")));
    // Growing the file fills the added part with zero bytes. 40 MB lies above the 32 MB bound.
    std::filesystem::resize_file(file, size_t(40) << 20);
    qvl_recorded_log log;
    // Reading the whole file would raise the peak by about 40 MB, so staying under 8 MB shows that
    // it was refused before its content came into memory.
    const size_t growth =
        qvl_peak_memory_growth([&] { EXPECT_FALSE(playlist->load_from(wxString::FromUTF8(file))); });
    EXPECT_LT(growth, size_t(8) << 20);
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"Could not load playlist " + file + ": it is larger than 32 MB"});
    EXPECT_EQ(page().row_count(), 20) << "the page stays";
}

// Widths a file gives its columns are held as an edge drag holds them: no
// narrower than a column may be and no wider than the page, so every cell
// shows and the grid stays in order.
TEST_F(playlist_file_test, column_widths_from_a_file_are_held_within_what_a_drag_allows)
{
    // One width far too large, one below zero and one that is allowed, plus a comment column far
    // below zero. Only 6.5 may come through unchanged.
    const std::string text = playlist_text(
        "<QuorvellePlaylistContainerVersion2>"
        "<PlaylistContainerCol ColWidth=\"1e300\"><PlaylistItem/></PlaylistContainerCol>"
        "<PlaylistContainerCol ColWidth=\"-5\"><PlaylistItem/></PlaylistContainerCol>"
        "<PlaylistContainerCol ColWidth=\"6.5\"><PlaylistItem/></PlaylistContainerCol>"
        "<PlaylistContainerRowComment RowComment=\"a\" RowCommentWidth=\"-1e300\"/>"
        "</QuorvellePlaylistContainerVersion2>");
    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(write("widths.qvlplaylist", text))));
    EXPECT_DOUBLE_EQ(page().column_width(0), qvl_playlistcontainer::page_width);
    EXPECT_DOUBLE_EQ(page().column_width(1), qvl_playlistcontainer::narrowest_column);
    EXPECT_DOUBLE_EQ(page().column_width(2), 6.5);
    // Column -1 stands for the column of row comments, which is held to the same narrowest width.
    EXPECT_DOUBLE_EQ(page().column_width(-1), qvl_playlistcontainer::narrowest_column);
    const std::string saved = save("widths_again.qvlplaylist");
    // The save writes the widths as they were held, 29 for the page width and 1 for the narrowest,
    // not the numbers the first file gave.
    EXPECT_NE(saved.find("ColWidth=\"29\""), std::string::npos);
    EXPECT_NE(saved.find("ColWidth=\"1\""), std::string::npos);
    EXPECT_EQ(saved.find("e+300"), std::string::npos);
}

// Dates and times a condition cannot show are not taken from a file, as a
// time outside the day is not taken from the time dialog: the cell keeps
// the one it had.
TEST_F(playlist_file_test, dates_beyond_the_years_and_times_beyond_the_day_are_not_taken)
{
    // A cleared cell's date is the wall clock's time.
    const int64_t cleared_date = 1714564800000; // 2024-05-01 12:00 UTC
    // Set before the first load, because a cleared cell takes its date from the clock; with a
    // running clock the refused dates could not be compared with one known value.
    const fixed_wall_clock clock(cleared_date);
    // Each load makes the page anew with a single cell, so a refused value shows the cleared
    // cell's own. The returned pointer is good only until the next load.
    const auto load_cell = [this](const std::string& attributes) {
        const std::string text = playlist_text("<QuorvellePlaylistContainerVersion2><PlaylistContainerCol>"
                                               "<PlaylistItem " +
                                               attributes + "/></PlaylistContainerCol>"
                                                            "</QuorvellePlaylistContainerVersion2>");
        EXPECT_TRUE(playlist->load_from(wxString::FromUTF8(write("dates.qvlplaylist", text))));
        return &cell(0, 0);
    };
    // An element without attributes gives the time of a cleared cell, which the refused cases
    // below must still hold.
    const int64_t cleared_time = load_cell("")->cond_time_token;
    ASSERT_EQ(cell(0, 0).cond_date_token, cleared_date);
    // The first two rows hold the last second of the year 9999 and the first of the year 1, and
    // the next two go one second beyond. A time may be 0 to 86399 seconds, so 86400 and -1 are
    // refused. The last row's seconds still fit into 64 bits as milliseconds, 9223372036854775000,
    // so they are refused for their range and not for an overflow.
    const struct {
        const char* attributes;
        int64_t date;
        int64_t time;
    } cases[] = {
        {"CondDateToken=\"253402300799\" CondTimeToken=\"3600\"", 253402300799000, 3600000},
        {"CondDateToken=\"-62135596800\" CondTimeToken=\"0\"", -62135596800000, 0},
        {"CondDateToken=\"253402300800\" CondTimeToken=\"86400\"", cleared_date, cleared_time},
        {"CondDateToken=\"-62135596801\" CondTimeToken=\"-1\"", cleared_date, cleared_time},
        {"CondDateToken=\"9223372036854775\" CondTimeToken=\"-9223372036854775\"", cleared_date, cleared_time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const qvl_playlistitem* loaded = load_cell(c.attributes);
        EXPECT_EQ(loaded->cond_date_token, c.date);
        EXPECT_EQ(loaded->cond_time_token, c.time);
    }
}

// A good file is saved first, then a larger save to the same name is made to fail partway.
TEST_F(playlist_file_test, a_save_that_fails_is_reported_and_leaves_the_old_file)
{
    const std::string file = path("kept.qvlplaylist");
    const std::string old = save("kept.qvlplaylist");
    // The long command makes the new text several thousand bytes larger than the old one, well
    // past the 100 bytes the limit below leaves.
    cell(0, 0).io_command = wxString('x', 4096);
    qvl_recorded_log log;
    {
        // The limit holds for this block only, so it is lifted before the file is read back.
        const qvl_file_size_limit limit(old.size() + 100);
        wxString target = wxString::FromUTF8(file);
        EXPECT_FALSE(playlist->save_to(target));
    }
    // The old bytes must all be there, so a save may not cut or overwrite the target before the
    // new text is written whole.
    EXPECT_EQ(qvl_read_file(file), old);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].StartsWith("Could not save playlist " + wxString::FromUTF8(file) + ": "))
        << log.lines[0];
}

// A long load shows its progress in a few steps, each a repaint of the
// progress window after a pause of the main thread: a file of as many
// narrow columns as a page holds takes no step of each column.
TEST_F(playlist_file_test, a_load_of_many_small_columns_shows_its_progress_in_a_few_steps)
{
    // 100 columns of 20 rows make 2000 cells. A step for each twentieth is one per 100 cells, or
    // every fifth column, so at most 20 repaints; a step for each column would make 100.
    const int rows = 20;
    const std::string file =
        write("narrow.qvlplaylist", playlist_text(page_text(qvl_playlist_bounds::max_columns, rows, "n")));
    // With no waiting time the progress window shows however quick the load is. Otherwise a fast
    // machine could finish before it appears and the count would stay 0.
    set_setting("/performance/", "millis_before_progress_dialog_showing_up", 0);
    // The counter runs on over loads, so only the difference belongs to this one.
    const long before = qvl_preloadloadprogress::repaints();
    ASSERT_TRUE(playlist->load_from(wxString::FromUTF8(file)));
    EXPECT_EQ(page().column_count(), qvl_playlist_bounds::max_columns);
    const long repaints = qvl_preloadloadprogress::repaints() - before;
    EXPECT_GT(repaints, 0) << "the progress window shows";
    EXPECT_LE(repaints, 20) << "a step of each twentieth of the cells, not of each column";
}
