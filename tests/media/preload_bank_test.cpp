// The preload bank: importing files into consecutive places, the grid with
// its previews, scroll bar and enlarged place, the preload file and what
// happens to it when it cannot be read or written and at shutdown.
#include "tests/media/qvl_preload_test.h"

#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "media/qvl_cachedpicturefolder.h"
#include "media/qvl_pooledmedia.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadbutton.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_number_entry.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/testing.h>


#include <clocale>
#include <fstream>
#include <map>
#include <optional>

namespace {

class preload_bank_test : public qvl_preload_test {
protected:
    // The file names (without folder) of the places' media, "-" for none.
    std::vector<std::string> place_files() const
    {
        std::vector<std::string> files;
        for (int i = 0; i < bank().place_count(); ++i) {
            const qvl_cached_media* medium = preload(i).get_media();
            files.push_back(medium ? wxFileName(medium->file_name).GetFullName().utf8_string() : "-");
        }
        return files;
    }

    // The default preload file below the user's data folder, its folder made.
    static wxString default_file()
    {
        wxFileName::Mkdir(user_data_folder() + "preload", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        return user_data_folder() + "./preload/default.qvlpreload";
    }

    std::string temp_path(const std::string& name) const { return resources.folder() + "/" + name; }

    static void write_text(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    // Places 1 to 3 filled, "Bühne" as the comment of place 2, "Track 2" for
    // place 3.
    void fill_three_places()
    {
        const char* const names[] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i)
            preload(i).load_media(write_picture(std::string("file/") + names[i] + ".png", colour(i + 1)), false);
        preload(1).name_field().set_text(wxString::FromUTF8("Bühne"));
        preload(1).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
        preload(2).track_choice().set_selection(2);
    }
};

// The toolkit's native chooser takes no selection of several files from a
// program, so the dialog is answered with one file and the several files
// enter after it.
TEST_F(preload_bank_test, import_fills_consecutive_places_and_stops_at_the_last)
{
    build_editor();
    ASSERT_EQ(bank().place_count(), 15);
    const wxString single = write_picture("import/single.png", colour(1));
    wxTEST_DIALOG(bank().import_files(), qvl_expect_file_dialog(single), wxExpectModal<wxNumberEntryDialog>(5));
    std::vector<std::string> expected(15, "-");
    expected[4] = "single.png";
    EXPECT_EQ(place_files(), expected);
    wxTEST_DIALOG(bank().import_files(), qvl_expect_file_dialog(single, wxID_CANCEL));
    EXPECT_EQ(place_files(), expected) << "cancelled at the file dialog";

    wxArrayString sequences;
    for (const char* prefix : {"a", "b", "c"})
        sequences.Add(write_shots("import", prefix));
    wxTEST_DIALOG(bank().import_paths(sequences), wxExpectModal<wxNumberEntryDialog>(1));
    expected[0] = "a0001.png";
    expected[1] = "b0001.png";
    expected[2] = "c0001.png";
    ASSERT_EQ(place_files(), expected);
    EXPECT_EQ(preload(1).get_media()->get_kind(), media_kind_picture_folder);
    EXPECT_EQ(preload(1).get_media()->frame_count, 10u);

    wxArrayString four;
    for (const char* name : {"qa", "qb", "qc", "qd"})
        four.Add(write_picture(std::string("four/") + name + ".png", colour(1)));
    wxTEST_DIALOG(bank().import_paths(four), wxExpectModal<wxNumberEntryDialog>(14));
    expected[13] = "qa.png";
    expected[14] = "qb.png";
    EXPECT_EQ(place_files(), expected) << "files past the last place are left out";

    wxTEST_DIALOG(bank().import_paths(four), wxExpectModal<wxNumberEntryDialog>(-1));
    EXPECT_EQ(place_files(), expected) << "cancelled at the question";
}

// The grid preview is the key-in frame; afterwards the medium keeps nothing
// for the preload.
TEST_F(preload_bank_test, a_place_shows_its_key_in_frame_and_its_medium_then_idles)
{
    build_editor();
    preload(0).load_media(write_shots("keyin"), false);
    preload(0).get_control(qvl_clip::link_keyin)->set_value(0.55f);
    show_bank(340, 480);
    const qvl_floatrect box = preload(0).get_screen_rect();
    ASSERT_GT(box.x2 - box.x1, 20);
    // The preview is 0.35 of the box's width high around its middle; the
    // lower half of it is clear of the small controls' highlight.
    const int x = static_cast<int>((box.x1 + box.x2) / 2);
    const int y = static_cast<int>(box.y1 + 0.45f * (box.y2 - box.y1));
    const qvl_bgra expected = colour(6); // frame 5 is the sixth picture
    EXPECT_TRUE(shows_colour(expected, space->pixel(x, y), 2));
    EXPECT_FALSE(preload(0).is_preview_pending());
    const auto* medium = dynamic_cast<const qvl_pooledmedia*>(preload(0).get_media());
    ASSERT_TRUE(medium);
    EXPECT_FALSE(medium->holds_texture_for(&preload(0)));
    draw_frame();
    EXPECT_FALSE(medium->holds_texture_for(&preload(0))) << "later frames draw the stored preview";
    EXPECT_TRUE(shows_colour(expected, space->pixel(x, y), 2));
}

TEST_F(preload_bank_test, the_file_holds_one_description_per_filled_place_and_reads_back_the_same)
{
    // Texts are written as UTF-8 also where the locale knows only ASCII.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    build_editor();
    fill_three_places();
    const std::string path = temp_path("three.qvlpreload");
    ASSERT_TRUE(bank().write_preload_file(wxString::FromUTF8(path)));
    const std::string written = qvl_read_file(path);
    EXPECT_NE(written.find("comment=\"B\xC3\xBChne\""), std::string::npos) << "UTF-8 whatever the locale";
    TiXmlDocument document;
    ASSERT_TRUE(document.Parse(written.c_str()));
    EXPECT_EQ(document.FirstChild()->Type(), TiXmlNode::TINYXML_ELEMENT) << "no declaration";
    const TiXmlElement* root = document.FirstChildElement("quorvelle_preload_file");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->Attribute("version"), "2008");
    const struct {
        const char* place;
        const char* track;
        const char* layer;
        bool comment;
    } expected[] = {{"0", "0", "0", false}, {"1", "0", "0", true}, {"2", "2", "0", false}};
    const TiXmlElement* description = root->FirstChildElement();
    for (const auto& e : expected) {
        ASSERT_TRUE(description);
        EXPECT_STREQ(description->Value(), "clipdescription");
        EXPECT_STREQ(description->Attribute("place"), e.place);
        EXPECT_STREQ(description->Attribute("track_placement_index"), e.track);
        EXPECT_STREQ(description->Attribute("layer_placement_index"), e.layer);
        EXPECT_EQ(description->Attribute("comment") != nullptr, e.comment) << e.place;
        const TiXmlElement* first = description->FirstChildElement();
        ASSERT_TRUE(first && first->NextSiblingElement());
        EXPECT_STREQ(first->Value(), "Clip");
        EXPECT_STREQ(first->NextSiblingElement()->Value(), "Layer");
        description = description->NextSiblingElement();
    }
    EXPECT_FALSE(description);

