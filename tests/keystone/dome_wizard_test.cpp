// The dome projection correction wizard: the folder page counts the
// calibration tool's warp pictures, the layout page numbers the projectors
// where the user clicks, and the maps are the tiles pasted at their places;
// a tile that cannot be used is reported and its map not written, and a map
// that cannot be written leaves the earlier one.
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_domecorrection.h"
#include "keystone/qvl_domeprojectionwizard.h"
#include "keystone/qvl_keystone2DomeProFolderPage.h"
#include "keystone/qvl_keystone2DomeProProjectorlayoutWizardPage.h"

#include <wx/dirdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Width and height differ, so a map that mixes up the two gets the wrong size or content.
const int tile_w = 32;
const int tile_h = 16;

// Answers the program's message box and keeps its caption and text.
class wizard_message_seen : public wxExpectModalBase<qvl_messagebox, wizard_message_seen> {
public:
    // The strings belong to the caller and are written when the box appears, so they must outlive
    // this object. Being references, they can also be set from OnInvoked(), which is const.
    wizard_message_seen(wxString& caption, wxString& text) : caption_(caption), text_(text) {}

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        caption_ = box->GetTitle();
        for (wxWindow* child : box->GetChildren()) {
            // If the box has more than one static text, the last one found is kept.
            if (auto* label = wxDynamicCast(child, wxStaticText))
                text_ = label->GetLabel();
        }
        return wxID_OK;
    }

private:
    wxString& caption_;
    wxString& text_;
};

// Closes the directory dialog with Cancel.
class wizard_folder_cancelled : public wxExpectModalBase<wxDirDialog, wizard_folder_cancelled> {
protected:
    int OnInvoked(wxDirDialog*) const override { return wxID_CANCEL; }
};

// The bytes of tile i: blue the tile's number, green x, red y, alpha below
// 255 (the image library writes a picture whose alpha is all 255 without
// its alpha channel).
std::vector<unsigned char> tile_bytes(int index)
{
    // Blue tells the tiles apart, green and red tell the places within a tile, so a tile pasted
    // wrongly, shifted or turned does not compare equal. The highest alpha is 100 + 31 + 15 = 146.
    std::vector<unsigned char> bytes(tile_w * tile_h * 4);
    for (int y = 0; y < tile_h; ++y) {
        for (int x = 0; x < tile_w; ++x) {
            unsigned char* pixel = &bytes[(static_cast<size_t>(y) * tile_w + x) * 4];
            pixel[0] = static_cast<unsigned char>(40 + index);
            pixel[1] = static_cast<unsigned char>(x);
            pixel[2] = static_cast<unsigned char>(y);
            pixel[3] = static_cast<unsigned char>(100 + x + y);
        }
    }
    return bytes;
}

// While it lives, presses the forward button ("Next", then "Finish") of the
// shown wizard every tenth of a second, as the user clicks it.
class wizard_presser : public wxTimer {
public:
    // The wizard blocks its caller in an event loop of its own, but timer events still arrive
    // there. The presser therefore has to exist before the wizard is run.
    wizard_presser() { Start(100); }
    ~wizard_presser() override { Stop(); }

    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* wizard = wxDynamicCast(window, wxWizard);
            // Other top-level windows, and wizards not yet shown or already hidden, give no button
            // and are passed over.
            wxWindow* forward = wizard && wizard->IsShown() ? wizard->FindWindow(wxID_FORWARD) : nullptr;
            if (!forward)
                continue;
            // The event is given to the button itself and travels up to the wizard from there, as
            // a real click does.
            wxCommandEvent press(wxEVT_BUTTON, wxID_FORWARD);
            press.SetEventObject(forward);
            forward->ProcessWindowEvent(press);
        }
    }
};

