/*
 * Drives text media through their settings, their text and their files, and judges most results by
 * reading the texture back and measuring its texels. Placement and colours go into settings that
 * the text media share, so a test writes the settings first, then calls set_text, then request,
 * which has the medium deliver its texture and copies the texels out. From that copy the tests
 * take the box of opaque texels, which shows where the block lies, and the number of white row
 * runs, which shows how many lines were drawn. Other tests reach the same media through OSC, XML,
 * the text dialog and the mouse.
 */
#include "tests/media/qvl_media_test.h"

#include "core/qvl_pending_loads.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "tests/support/qvl_dialog_counter.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <clocale>
#include <functional>
#include <string>

namespace {

using bytes_t = std::vector<unsigned char>;

// A rectangle of texels, rows from the bottom; width 0 when empty.
struct box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The texture's first width x height texels, B, G, R, A.
struct texels {
    texels(GLuint texture, int w, int h) : width(w), height(h), bytes(texture_bgra(texture, w, h)) {}

    // Points at the four bytes of one texel: in a 320 wide copy, (2, 1) is at (1 * 320 + 2) * 4 =
    // 1288. Nothing checks the range, so x and y must lie inside width and height.
    const unsigned char* at(int x, int y) const { return &bytes[(size_t(y) * width + x) * 4]; }

    // The smallest box holding every texel the test accepts.
    template <class Test>
    box bounds(Test test) const
    {
        // The limits start inside out, so the first accepted texel sets all four of them.
        int x1 = width, y1 = height, x2 = -1, y2 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (test(at(x, y))) {
                    x1 = std::min(x1, x);
                    y1 = std::min(y1, y);
                    x2 = std::max(x2, x);
                    y2 = std::max(y2, y);
                }
        // x2 still at -1 means that no texel was accepted; without this return the inverted limits
        // would give a negative size.
        if (x2 < 0)
            return {};
        // Both ends belong to the box, hence the + 1: columns 7 to 9 are 3 wide.
        return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    }

    // The box of every texel that is not see-through.
    box opaque() const
    {
        return bounds([](const unsigned char* p) { return p[3] != 0; });
    }

    // Runs of rows that hold a white texel, from the bottom.
    int white_row_runs() const
    {
        int runs = 0;
        bool in_run = false;
        for (int y = 0; y < height; ++y) {
            bool white = false;
            for (int x = 0; x < width && !white; ++x)
                white = is_white(at(x, y));
            // A run is counted where it begins, at a white row after a row without white: white,
            // white, blank, white gives 2. A line of text therefore counts once as long as no
            // blank row crosses it, and two lines count as two only with a blank row between them.
            runs += white && !in_run;
            in_run = white;
        }
        return runs;
    }

    // Glyph texels: bright, the text being white on black.
    static bool is_white(const unsigned char* p) { return p[0] > 128 && p[1] > 128 && p[2] > 128; }

    int width, height;
    bytes_t bytes;
};

// Answers the text dialog with a text, or cancels it.
class expect_text : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit expect_text(const wxString& answer, int button = wxID_OK) : answer_(answer), button_(button) {}

protected:
    // The answer is put into the dialog even when the button is cancel, so a cancel case also
    // shows that text typed before cancelling is dropped.
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(answer_);
        return button_;
    }

private:
    wxString answer_;
    int button_;
};

class text_medium : public qvl_media_test {
protected:
    text_medium()
    {
        // The texture is made see-through; the blocks are then drawn opaque,
        // so that the opaque texels show where a block lies.
        set_render_size(320, 240);
        settings->set_int("/media/text/", "text_bg_alpha", 0);
        first = open_text("first");
        settings->set_int("/media/text/", "text_bg_alpha", 255);
    }

    void set_render_size(int width, int height)
    {
        settings->set_bool("/windows/out/", "use_different_rendersize", true);
        settings->set_int("/windows/out/", "rendersizeX", width);
        settings->set_int("/windows/out/", "rendersizeY", height);
    }

    // Failures here are only recorded and the function goes on, and the cast turns a null or a
    // medium of another class into null. Callers therefore assert the result before they use it.
    qvl_cachedtext* open_text(const std::string& name)
    {
        qvl_cached_media* medium = manager->open_media(media_path("(qvl_text)" + name), false, false);
        EXPECT_NE(medium, nullptr);
        EXPECT_EQ(medium ? medium->get_kind() : 0, media_kind_text);
        return dynamic_cast<qvl_cachedtext*>(medium);
    }