    bank().clear_all();
    EXPECT_EQ(place_files(), std::vector<std::string>(15, "-"));
    ASSERT_TRUE(bank().read_preload_file(wxString::FromUTF8(path)));
    EXPECT_EQ(preload(1).get_comment(), wxString::FromUTF8("Bühne"));
    EXPECT_EQ(preload(2).track_choice().get_selection_text(), "Track 2");
    const std::string again = temp_path("again.qvlpreload");
    ASSERT_TRUE(bank().write_preload_file(wxString::FromUTF8(again)));
    EXPECT_EQ(qvl_read_file(again), written) << "byte for byte";

    wxString show = wxString::FromUTF8(temp_path("show"));
    ASSERT_TRUE(editor->save_to(show));
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(show.utf8_string()), entries, problem)) << problem;
    EXPECT_EQ(entries["qvl_saved.qvlpreload"], written);
    std::setlocale(LC_ALL, locale.c_str());
}

TEST_F(preload_bank_test, descriptions_go_to_their_place_or_to_the_place_before_and_past_the_bank_nowhere)
{
    build_editor();
    const std::string empty = temp_path("empty.qvlpreload");
    ASSERT_TRUE(bank().write_preload_file(wxString::FromUTF8(empty)));
    EXPECT_EQ(qvl_read_file(empty), "<quorvelle_preload_file version=\"2008\" />\n");

    const wxString first = write_picture("places/first.png", colour(1));
    const wxString second = write_picture("places/second.png", colour(2));
    const wxString far = write_picture("places/far.png", colour(3));
    const auto description = [](const char* place, const wxString& movie) {
        return std::string("<clipdescription ") + place + " layer_placement_index=\"2\"><Clip movie=\"" +
               movie.utf8_string() + "\"/></clipdescription>";
    };
    const std::string path = temp_path("places.qvlpreload");
    write_text(path, "<quorvelle_preload_file version=\"2008\">" + description("place=\"3\"", first) +
                         description("", second) + description("place=\"20\"", far) + "</quorvelle_preload_file>");
    ASSERT_TRUE(bank().read_preload_file(wxString::FromUTF8(path)));
    std::vector<std::string> expected(15, "-");
    expected[3] = "second.png";
    EXPECT_EQ(place_files(), expected);
    EXPECT_EQ(preload(3).layer_choice().get_selection(), 2);
}