// The tests follow the order of the wizard: write the pictures, make_pages(), let the folder page
// count them, set_up_grid(), accept the layout, then composed(). The later steps use numbers the
// earlier ones leave in the pages, such as the tile size and the columns and rows.
class dome_wizard_test : public qvl_gui_resources_test {
protected:
    void SetUp() override
    {
        // The base class goes first, as the resources folder and the settings are used right after
        // it.
        qvl_gui_resources_test::SetUp();
        tiles = resources.folder() + "/export";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(tiles), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        // The folder page reads this setting when it is made, so it must be set before
        // make_pages() for the page to start at the test's folder.
        qvl_use<qvl_settings>()->set_string("/filesaving/lastfile/wxfolderwizard", "lastdirname",
                                            wxString::FromUTF8(tiles));
    }

    void TearDown() override
    {
        // The pages are children of the wizard and go with it. A test that does not call
        // make_pages() leaves the pointer null.
        if (wizard)
            wizard->Destroy();
    }

    // The three pictures of each projector, 32 bits per pixel.
    void write_projectors(int count)
    {
        // The numbers in the file names start at 0, while the grid shows projectors from 01: the
        // tile of projector 03 is warpmap_2.png.
        for (int i = 0; i < count; ++i) {
            for (const char* prefix : {"warpmap_", "blending_", "blackLevelAdjust_"})
                write_tile(prefix, i, 4);
        }
    }

    // An existing file of the same name is replaced, which lets a test spoil a single tile after
    // write_projectors().
    void write_tile(const std::string& prefix, int index, int bytes_per_pixel, int format = FIF_PNG)
    {
        std::vector<unsigned char> bytes = tile_bytes(index);
        if (bytes_per_pixel == 3) {
            std::vector<unsigned char> packed;
            // For 24 bits the fourth byte of each pixel is dropped; blue, green and red stay as
            // they were.
            for (size_t i = 0; i < bytes.size(); i += 4)
                packed.insert(packed.end(), bytes.begin() + i, bytes.begin() + i + 3);
            bytes = packed;
        }
        const std::string path =
            tiles + "/" + prefix + std::to_string(index) + (format == FIF_PNG ? ".png" : ".bmp");
        wxString problem;
        ASSERT_TRUE(save_picture(format, tile_w, tile_h, bytes.data(), wxString::FromUTF8(path), bytes_per_pixel,
                                 problem));
    }

    void make_pages()
    {
        // The wizard is made but not run: the tests call the pages' own methods, so no event loop
        // waits for the user.
        wizard = new wxWizard(nullptr, wxID_ANY, "wizard");
        folder_page = new qvl_keystone2DomeProFolderPage(wizard, "folder");
        layout_page = new qvl_keystone2DomeProProjectorlayoutWizardPage(wizard);
        wxWizardPageSimple::Chain(folder_page, layout_page);
    }

    // The folder page's check, answering the message it shows.
    bool refused_folder(wxString& caption, wxString& text)
    {
        // Returns true when the page refuses to go on. wxTEST_DIALOG also fails the test if the
        // expected message box does not appear, so a refusal without a message is noticed.
        bool passed = true;
        wxTEST_DIALOG(passed = folder_page->TransferDataFromWindow(), wizard_message_seen(caption, text));
        return !passed;
    }

    // The layout page's check, answering the message it shows.
    bool refused_layout(wxString& caption, wxString& text)
    {
        bool passed = true;
        wxTEST_DIALOG(passed = layout_page->TransferDataFromWindow(), wizard_message_seen(caption, text));
        return !passed;
    }

    // A click on the cell as the grid reports it to the page.
    void click(int row, int column, wxEventType type = wxEVT_GRID_CELL_LEFT_CLICK)
    {
        // The event goes to the grid and passes on to the page, which does the numbering. Rows and
        // columns count from 0 at the top left.
        wxGrid* grid = layout_page->grid();
        wxGridEvent event(grid->GetId(), type, grid, row, column);
        grid->ProcessWindowEvent(event);
    }