    // Only writes settings; a text drawn earlier stays where it is until its next set_text.
    // Horizontal 0, 1, 2 is left, centre, right; vertical 1 measures anchor_v up from the bottom
    // and 0 measures it down from the top.
    void place(int horizontal, int vertical, int anchor_h, int anchor_v)
    {
        settings->set_int("/media/text/", "text_Halignment", horizontal);
        settings->set_int("/media/text/", "text_Valignment", vertical);
        settings->set_int("/media/text/", "text_anchorH", anchor_h);
        settings->set_int("/media/text/", "text_anchorV", anchor_v);
    }

    // The texture the medium answers, read back at the render size.
    texels request(qvl_cachedtext& medium, int width = 320, int height = 240)
    {
        // Starts as the black texture, so a medium that leaves the variable alone is caught below.
        GLuint texture = black_texture;
        medium.get_texture(texture, nullptr, 0);
        EXPECT_NE(texture, black_texture);
        return texels(texture, width, height);
    }

    // Opened in the constructor, where a failure cannot end the test, so the tests that use it
    // assert it first.
    qvl_cachedtext* first = nullptr;
};

} // namespace

TEST_F(text_medium, block_sits_at_its_anchor)
{
    ASSERT_NE(first, nullptr);
    first->set_text("Hello;World");
    // The size is taken once, because each case sets the same text and only the placement changes.
    const int w = first->block_width, h = first->block_height;
    const struct {
        int horizontal, vertical, anchor_h, anchor_v;
        // Rows count from the bottom, so a block hung from the top starts at 240 - 20 - h: 180 for
        // a height of 40. Halves are cut to whole texels: a width of 101 centred starts at 160 -
        // 50 = 110.
        int x, y; // expected lower-left corner
    } cases[] = {
        {1, 1, 0, 20, 160 - w / 2, 20},        // centred, 20 px above the bottom
        {1, 0, 0, 20, 160 - w / 2, 240 - 20 - h}, // its top 20 px below the top
        {0, 1, 7, 0, 7, 0},                     // left, shifted by 7
        {2, 1, 0, 5, 320 - w, 5},               // right
        {1, 1, -400, 20, 160 - w / 2, 20},      // an offset below its range: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.vertical << " " << c.anchor_h
                                        << " " << c.anchor_v);
        place(c.horizontal, c.vertical, c.anchor_h, c.anchor_v);
        first->set_text("Hello;World"); // placement is taken at the next render
        const texels t = request(*first);
        const box block = t.opaque();
        EXPECT_EQ(block.x, c.x);
        EXPECT_EQ(block.y, c.y);
        EXPECT_EQ(block.width, w);
        EXPECT_EQ(block.height, h);
        EXPECT_EQ(t.white_row_runs(), 2);
    }
}

TEST_F(text_medium, lines_come_from_semicolons_and_an_empty_text_is_one_blank)
{
    ASSERT_NE(first, nullptr);
    first->set_text("Hello");
    // The height of one line is the measure for the other texts, so the test does not depend on
    // the font's size.
    const int line = first->block_height;
    EXPECT_EQ(request(*first).white_row_runs(), 1);
    first->set_text("Hello;World");
    // Two lines may come out up to two rows shorter than twice a single one: with a line of 20, at
    // least 38.
    EXPECT_GE(first->block_height, 2 * line - 2);
    EXPECT_EQ(request(*first).white_row_runs(), 2);
    first->set_text("");
    EXPECT_EQ(first->block_height, line);
    EXPECT_GT(first->block_width, 0);
    const texels blank = request(*first);
    EXPECT_EQ(blank.white_row_runs(), 0);
    // The blank has no glyphs to find; its block shows only because the background is drawn with
    // alpha 255.
    EXPECT_EQ(blank.opaque().height, line);
}

TEST_F(text_medium, background_alpha_zero_leaves_only_text_colour_opaque)
{
    ASSERT_NE(first, nullptr);
    settings->set_int("/media/text/", "text_bg_alpha", 0);
    // Three different channel values, so that a swapped channel order would show: in B, G, R, A
    // the red 250 is p[2].
    qvl_cachedtext::set_fg_colour_setting(wxColour(250, 200, 10));
    first->set_text("Hello;World");
    const texels t = request(*first);
    int opaque = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const unsigned char* p = t.at(x, y);
            if (p[3] == 0)
                continue;
            ++opaque;
            // A texel is either see-through or fully opaque in the exact text colour; a blended
            // glyph edge would fail here.
            EXPECT_EQ(p[3], 255);
            EXPECT_EQ(p[2], 250);
            EXPECT_EQ(p[1], 200);
            EXPECT_EQ(p[0], 10);
        }
    // Without this count an entirely see-through texture would pass, as the loop would skip every
    // texel.
    EXPECT_GT(opaque, 20);
}