// A preload file of more descriptions than a bank has places, or with a
// number beyond what a bank holds, is refused whole with its name and the
// reason, before the bank is emptied: the bank keeps what it had.
TEST_F(preload_bank_test, a_file_beyond_what_a_bank_holds_is_refused_whole_and_the_bank_stays)
{
    build_editor();
    fill_three_places();
    const std::vector<std::string> before = place_files();
    const auto file = [](const std::string& descriptions) {
        return "<quorvelle_preload_file version=\"2008\">" + descriptions + "</quorvelle_preload_file>";
    };
    std::string many;
    for (int64_t i = 0; i <= qvl_preloadbank::most_places; ++i)
        many += i % 2 ? "<clipdescription/>" : "<other/>";
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"more descriptions than places", file(many), "it holds more than 1000 clip descriptions"},
        {"a place past the largest bank", file("<clipdescription place=\"1000\"/>"),
         "the number place=\"1000\" of clipdescription lies outside what a preload bank can hold (0 to 999)"},
        {"a layer without its clip",
         file("<clipdescription place=\"0\"><Layer clipid=\"\" positioninstack=\"0\"/></clipdescription>"),
         "clipid=\"\" of Layer is no whole number"},
    };
    const std::string path = temp_path("beyond.qvlpreload");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(path, c.text);
        log.lines.clear();
        EXPECT_FALSE(bank().read_preload_file(wxString::FromUTF8(path)));
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Could not load preload " + path + ": " + c.reason});
        EXPECT_EQ(place_files(), before);
    }
}

// A long load shows its progress in a few steps, each a repaint of the
// shown progress window after a pause of the main thread: a file of two
// hundred descriptions, each reported on both gauges, takes no step of
// each report.
TEST_F(preload_bank_test, a_load_of_many_descriptions_shows_its_progress_in_a_few_steps)
{
    build_editor();
    {
        qvl_use<qvl_settings> settings;
        settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 0);
    }
    std::string descriptions;
    for (int i = 0; i < 200; ++i)
        descriptions += "<clipdescription place=\"" + std::to_string(i % bank().place_count()) + "\"/>";
    const std::string path = temp_path("long.qvlpreload");
    write_text(path, "<quorvelle_preload_file version=\"2008\">" + descriptions + "</quorvelle_preload_file>");
    const long before = qvl_preloadloadprogress::repaints();
    ASSERT_TRUE(bank().read_preload_file(wxString::FromUTF8(path)));
    const long repaints = qvl_preloadloadprogress::repaints() - before;
    EXPECT_GT(repaints, 0) << "the progress window shows";
    EXPECT_LE(repaints, 2 * qvl_preloadloadprogress::progress_steps) << "a step of each gauge's twentieth";
}