    // The layout page's grid, one text per cell, rows joined by "/".
    std::string cells() const
    {
        const wxGrid* grid = layout_page->grid();
        std::string text;
        for (int r = 0; r < grid->GetNumberRows(); ++r) {
            for (int c = 0; c < grid->GetNumberCols(); ++c) {
                const wxString cell = grid->GetCellValue(r, c);
                // An empty cell becomes "..", as wide as a number, so the expected texts in the
                // tests line up like the grid.
                text += (cell.empty() ? std::string("..") : cell.utf8_string()) + " ";
            }
            text += "/ ";
        }
        return text;
    }

    // The layout shown and accepted, then the map of the prefix composed.
    qvl_freeimage_bitmap composed(const std::string& prefix, wxString& problem)
    {
        // The path ends with the prefix; the tile's number and the file ending are added while
        // composing. Both pages must have accepted their input before, as the columns, rows and
        // tile size come from them.
        return compose_dome_map(wxString::FromUTF8(tiles + "/" + prefix),
                                {layout_page->grid(), layout_page->layout_columns(), layout_page->layout_rows(),
                                 folder_page->tile_width(), folder_page->tile_height()},
                                problem);
    }

    // The bytes of the map's region of one tile (column c, row r from the top).
    static std::vector<unsigned char> region(FIBITMAP* map, int c, int r)
    {
        const int height = static_cast<int>(FreeImage_GetHeight(map));
        std::vector<unsigned char> bytes;
        for (int y = 0; y < tile_h; ++y) {
            const BYTE* line = FreeImage_GetScanLine(map, height - (r + 1) * tile_h + y);
            bytes.insert(bytes.end(), line + c * tile_w * 4, line + (c + 1) * tile_w * 4);
        }
        return bytes;
    }

    std::string tiles;
    // The three pointers stay null until make_pages() is called.
    wxWizard* wizard = nullptr;
    qvl_keystone2DomeProFolderPage* folder_page = nullptr;
    qvl_keystone2DomeProProjectorlayoutWizardPage* layout_page = nullptr;
};

} // namespace

TEST_F(dome_wizard_test, the_folder_page_counts_the_warp_pictures_without_a_gap)
{
    make_pages();
    EXPECT_EQ(folder_page->folder(), wxString::FromUTF8(tiles)) << "the folder chosen last";
    wxString caption;
    wxString text;
    EXPECT_TRUE(refused_folder(caption, text));
    EXPECT_TRUE(caption.EndsWith("Export erroneous")) << caption;
    EXPECT_EQ(text, "No warpmaps found");

    // The file has the right name, so it is found, but it cannot be read as a picture: a different
    // message from the one for an empty folder.
    resources.write("export/warpmap_0.png", "text, no picture");
    EXPECT_TRUE(refused_folder(caption, text));
    EXPECT_EQ(text, "Cannot open warpmap");

    // Index 0 replaces the text file from above. Counting ends at the first missing number, here
    // 2.
    for (const int i : {0, 1, 3})
        write_tile("warpmap_", i, 4);
    EXPECT_TRUE(folder_page->TransferDataFromWindow());
    EXPECT_EQ(folder_page->warpmap_count(), 2u) << "index 3 after the gap is left out";
    EXPECT_EQ(folder_page->tile_width(), tile_w);
    EXPECT_EQ(folder_page->tile_height(), tile_h);
}