TEST_F(text_medium, a_second_text_clears_the_region_of_the_first)
{
    ASSERT_NE(first, nullptr);
    qvl_cachedtext* second = open_text("second");
    ASSERT_NE(second, nullptr);
    place(0, 1, 0, 20);
    first->set_text("First");
    const box first_block = request(*first).opaque();
    EXPECT_EQ(first_block.y, 20);
    // The opposite corner from the first text, so that the two blocks lie apart.
    place(2, 0, 0, 20);
    second->set_text("Second;text");
    const box second_block = request(*second).opaque();
    EXPECT_EQ(second_block.y + second_block.height, 240 - 20);
    // The box spans everything opaque, so a remnant of the first block at the lower left would
    // make it wider than the second block.
    EXPECT_EQ(second_block.width, second->block_width);
    // The settings now say right and top, yet the first text has not been set again, so it must
    // keep the placement it was drawn with.
    const box again = request(*first).opaque(); // the first text, from its list, where it was
    EXPECT_EQ(again.x, first_block.x);
    EXPECT_EQ(again.y, first_block.y);
    EXPECT_EQ(again.height, first_block.height);
}

TEST_F(text_medium, a_new_render_size_makes_the_texture_again)
{
    ASSERT_NE(first, nullptr);
    place(1, 0, 0, 20);
    first->set_text("Before");
    EXPECT_EQ(request(*first).opaque().y + first->block_height, 240 - 20);

    set_render_size(640, 480);
    // As in the constructor, alpha is 0 while the texture of the new size is made, here by asking
    // for it once, and goes back to 255 before a block is drawn.
    settings->set_int("/media/text/", "text_bg_alpha", 0);
    GLuint texture = black_texture;
    first->get_texture(texture, nullptr, 0);
    settings->set_int("/media/text/", "text_bg_alpha", 255);
    qvl_cachedtext* later = open_text("later");
    ASSERT_NE(later, nullptr);
    later->set_text("After;the;change");
    const texels t = request(*later, 640, 480);
    const box block = t.opaque();
    // Both edges follow the new size: the top lies at 480 - 20 = 460 and the centre at 320.
    EXPECT_EQ(block.y + block.height, 480 - 20);
    EXPECT_EQ(block.x, 320 - later->block_width / 2);
    EXPECT_EQ(block.height, later->block_height);
    EXPECT_EQ(t.white_row_runs(), 3);
}

// A text far longer than the output shows: 40,000 lines (1 MB), and one line
// of 100,000 characters. Only what can show is measured and drawn (the whole
// held the frame step for 4 s): what shows is what the lines that fill the
// output show, drawn whole, at every alignment, anchored at the bottom or
// at the top, and they fill the output.
TEST_F(text_medium, a_text_longer_than_the_output_shows_what_its_first_lines_show)
{
    ASSERT_NE(first, nullptr);
    qvl_cachedtext* whole = open_text("whole");
    ASSERT_NE(whole, nullptr);
    first->set_text("row 00000 on screen");
    const int line = first->block_height;
    // The lines that fill the output: drawn whole, as before.
    const int filling = 240 / line + 2;
    wxString lines;
    for (int n = 0; n < 40000; ++n)
        lines << wxString::Format("row %05d on screen;", n);
    const size_t line_length = wxString("row 00000 on screen;").length();
    const struct {
        const char* what;
        wxString text;
        wxString shown;
    } texts[] = {
        {"40,000 lines", lines, lines.Left(line_length * size_t(filling))},
        {"a line of 100,000 characters", wxString('w', 100000), wxString('w', 400)},
    };
    for (const auto& t : texts) {
        for (const int horizontal : {0, 1, 2}) {
            for (const int vertical : {0, 1}) {
                SCOPED_TRACE(testing::Message() << t.what << ", " << horizontal << " " << vertical);
                place(horizontal, vertical, 0, 20);
                first->set_text(t.text);
                // Copied out before the other medium draws, so two complete pictures are compared.
                const bytes_t long_text = request(*first).bytes;
                whole->set_text(t.shown);
                // Compares all 320 x 240 x 4 = 307,200 bytes, so a shift by one texel or a change
                // in alpha fails as well.
                EXPECT_TRUE(request(*whole).bytes == long_text);
            }
        }
    }
    // At the top, its block fills the output: each line a run of rows.
    place(1, 0, 0, 0);
    first->set_text(lines);
    // With a line height of 20 this asks for at least 12 runs; a line cut off at the edge may add
    // one.
    EXPECT_GE(request(*first).white_row_runs(), 240 / line);
}