// Descriptions for a place that a later one in the file takes again are not
// loaded: each place opens the medium of its last description only (a
// thousand descriptions of pictures for the fifteen places each opened and
// closed, waiting for its picture's decoding, and held the main thread for
// minutes).
TEST_F(preload_bank_test, each_place_loads_the_last_description_for_it_only)
{
    build_editor();
    std::string descriptions;
    for (int i = 0; i < 100; ++i)
        descriptions += "<clipdescription place=\"" + std::to_string(i % 2) + "\"><Clip movie=\"/no/such/" +
                        std::to_string(i) + ".png\"/></clipdescription>";
    const std::string path = temp_path("repeated.qvlpreload");
    write_text(path, "<quorvelle_preload_file version=\"2008\">" + descriptions + "</quorvelle_preload_file>");
    qvl_recorded_log log;
    ASSERT_TRUE(bank().read_preload_file(wxString::FromUTF8(path)));
    std::vector<std::string> lines;
    for (const std::string& line : log.texts()) {
        if (line.find("/no/such/") != std::string::npos)
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(log.texts());
    EXPECT_NE(lines[0].find("/no/such/98.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("/no/such/99.png"), std::string::npos) << lines[1];
}

// A default file that cannot be read is reported once and left as it is,
// also at shutdown; the bank keeps what it had.
TEST_F(preload_bank_test, a_cut_default_file_loads_nothing_and_survives_the_shutdown)
{
    build_editor();
    fill_three_places();
    const wxString default_path = default_file();
    ASSERT_TRUE(bank().write_preload_file(default_path));
    const std::string whole = qvl_read_file(default_path.utf8_string());
    const std::string cut = whole.substr(0, whole.size() / 2);
    write_text(default_path.utf8_string(), cut);
    preload(0).load_media(write_picture("file/kept.png", colour(7)), false);
    for (const std::string& content : {cut, std::string("<other_root/>")}) {
        write_text(default_path.utf8_string(), content);
        log.lines.clear();
        EXPECT_FALSE(bank().read_preload_file(default_path));
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(place_files()[0], "kept.png");
        EXPECT_EQ(place_files()[1], "two.png");
    }
    write_text(default_path.utf8_string(), cut);
    qvl_widgetregistry::instance()->clear(); // the editor shuts the bank down
    EXPECT_EQ(qvl_read_file(default_path.utf8_string()), cut);
}

TEST_F(preload_bank_test, the_default_file_read_by_its_own_path_is_rewritten_at_shutdown)
{
    build_editor();
    fill_three_places();
    const wxString default_path = default_file();
    ASSERT_TRUE(bank().write_preload_file(default_path));
    bank().clear_all();
    ASSERT_TRUE(bank().read_preload_file(default_path));
    preload(0).name_field().set_text("changed");
    preload(0).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
    qvl_widgetregistry::instance()->clear();
    EXPECT_NE(qvl_read_file(default_path.utf8_string()).find("comment=\"changed\""), std::string::npos);
}

TEST_F(preload_bank_test, another_file_read_last_leaves_the_default_file_alone_at_shutdown)
{
    build_editor();
    fill_three_places();
    const wxString default_path = default_file();
    ASSERT_TRUE(bank().write_preload_file(default_path));
    const std::string before = qvl_read_file(default_path.utf8_string());
    const wxString other = wxString::FromUTF8(temp_path("other.qvlpreload"));
    ASSERT_TRUE(bank().write_preload_file(other));
    ASSERT_TRUE(bank().read_preload_file(other));
    preload(0).name_field().set_text("changed");
    preload(0).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
    qvl_widgetregistry::instance()->clear();
    EXPECT_EQ(qvl_read_file(default_path.utf8_string()), before);
    EXPECT_EQ(qvl_read_file(other.utf8_string()).find("changed"), std::string::npos);
}

// A save that runs out of room leaves the earlier file whole.
TEST_F(preload_bank_test, a_save_that_cannot_be_written_fails_and_keeps_the_old_file)
{
    build_editor();
    fill_three_places();
    const std::string path = temp_path("limited.qvlpreload");
    const std::string old_file = "<quorvelle_preload_file version=\"2008\" />\n";
    write_text(path, old_file);
    log.lines.clear();
    {
        const qvl_file_size_limit limit(200);
        EXPECT_FALSE(bank().write_preload_file(wxString::FromUTF8(path)));
    }
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(qvl_read_file(path), old_file);
}

// A save whose file the bank's reader would refuse (a comment that takes
// it beyond the bytes a document file holds) writes nothing: it is
// reported with the file and the bound, and the file keeps what it held.
TEST_F(preload_bank_test, a_save_that_its_reader_would_refuse_is_reported_and_keeps_the_old_file)
{
    build_editor();
    fill_three_places();
    preload(1).name_field().set_text(wxString('c', largest_xml_file));
    preload(1).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
    const std::string path = temp_path("large.qvlpreload");
    const std::string old_file = "<quorvelle_preload_file version=\"2008\" />\n";
    write_text(path, old_file);
    log.lines.clear();
    EXPECT_FALSE(bank().write_preload_file(wxString::FromUTF8(path)));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Could not save preload " + path +
                                                    ": its file would be refused as it loads (it is larger than 32 "
                                                    "MB). The file keeps what it held."});
    EXPECT_TRUE(qvl_read_file(path) == old_file) << "the old file stays";
}

// A bank has no more places than its file holds descriptions, whatever it
// is asked for: the last place of the largest bank is written and read
// back.
TEST_F(preload_bank_test, a_bank_holds_no_more_places_than_its_file_and_its_last_place_reads_back)
{
    build_editor();
    const struct {
        int rows;
        int columns;
        int places;
        int columns_made;
    } cases[] = {{100, 10, 1000, 10}, {101, 10, 1000, 10}, {5, 2000, 1000, 1000}};
    const wxString picture = write_picture("file/last.png", colour(1));
    const std::string path = temp_path("last.qvlpreload");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns);
        bank().create_places(c.rows, c.columns);
        EXPECT_EQ(bank().place_count(), c.places);
        EXPECT_EQ(bank().columns(), c.columns_made);
        const int last = bank().place_count() - 1;
        preload(last).load_media(picture, false);
        ASSERT_TRUE(bank().write_preload_file(wxString::FromUTF8(path)));
        bank().clear_all();
        ASSERT_TRUE(bank().read_preload_file(wxString::FromUTF8(path)));
        ASSERT_TRUE(preload(last).get_media());
        EXPECT_EQ(wxFileName(preload(last).get_media()->file_name).GetFullName(), "last.png");
    }
}