TEST_F(dome_wizard_test, a_folder_chosen_in_the_dialog_is_remembered_and_a_typed_one_only_fills_the_field)
{
    make_pages();
    const wxString other = wxString::FromUTF8(resources.folder());
    // ChangeValue() sends no event, so the page does not take the typed text as its folder.
    folder_page->folder_field()->ChangeValue("/typed/elsewhere");
    EXPECT_EQ(folder_page->folder(), wxString::FromUTF8(tiles));
    wxCommandEvent cancelled(wxEVT_BUTTON, wxID_ANY);
    wxTEST_DIALOG(folder_page->ProcessWindowEvent(cancelled), wizard_folder_cancelled());
    EXPECT_EQ(folder_page->folder(), wxString::FromUTF8(tiles));
    // The toolkit's own directory chooser takes a path only from the user.
    folder_page->choose(other);
    EXPECT_EQ(folder_page->folder(), other);
    EXPECT_EQ(folder_page->folder_field()->GetValue(), other);
    // The choice is stored at once, without the page being accepted first.
    EXPECT_EQ(qvl_use<qvl_settings>()->get_string("/filesaving/lastfile/wxfolderwizard", "lastdirname", ""), other);
    folder_page->folder_field()->ChangeValue("");
    // The base class check is named in full to get round the page's own version; it refuses an
    // empty field.
    EXPECT_FALSE(static_cast<wxFolderPage*>(folder_page)->wxFolderPage::TransferDataFromWindow());
}

TEST_F(dome_wizard_test, the_first_time_the_page_starts_at_the_home_folder)
{
    // An empty value stands for a folder not chosen yet. It has to be set before the page is made,
    // as the page looks at it then.
    qvl_use<qvl_settings>()->set_string("/filesaving/lastfile/wxfolderwizard", "lastdirname", "");
    make_pages();
    EXPECT_EQ(folder_page->folder_field()->GetValue(), wxGetHomeDir());
    // The fallback "none" differs from the home folder, so this shows that the page has stored the
    // folder and not just displayed it.
    EXPECT_EQ(qvl_use<qvl_settings>()->get_string("/filesaving/lastfile/wxfolderwizard", "lastdirname", "none"),
              wxGetHomeDir());
}

TEST_F(dome_wizard_test, the_layout_page_numbers_the_clicked_cells_and_checks_the_layout)
{
    write_projectors(4);
    make_pages();
    ASSERT_TRUE(folder_page->TransferDataFromWindow());
    layout_page->set_up_grid();
    // Four projectors give a grid of 4 x 4 that starts filled along the first row, so a layout of
    // one row is accepted without a click.
    EXPECT_EQ(cells(), "01 02 03 04 / .. .. .. .. / .. .. .. .. / .. .. .. .. / ") << "the linear layout";
    EXPECT_TRUE(layout_page->TransferDataFromWindow());
    EXPECT_EQ(layout_page->layout_columns(), 4);
    EXPECT_EQ(layout_page->layout_rows(), 1);

    // The four numbers are already in use, so this click clears the grid and begins again with 01
    // at the clicked cell.
    click(0, 0);
    EXPECT_EQ(cells(), "01 .. .. .. / .. .. .. .. / .. .. .. .. / .. .. .. .. / ") << "starts over";
    wxString caption;
    wxString text;
    EXPECT_TRUE(refused_layout(caption, text));
    EXPECT_TRUE(caption.EndsWith("Projectors missing")) << caption;
    EXPECT_EQ(text, "Projector count must be: 4");
    click(0, 1);
    click(1, 0);
    click(1, 1);
    EXPECT_EQ(cells(), "01 02 .. .. / 03 04 .. .. / .. .. .. .. / .. .. .. .. / ");
    EXPECT_TRUE(layout_page->TransferDataFromWindow());
    // The size is that of the used part, 2 x 2, not of the grid.
    EXPECT_EQ(layout_page->layout_columns(), 2);
    EXPECT_EQ(layout_page->layout_rows(), 2);

    click(2, 2, wxEVT_GRID_CELL_LEFT_DCLICK);
    EXPECT_EQ(cells(), ".. .. .. .. / .. .. .. .. / .. .. .. .. / .. .. .. .. / ") << "a double click empties";
    // Four projectors are placed, so the count is right, but the top left cell is empty.
    for (const auto& [r, c] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 1}})
        click(r, c);
    EXPECT_TRUE(refused_layout(caption, text));
    EXPECT_EQ(text, "Projector count must start at top left field ");
    // The grid is full again, so the first of these clicks starts over. Row 1 then holds no
    // projector while row 2 does, and that is refused as a gap.
    for (const auto& [r, c] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{2, 0}})
        click(r, c);
    EXPECT_TRUE(refused_layout(caption, text));
    EXPECT_TRUE(caption.EndsWith("Projector layout gaps")) << caption;
    EXPECT_EQ(text, "Projector layout has gaps");
}