TEST_F(text_medium, settext_over_osc_changes_the_text)
{
    ASSERT_NE(first, nullptr);
    const qvl_ptr<qvl_clip> clip(new qvl_clip);
    clip->set_media(first); // the clip hands messages to an address ending in "media" on
    // The command may follow a message id, which is skipped when it equals the id passed along. It
    // must be spelled exactly "settext" and be followed by a string; otherwise the message is
    // refused and the text stays.
    const struct {
        std::vector<qvl_oscargument> arguments;
        const char* message_id;
        bool answer;
        const char* text; // afterwards, UTF-8
    } cases[] = {
        {{std::string("settext"), std::string("Hi")}, "", true, "Hi"},
        {{std::string("MSGID7"), std::string("settext"), std::string("Hi there")}, "MSGID7", true, "Hi there"},
        {{std::string("settext"), std::string("B\xc3\xbchne")}, "", true, "B\xc3\xbchne"},
        {{std::string("SetText"), std::string("Hi")}, "", false, "before"},
        {{std::string("settext"), int32_t(5)}, "", false, "before"},
        {{std::string("settext")}, "", false, "before"},
        {{float(1)}, "", false, "before"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so a refused message is seen to leave the text alone rather than
        // keep that of the case before.
        first->set_text("before");
        EXPECT_EQ(clip->on_osc(qvl_oscmessage{"/qvl/clip1/media", c.arguments}, c.message_id), c.answer) << c.text;
        EXPECT_EQ(first->get_text(), wxString::FromUTF8(c.text));
        EXPECT_EQ(first->get_display_name(), wxString::FromUTF8(c.text));
    }
    // The clip lets go of the medium before it is queued for deletion.
    clip->set_media(nullptr);
    qvl_widgetregistry::instance()->queue_delete(clip);
}

TEST_F(text_medium, text_is_saved_and_loaded_as_utf8_whatever_the_locale)
{
    ASSERT_NE(first, nullptr);
    // Copied into a string, because a later setlocale call may overwrite the storage its result
    // points to.
    const std::string saved_locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one number.
    const char* const utf8 = "B\xc3\xbchne;Stra\xc3\x9f" "e";
    first->set_text(wxString::FromUTF8(utf8));
    TiXmlElement media("media");
    first->save_xml(&media);
    const TiXmlElement* child = media.FirstChildElement("MediaText");
    ASSERT_NE(child, nullptr);
    // Compares the raw bytes of the attribute, so a conversion through the "C" locale would show
    // here.
    EXPECT_STREQ(child->Attribute("Text"), utf8);

    qvl_cachedtext* loaded = open_text("loaded");
    ASSERT_NE(loaded, nullptr);
    loaded->load_xml(&media);
    EXPECT_EQ(loaded->get_text(), wxString::FromUTF8(utf8));
    EXPECT_EQ(request(*loaded).white_row_runs(), 2);
    // An element without a MediaText child leaves the text as it was, rather than emptying it.
    TiXmlElement empty("media");
    loaded->load_xml(&empty);
    EXPECT_EQ(loaded->get_text(), wxString::FromUTF8(utf8));
    std::setlocale(LC_ALL, saved_locale.c_str());
}

TEST_F(text_medium, each_opening_gets_a_name_of_its_own)
{
    // Opened directly and not through the manager, so the distinct names come from open itself.
    qvl_cachedtext one, two;
    ASSERT_TRUE(one.open("Title"));
    ASSERT_TRUE(two.open("Title"));
    EXPECT_TRUE(one.file_name.StartsWith("(qvl_text)Title"));
    EXPECT_NE(one.file_name, two.file_name);
    EXPECT_EQ(one.frame_count, 1u);
    EXPECT_EQ(one.picture_width(), 320u);
    EXPECT_EQ(one.picture_height(), 240u);
    qvl_cachedtext saved;
    ASSERT_TRUE(saved.open(media_path("(qvl_text)Title0"))); // as a loaded clip names it
    EXPECT_TRUE(saved.file_name.StartsWith("(qvl_text)Title0")) << saved.file_name;
    // The directory that media_path put in front is gone from the name.
    EXPECT_EQ(saved.file_name.Find('/'), wxNOT_FOUND);
}

TEST_F(text_medium, new_asks_the_user_for_the_text_and_one_text_is_one_medium)
{
    qvl_cached_media* medium = nullptr;
    wxTEST_DIALOG(medium = manager->open_new_text(), expect_text("Hi;there"));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_kind(), media_kind_text);
    // The manager files the medium under its text, which is how the same words find it again
    // below.
    EXPECT_EQ(manager->media.count("Hi;there"), 1u);
    EXPECT_EQ(medium->get_display_name(), "Hi;there");
    EXPECT_EQ(request(*static_cast<qvl_cachedtext*>(medium)).white_row_runs(), 2);

    // The same words again, and two cancels: each text has one medium, and
    // the clips of the first keep it.
    const qvl_ptr<qvl_clip> clip(new qvl_clip);
    clip->set_media(medium);
    qvl_cached_media* again = nullptr;
    // The dialog is still shown and answered; only then does the known text lead back to the first
    // medium.
    wxTEST_DIALOG(again = manager->open_new_text(), expect_text("Hi;there"));
    EXPECT_EQ(again, medium);
    qvl_cached_media* cancelled = nullptr;
    qvl_cached_media* cancelled_again = nullptr;
    wxTEST_DIALOG(cancelled = manager->open_new_text(), expect_text("ignored", wxID_CANCEL));
    wxTEST_DIALOG(cancelled_again = manager->open_new_text(), expect_text("ignored", wxID_CANCEL));
    ASSERT_NE(cancelled, nullptr);
    // A cancel still yields a medium, and a second cancel yields the same one instead of adding
    // another.
    EXPECT_EQ(cancelled_again, cancelled);
    EXPECT_NE(cancelled, medium);
    EXPECT_EQ(clip->get_media(), medium);
    EXPECT_EQ(static_cast<qvl_cachedtext*>(medium)->get_text(), "Hi;there");
    clip->set_media(nullptr);
    qvl_widgetregistry::instance()->queue_delete(clip);
}