TEST_F(preload_bank_test, no_columns_in_the_settings_make_the_default_columns_and_draw_them)
{
    build_editor(5, 0);
    EXPECT_EQ(bank().columns(), qvl_ranges::preload_columns.fallback);
    ASSERT_EQ(bank().place_count(), 5 * qvl_ranges::preload_columns.fallback);
    show_bank(340, 480);
    const qvl_floatrect first = bank().place(0).button().get_screen_rect();
    const qvl_floatrect second = bank().place(1).button().get_screen_rect();
    EXPECT_GT(first.x2 - first.x1, 10);
    EXPECT_GT(second.x1, first.x1) << "the second place lies beside the first";
}

// The scroll bar shows while there are at least as many rows as columns and
// moves the grid by rows - columns + 1 rows: 3 with the defaults.
TEST_F(preload_bank_test, the_scroll_bar_moves_the_grid_by_rows_minus_columns_plus_one)
{
    const struct {
        int rows;
        int columns;
        bool scroll_bar;
        float rows_moved; // when the scroll bar goes from top to bottom
    } cases[] = {{5, 3, true, 3}, {3, 4, false, 0}, {3, 3, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        build_editor(c.rows, c.columns);
        EXPECT_EQ(bank().place_count(), c.rows * c.columns);
        bank().scroll_bar().set_value(1);
        show_bank(340, 480);
        EXPECT_EQ(bank().scroll_bar().get_width() > 0, c.scroll_bar);
        const qvl_floatrect top = bank().place(0).button().get_screen_rect();
        const float cell = (top.y2 - top.y1) * 1.1f;
        if (c.scroll_bar) {
            bank().scroll_bar().set_value(0);
            draw_frame();
        }
        const qvl_floatrect scrolled = bank().place(0).button().get_screen_rect();
        EXPECT_NEAR((scrolled.y1 - top.y1) / cell, c.rows_moved, 0.02f);
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(editor));
        qvl_widgetregistry::instance()->delete_queued();
    }
}