TEST_F(dome_wizard_test, the_maps_are_the_tiles_at_their_places)
{
    write_projectors(4);
    make_pages();
    ASSERT_TRUE(folder_page->TransferDataFromWindow());
    layout_page->set_up_grid();
    ASSERT_TRUE(layout_page->TransferDataFromWindow());
    wxString problem;
    qvl_freeimage_bitmap linear = composed("warpmap_", problem);
    ASSERT_TRUE(linear) << problem;
    // Four tiles of 32 in one row: 128 x 16.
    EXPECT_EQ(FreeImage_GetWidth(linear.get()), 128u);
    EXPECT_EQ(FreeImage_GetHeight(linear.get()), 16u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(region(linear.get(), i, 0) == tile_bytes(i)) << i;

    // The linear layout has used up the four numbers, so the first click empties the grid. The
    // result is 01 02 above 03 04, a map of 2 * 32 = 64 by 2 * 16 = 32.
    for (const auto& [r, c] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
        click(r, c);
    ASSERT_TRUE(layout_page->TransferDataFromWindow());
    qvl_freeimage_bitmap square = composed("blending_", problem);
    ASSERT_TRUE(square) << problem;
    EXPECT_EQ(FreeImage_GetWidth(square.get()), 64u);
    EXPECT_EQ(FreeImage_GetHeight(square.get()), 32u);
    EXPECT_TRUE(region(square.get(), 0, 1) == tile_bytes(2)) << "03 at the lower left";
    EXPECT_TRUE(region(square.get(), 1, 1) == tile_bytes(3));

    for (const int i : {0, 1, 2})
        std::remove((tiles + "/warpmap_" + std::to_string(i + 4) + ".png").c_str());
    // The folder page counts the warp pictures only, so removing this one leaves three projectors
    // although the other pictures of the fourth are still there.
    std::remove((tiles + "/warpmap_3.png").c_str());
    ASSERT_TRUE(folder_page->TransferDataFromWindow());
    ASSERT_EQ(folder_page->warpmap_count(), 3u);
    // The grid has to be set up again after the count has changed.
    layout_page->set_up_grid();
    for (const auto& [r, c] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}})
        click(r, c);
    ASSERT_TRUE(layout_page->TransferDataFromWindow());
    EXPECT_EQ(layout_page->layout_columns(), 2);
    EXPECT_EQ(layout_page->layout_rows(), 2);
    qvl_freeimage_bitmap three = composed("blackLevelAdjust_", problem);
    ASSERT_TRUE(three) << problem;
    EXPECT_EQ(FreeImage_GetWidth(three.get()), 64u);
    EXPECT_EQ(FreeImage_GetHeight(three.get()), 32u);
    EXPECT_TRUE(region(three.get(), 0, 1) == tile_bytes(2)) << "03 below 01";
    // Three projectors in a layout of 2 x 2 leave the lower right cell empty. The layout is
    // accepted all the same, and that part of the map is zero in all four bytes, alpha included.
    EXPECT_TRUE(region(three.get(), 1, 1) == std::vector<unsigned char>(tile_w * tile_h * 4, 0)) << "no tile: 0";
}