TEST_F(text_medium, new_from_outside_asks_nothing_and_is_reported)
{
    const qvl_ptr<qvl_clip> clip(new qvl_clip);
    qvl_oscmessage message;
    message.address = "/qvl/clip";
    // The translated label, as UTF-8, so the request matches in whichever language the program
    // runs.
    message.arguments.emplace_back(_("New ..").utf8_string());
    TiXmlElement element("Clip");
    element.SetAttribute("movie", _("New ..").utf8_string());
    // The same label arrives in two ways: over OSC the load is queued and has to be run by hand,
    // while load_xml has its outcome at once.
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"OSC", [&] {
             clip->on_osc(message, "");
             // The load waits for the frame step.
             EXPECT_TRUE(qvl_pending_loads::run_next());
         }},
        {"set file", [&] { clip->load_xml(&element, 0); }},
    };
    for (const auto& [source, request] : requests) {
        SCOPED_TRACE(source);
        // Emptied for each source, so that the single line expected below belongs to this request.
        log.lines.clear();
        qvl_dialog_counter dialogs;
        request();
        EXPECT_EQ(dialogs.count, 0);
        EXPECT_EQ(clip->get_media(), nullptr);
        // wxLog can hold messages back, so they are flushed before the lines are counted.
        wxLog::FlushActive();
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains("Cannot open this media type")) << log.lines[0].utf8_string();
    }
    qvl_widgetregistry::instance()->queue_delete(clip);
}

TEST_F(text_medium, a_double_click_asks_for_the_text)
{
    ASSERT_NE(first, nullptr);
    first->set_text("old");
    wxTEST_DIALOG(first->edit(qvl_mouse::double_click, 0.5f, 0.5f), expect_text("new;text"));
    EXPECT_EQ(first->get_text(), "new;text");
    wxTEST_DIALOG(first->edit(qvl_mouse::double_click, 0.5f, 0.5f), expect_text("ignored", wxID_CANCEL));
    EXPECT_EQ(first->get_text(), "new;text");
    first->edit(qvl_mouse::press, 0.5f, 0.5f); // no dialog
    // The medium already has a text, so ask_text answers with that one and "other" is not taken;
    // no dialog answer is prepared here.
    EXPECT_EQ(first->ask_text("other"), "new;text");
    EXPECT_EQ(request(*first).white_row_runs(), 2);
}