TEST_F(preload_bank_test, an_opened_place_is_drawn_enlarged_over_the_backdrop_while_the_others_close_up)
{
    build_editor();
    show_bank(340, 480);
    const qvl_floatrect second_cell = bank().place(1).button().get_screen_rect();
    const float cell_width = second_cell.x2 - second_cell.x1;
    EXPECT_FALSE(bank().shows_enlarged_place());
    bank().place(1).open();
    draw_frame();
    draw_frame();
    EXPECT_TRUE(bank().shows_enlarged_place());
    const qvl_floatrect third = bank().place(2).button().get_screen_rect();
    EXPECT_NEAR(third.x1, second_cell.x1, 1) << "the third place took the second one's cell";
    EXPECT_NEAR(third.y1, second_cell.y1, 1);
    const qvl_floatrect backdrop = bank().backdrop().get_screen_rect();
    const qvl_floatrect whole = bank().get_screen_rect();
    EXPECT_GT(backdrop.x2 - backdrop.x1, 0.95f * (whole.x2 - whole.x1));
    const qvl_floatrect close = preload(1).close_button().get_screen_rect();
    EXPECT_GT(close.x2 - close.x1, 0.75f * cell_width) << "the clip's 2-unit button is drawn larger than half a cell";
    EXPECT_FALSE(editor->shows_io_map());

    // "Close Preview" closes it again.
    const std::array<int, 2> at = centre(preload(1).close_button());
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::press, at[0], at[1]);
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::release, at[0], at[1]);
    draw_frame();
    EXPECT_FALSE(bank().place(1).is_opened());
    EXPECT_FALSE(bank().shows_enlarged_place());
}

// Closing asks only for a stopped oneshot of a short medium, and Yes gives it
// back the speed it had.
TEST_F(preload_bank_test, closing_a_stopped_short_oneshot_asks_to_reset_the_speed)
{
    build_editor();
    const wxString short_medium = write_shots("short");
    qvl_test_medium* long_medium = add_medium(std::make_unique<qvl_test_medium>(8, 8, 125), "long");
    const struct {
        const char* mode;
        bool long_one;
        float speed_value;
        bool asks;
    } cases[] = {
        {"oneshot", false, 0.5f, true},
        {"loop", false, 0.5f, false},
        {"oneshot", true, 0.5f, false},
        {"oneshot", false, 0.7f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.long_one << " " << c.speed_value);
        if (c.long_one)
            preload(0).set_media(long_medium);
        else
            preload(0).load_media(short_medium, false);
        preload(0).set_mode_by_name(c.mode);
        bank().place(0).open();
        preload(0).get_control(qvl_clip::link_speed)->set_value(c.speed_value);
        if (c.asks) {
            wxTEST_DIALOG(bank().place(0).close(), wxExpectModal<wxMessageDialog>(wxYES));
            EXPECT_FLOAT_EQ(preload(0).get_control(qvl_clip::link_speed)->get_value(),
                            static_cast<float>((preload(0).get_speed_at_stop() + 5) / 10));
            EXPECT_NE(preload(0).get_speed(), 0);
        } else {
            wxTestingModalHook hook(__FILE__, __LINE__, "no question");
            bank().place(0).close();
            hook.CheckUnmetExpectations();
        }
        EXPECT_FALSE(preload(0).is_previewing());
    }
}

// The main window's Preload menu: save as, clear and load reach the bank;
// the show's state keeps the file's text.
TEST_F(preload_bank_test, the_preload_menu_saves_clears_and_loads_the_bank)
{
    build_editor();
    fill_three_places();
    const wxString path = wxString::FromUTF8(temp_path("menu.qvlpreload"));
    wxTEST_DIALOG(save_preload_as(), qvl_expect_file_dialog(path));
    // What the show's state keeps is the file's text.
    std::optional<std::string> kept;
    while (!(kept = bank().state_text())) {
    }
    EXPECT_EQ(qvl_read_file(path.utf8_string()), *kept);
    clear_preload();
    EXPECT_EQ(place_files(), std::vector<std::string>(15, "-"));
    wxTEST_DIALOG(load_preload_dialog(), qvl_expect_file_dialog(path));
    EXPECT_EQ(place_files()[1], "two.png");
    EXPECT_EQ(bank().current_file().GetFullPath(), path);
}

} // namespace