TEST_F(dome_wizard_test, a_tile_only_as_bmp_is_taken_and_a_tile_of_24_bits_is_named)
{
    write_projectors(3);
    // With the .png file gone, only the .bmp file written next is left for this tile.
    std::remove((tiles + "/blending_2.png").c_str());
    write_tile("blending_", 2, 4, FIF_BMP);
    // Replaces the .png file of projector 02 by one without alpha.
    write_tile("blackLevelAdjust_", 1, 3);
    make_pages();
    ASSERT_TRUE(folder_page->TransferDataFromWindow());
    layout_page->set_up_grid();
    ASSERT_TRUE(layout_page->TransferDataFromWindow());
    wxString problem;
    const qvl_freeimage_bitmap blend = composed("blending_", problem);
    ASSERT_TRUE(blend) << problem;
    EXPECT_TRUE(region(blend.get(), 2, 0) == tile_bytes(2)) << "the .bmp file for 03";
    // A single unusable tile means no map at all, and problem names the file and its depth.
    EXPECT_FALSE(composed("blackLevelAdjust_", problem));
    EXPECT_TRUE(problem.Contains("blackLevelAdjust_1.png")) << problem;
    EXPECT_TRUE(problem.Contains("24 bits")) << problem;
}

TEST_F(dome_wizard_test, a_map_that_cannot_be_written_leaves_the_earlier_one)
{
    std::vector<unsigned char> earlier(16 * 16 * 4, 77);
    ASSERT_TRUE(wxFileName::Mkdir(qvl_domecorrection::map_folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString path = qvl_domecorrection::map_folder() + qvl_domecorrection::warp_map_name;
    ASSERT_TRUE(save_png(16, 16, earlier.data(), path, 4));
    const std::string before = qvl_read_file(path.utf8_string());
    // A picture of 512 x 512 needs more bytes than the earlier one of 16 x 16, so it cannot be
    // completed within the limit set below.
    const qvl_freeimage_bitmap map(FreeImage_Allocate(512, 512, 32));
    wxString problem;
    {
        // The limit is the size of the earlier file. It holds for this block only and is lifted
        // before the file is read back.
        const qvl_file_size_limit limit(before.size());
        EXPECT_FALSE(save_dome_map(qvl_domecorrection::warp_map_name, map.get(), problem));
    }
    EXPECT_FALSE(problem.empty());
    // The bytes are compared, not just the file's existence: a save that had begun to overwrite
    // the file would show here.
    EXPECT_EQ(qvl_read_file(path.utf8_string()), before);
}

TEST_F(dome_wizard_test, a_wizard_run_writes_the_maps_it_can_and_names_the_tile_it_cannot)
{
    resources.write("skin/recast/ConfSmall.bmp", shipped_resource("skin/recast/ConfSmall.bmp"));
    write_projectors(4);
    // The blending tile of projector 03 becomes a 24-bit picture, which spoils the blend map but
    // neither of the others.
    write_tile("blending_", 2, 3);
    const wizard_presser next_then_finish;
    qvl_recorded_log log;
    // The wizard reports success even though one of the three maps could not be made; the log is
    // where the failure shows.
    EXPECT_TRUE(run_dome_projection_wizard());
    const wxString folder = qvl_domecorrection::map_folder();
    const qvl_freeimage_bitmap warp = qvl_picture_reader(folder + qvl_domecorrection::warp_map_name).decode_32_bits();
    ASSERT_TRUE(warp);
    // The presser clicks no cell, so the layout stays the linear one: 4 * 32 = 128 wide and one
    // tile high.
    EXPECT_EQ(FreeImage_GetWidth(warp.get()), 128u);
    EXPECT_EQ(FreeImage_GetHeight(warp.get()), 16u);
    EXPECT_TRUE(wxFileExists(folder + qvl_domecorrection::black_map_name));
    EXPECT_FALSE(wxFileExists(folder + qvl_domecorrection::blend_map_name));
    // One line names both the map that was not written and the tile that is the cause.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains(qvl_domecorrection::blend_map_name)) << log.lines[0];
    EXPECT_TRUE(log.lines[0].Contains("blending_2.png")) << log.lines[0];
}
