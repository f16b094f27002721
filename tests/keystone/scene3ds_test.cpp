// A keystone element's 3DS scene: a room model loads with its beamers and
// viewers, a file that is no such room is reported and leaves the element
// as it was, the composite is projected onto the surface from the beamer as
// the viewer sees it, and a keystone file keeps the chosen cameras.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/keystone/qvl_test_scenes.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_scene3ds.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace qvl_test_colours;

namespace {

// Starts each test with one surface on an output of 320 x 240. Tests write their scene files into
// the resources folder, load them into that surface, and call keystone().update() when they need
// the scene's picture drawn.
class scene3ds_test : public qvl_keystone_test {
protected:
    void SetUp() override
    {
        qvl_keystone_test::SetUp();
        // Set before the editor is built. scene_pixel() relies on this edge for the size of its
        // buffer.
        set_setting("/performance/", "keystone_3ds_fbo_edgesize", 256);
        start(320, 240);
    }

    std::string path(const std::string& name) const { return resources->folder() + "/" + name; }
    wxString wx_path(const std::string& name) const { return wxString::FromUTF8(path(name)); }
    // Looked up at each call, so that it gives the present surface after a keystone file was
    // loaded.
    qvl_keystone2element& element() const { return *keystone().elements().at(0); }

    // The composite: red in the left half, blue in the right.
    void show_red_left_blue_right()
    {
        // The clip made here supplies the texture that is painted over below, so it has to come
        // first.
        show_colour(red);
        GLuint texture = 0;
        media.back()->get_texture(texture, nullptr, 0);
        const int side = 64;
        std::vector<qvl_rgba> pixels(side * side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                pixels[y * side + x] = x < side / 2 ? red : blue;
        }
        // Replaces the pixels in the clip's own texture without allocating it again, which needs a
        // texture of at least 64 x 64. Columns 0 to 31 are red and 32 to 63 blue.
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The scene's picture at (x, y) from the bottom left, of the 256 pixels
    // a side the setting asks for.
    qvl_rgba scene_pixel(int x, int y) const
    {
        // glGetTexImage writes the whole picture whatever the buffer holds, so the edge must equal
        // the setting. A test that changes the setting must not read pixels through this.
        const int edge = 256;
        std::vector<qvl_rgba> pixels(static_cast<size_t>(edge) * edge);
        glBindTexture(GL_TEXTURE_2D, element().scene_texture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels.at(static_cast<size_t>(y) * edge + x);
    }
};

} // namespace

TEST_F(scene3ds_test, a_room_loads_with_its_first_beamer_and_viewer)
{
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    // Records from here on, so it has to exist before the load whose reports it checks.
    qvl_recorded_log log;
    element().load_3ds_scene(wx_path("room.3ds"));
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    ASSERT_TRUE(element().has_scene());
    EXPECT_EQ(element().mesh_file, wx_path("room.3ds"));
    ASSERT_EQ(element().projector_names.GetCount(), 1u);
    // The room writes this name as "Beamer_1"; the element lists it in lower case.
    EXPECT_EQ(element().projector_names[0], "beamer_1");
    ASSERT_EQ(element().viewer_names.GetCount(), 1u);
    EXPECT_EQ(element().viewer_names[0], "viewer_1");
    EXPECT_EQ(element().mesh_current_projector, "beamer_1");
    EXPECT_EQ(element().mesh_current_viewer, "viewer_1");
    EXPECT_EQ(element().projector_fov, 60);
    EXPECT_EQ(element().viewer_fov, 60);
    // The picture's size is read after an update, which draws the scene into its texture.
    keystone().update();
    GLint edge = 0;
    glBindTexture(GL_TEXTURE_2D, element().scene_texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &edge);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(edge, 256);

    // The same file again: the names must replace those of the first load, not be added to them.
    element().load_3ds_scene(wx_path("room.3ds"));
    EXPECT_EQ(element().projector_names.GetCount(), 1u) << "a second load gives each name once";
    EXPECT_EQ(element().viewer_names.GetCount(), 1u);
}

TEST_F(scene3ds_test, a_file_that_is_no_room_is_reported_and_the_loaded_scene_kept)
{
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    element().load_3ds_scene(wx_path("room.3ds"));
    ASSERT_TRUE(element().has_scene());
    // Kept to compare addresses: the same pointer after a refused load shows that the scene was
    // not replaced.
    const qvl_scene3ds* loaded = element().scene_3ds();

    std::vector<qvl_scene_mesh> no_target = qvl_test_room();
    // The wall is renamed rather than removed, so the file still has five objects and is refused
    // for the missing target, not for too few.
    no_target[0] = qvl_scene_wall("floor");
    std::vector<qvl_scene_mesh> no_beamer = qvl_test_room();
    // The pair is complete but has a number that is not taken for a beamer, so the room counts as
    // having none.
    no_beamer[1] = qvl_scene_marker("beamer_3", {0, -4, 1});
    no_beamer[2] = qvl_scene_marker("beamer_3_tgt", {0, 0, 1});
    std::vector<qvl_scene_mesh> no_viewer = qvl_test_room();
    no_viewer[3] = qvl_scene_marker("spectator", {0, -4, 1});
    no_viewer[4] = qvl_scene_marker("spectator_aim", {0, 0, 1});
    std::vector<qvl_scene_mesh> lone_beamer = qvl_test_room();
    // The first beamer still has its aim; one further beamer without an aim is enough to refuse
    // the file.
    lone_beamer.push_back(qvl_scene_marker("beamer_2", {1, -4, 1}));
    std::vector<qvl_scene_mesh> lone_viewer = qvl_test_room();
    lone_viewer.push_back(qvl_scene_marker("viewer_2", {1, -4, 1}));
    std::vector<qvl_scene_mesh> bad_face = qvl_test_room();
    // The wall has the points 0 to 3, so 7 names a point that does not exist. The writer stores it
    // unchecked.
    bad_face[0].faces[1] = {0, 2, 7};
    // The names are right, but two objects are fewer than a room needs.
    ASSERT_TRUE(qvl_write_scene(path("two.3ds"), {qvl_scene_wall("target"), qvl_scene_marker("beamer_1", {0, 0, 0})}));
    ASSERT_TRUE(qvl_write_scene(path("no_target.3ds"), no_target));
    ASSERT_TRUE(qvl_write_scene(path("no_beamer.3ds"), no_beamer));
    ASSERT_TRUE(qvl_write_scene(path("no_viewer.3ds"), no_viewer));
    ASSERT_TRUE(qvl_write_scene(path("lone_beamer.3ds"), lone_beamer));
    ASSERT_TRUE(qvl_write_scene(path("lone_viewer.3ds"), lone_viewer));
    ASSERT_TRUE(qvl_write_scene(path("bad_face.3ds"), bad_face));
    resources->write("text.3ds", "this is text, no scene");
    const std::string whole = qvl_read_file(path("room.3ds"));
    // The outer chunks' lengths now reach 40 bytes past the end of the file.
    resources->write("cut.3ds", whole.substr(0, whole.size() - 40));

    // Each file is paired with the start of the message it must give. missing.3ds is never
    // written, which makes it the case of a file that cannot be opened.
    const struct {
        const char* file;
        const char* message;
    } rows[] = {
        {"text.3ds", qvl_scene3ds::loading_failed},
        {"cut.3ds", qvl_scene3ds::loading_failed},
        {"missing.3ds", qvl_scene3ds::loading_failed},
        {"bad_face.3ds", qvl_scene3ds::loading_failed},
        {"two.3ds", qvl_scene3ds::not_enough_objects},
        {"no_target.3ds", qvl_scene3ds::no_target},
        {"no_beamer.3ds", qvl_scene3ds::no_beamer},
        {"no_viewer.3ds", qvl_scene3ds::no_viewer},
        {"lone_beamer.3ds", qvl_scene3ds::beamer_without_aim},
        {"lone_viewer.3ds", qvl_scene3ds::viewer_without_aim},
    };
    for (const auto& row : rows) {
        // A new log for each file, so that exactly one line can be asked for.
        qvl_recorded_log log;
        element().load_3ds_scene(wx_path(row.file));
        ASSERT_EQ(log.lines.size(), 1u) << row.file;
        EXPECT_TRUE(log.lines[0].StartsWith(row.message)) << log.lines[0];
        EXPECT_TRUE(log.lines[0].Contains(wx_path(row.file))) << "names the file: " << log.lines[0];
        EXPECT_EQ(element().scene_3ds(), loaded) << row.file;
        EXPECT_EQ(element().mesh_file, wx_path("room.3ds")) << row.file;
        // A refused load must neither clear the names nor add to them.
        EXPECT_EQ(element().projector_names.GetCount(), 1u) << row.file;
    }
}

TEST_F(scene3ds_test, a_file_larger_than_a_scene_needs_is_refused_before_it_is_read)
{
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    element().load_3ds_scene(wx_path("room.3ds"));
    ASSERT_TRUE(element().has_scene());
    const qvl_scene3ds* loaded = element().scene_3ds();
    // The room, then zeros up to one byte beyond the bound (a sparse file).
    ASSERT_EQ(truncate(path("room.3ds").c_str(), static_cast<off_t>(qvl_scene3ds::largest_file + 1)), 0);
    qvl_recorded_log log;
    // The file is just over 64 MB, so reading it whole would raise the peak far above the 16 MB
    // allowed here. The bound therefore has to be tested on the file's size, before a buffer is
    // allocated.
    const size_t growth = qvl_peak_memory_growth([&] { element().load_3ds_scene(wx_path("room.3ds")); });
    EXPECT_LT(growth, size_t(16) << 20);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains(wx_path("room.3ds")) && log.lines[0].Contains("larger than 64 MB"))
        << log.lines[0];
    EXPECT_EQ(element().scene_3ds(), loaded);
}

TEST_F(scene3ds_test, the_composite_lies_on_the_wall_as_the_viewer_sees_it)
{
    show_red_left_blue_right();
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    element().load_3ds_scene(wx_path("room.3ds"));
    ASSERT_TRUE(element().has_scene());
    // This frame draws the composite, and the update after it projects that composite onto the
    // wall. Without the frame the scene would have no red and blue to show.
    frame();
    keystone().update();
    // The wall fills about 73..183 of the 256 pixels each way.
    EXPECT_TRUE(colours_near(red, scene_pixel(100, 128))) << "the left of the wall";
    // The beamer stands 4 units from a wall that reaches 1 unit to each side. At 60 degrees it
    // sees 4 * tan(30), about 2.31 units, to each side, so the wall takes 1 / 2.31 of the half
    // picture: 128 * 0.433 is about 55 pixels around the middle at 128. This point is near the
    // lower left corner, and (176, 170) is near the upper right.
    EXPECT_TRUE(colours_near(red, scene_pixel(80, 90)));
    EXPECT_TRUE(colours_near(blue, scene_pixel(156, 128))) << "the right of the wall";
    EXPECT_TRUE(colours_near(blue, scene_pixel(176, 170)));
    for (const auto& [x, y] : {std::pair{20, 128}, std::pair{128, 20}, std::pair{128, 235}, std::pair{235, 235}})
        EXPECT_TRUE(colours_near(black, scene_pixel(x, y))) << x << ", " << y << ": around the wall";

    // A second frame, because the first was drawn before the scene's picture was updated.
    const std::vector<qvl_rgba> shown = frame();
    // Stretched over 320 pixels, the wall's 73 to 183 become about 91 to 229, with the colours
    // meeting at 160. So 130 is red, 190 is blue and 20 lies beside the wall.
    EXPECT_TRUE(colours_near(red, at(shown, 130, 120))) << "the element shows the scene";
    EXPECT_TRUE(colours_near(blue, at(shown, 190, 120)));
    EXPECT_TRUE(colours_near(black, at(shown, 20, 120)));
}

TEST_F(scene3ds_test, a_keystone_file_keeps_the_chosen_cameras_that_fit_the_scene)
{
    // The added markers share one point, since this test looks at names and fields of view and not
    // at the picture.
    std::vector<qvl_scene_mesh> two_of_each = qvl_test_room();
    for (const char* name : {"beamer_2", "beamer_2_tgt", "viewer_2", "viewer_2_tgt"})
        two_of_each.push_back(qvl_scene_marker(name, {1, -4, 1}));
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), two_of_each));
    element().load_3ds_scene(wx_path("room.3ds"));
    ASSERT_EQ(element().projector_names.GetCount(), 2u);
    // None of these values is what a load chooses by itself, so finding them again shows that they
    // came from the file.
    element().mesh_current_projector = "beamer_2";
    element().mesh_current_viewer = "viewer_2";
    element().projector_fov = 45;
    element().viewer_fov = 50;
    ASSERT_TRUE(keystone().save_file(wxFileName(wx_path("kept.qvlkeystone2"))));
    ASSERT_TRUE(keystone().load_file(wxFileName(wx_path("kept.qvlkeystone2"))));
    ASSERT_TRUE(element().has_scene());
    EXPECT_EQ(element().mesh_current_projector, "beamer_2");
    EXPECT_EQ(element().mesh_current_viewer, "viewer_2");
    EXPECT_EQ(element().projector_fov, 45);
    EXPECT_EQ(element().viewer_fov, 50);

    // The scene is overwritten under the same path, so the keystone file now asks for a second
    // beamer and viewer that are no longer there.
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    ASSERT_TRUE(keystone().load_file(wxFileName(wx_path("kept.qvlkeystone2"))));
    EXPECT_EQ(element().mesh_current_projector, "beamer_1") << "a camera the scene lacks gives way";
    EXPECT_EQ(element().mesh_current_viewer, "viewer_1");
    // The field of view is kept although its beamer was replaced.
    EXPECT_EQ(element().projector_fov, 45);

    // Loaded directly and not through a keystone file, the scene brings back the default of 60.
    element().load_3ds_scene(wx_path("room.3ds"));
    EXPECT_EQ(element().projector_fov, 60) << "loading a scene starts over";
}

TEST_F(scene3ds_test, a_keystone_file_whose_scene_is_gone_keeps_its_path)
{
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    element().load_3ds_scene(wx_path("room.3ds"));
    ASSERT_TRUE(keystone().save_file(wxFileName(wx_path("kept.qvlkeystone2"))));
    // Removed after the keystone file was saved, so the file names a scene that has gone.
    ASSERT_EQ(std::remove(path("room.3ds").c_str()), 0);
    // Made after the first load and the save, so that its lines come from the second load.
    qvl_recorded_log log;
    qvl_dialog_counter dialogs;
    ASSERT_TRUE(keystone().load_file(wxFileName(wx_path("kept.qvlkeystone2"))));
    EXPECT_EQ(dialogs.count, 0) << "without the program's main window no one is asked";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].StartsWith("Keystone file " + wx_path("kept.qvlkeystone2") + ": 3DS file not found: " +
                                        wx_path("room.3ds")))
        << log.lines[0];
    EXPECT_FALSE(element().has_scene());
    EXPECT_EQ(element().mesh_file, wx_path("room.3ds")) << "saved again with the file";
}

namespace {

// A keystone file of surfaces naming the scene, each seen with its field of
// view.
std::string scene3ds_layout(const std::string& scene, const std::vector<int>& fields_of_view)
{
    const std::string one = qvl_keystone_layout_with_scene(scene);
    // Splits a layout of one surface into the part before it and the surface itself, which is then
    // repeated for each field of view. Both tags have to be in the text, or the cuts below would
    // be wrong.
    const size_t begin = one.find("<Keystone2Element");
    const size_t end = one.find("</QuorvelleKeystone2File>");
    std::string layout = one.substr(0, begin);
    for (const int fov : fields_of_view) {
        std::string surface = one.substr(begin, end - begin);
        // Inserted right behind the tag's name, so the text begins with a space and becomes
        // attributes of the surface. Only the projector's field of view differs, which is enough
        // for a view of its own.
        surface.insert(std::string("<Keystone2Element").size(),
                       " mesh_current_projector=\"beamer_1\" mesh_current_viewer=\"viewer_1\" projector_fov=\"" +
                           std::to_string(fov) + "\"");
        layout += surface;
    }
    return layout + "</QuorvelleKeystone2File>";
}

} // namespace

// As many surfaces as a keystone file may have name one scene: the file is
// read once, the surfaces that see it alike share one picture, and a view
// beyond those the scenes may draw is reported once and drawn without the
// scene. The layout loaded after it gives the memory back.
TEST_F(scene3ds_test, surfaces_naming_one_scene_share_it_and_the_next_layout_gives_the_memory_back)
{
    // Larger than the 256 of the other tests, so that a picture for each surface would clearly
    // show in the memory.
    set_setting("/performance/", "keystone_3ds_fbo_edgesize", 512);
    ASSERT_TRUE(qvl_write_scene(path("room.3ds"), qvl_test_room()));
    // The surfaces seen alike first, then views more than may be drawn.
    const size_t beyond = 4;
    // The surfaces seen alike use one picture, which leaves most_pictures - 1 for the others; the
    // last 4 get none. With sixteen pictures that makes 19 distinct views, of which 15 are drawn.
    const size_t distinct = qvl_scene3ds::most_pictures - 1 + beyond;
    // Fills the layout up to the most elements a file may have, with the surfaces seen alike in
    // front.
    std::vector<int> fields_of_view(qvl_keystone2::most_file_elements - distinct, 60);
    // The angles start at 20 and must not reach 60, or such a surface would share the first
    // picture and the count of those beyond would be wrong. Nineteen views use 20 to 38.
    for (size_t i = 0; i < distinct; ++i)
        fields_of_view.push_back(20 + static_cast<int>(i));
    resources->write("many.qvlkeystone2", scene3ds_layout(path("room.3ds"), fields_of_view));
    resources->write("plain.qvlkeystone2", scene3ds_layout("", {60}));
    const auto load_and_draw = [&](const char* name) {
        ASSERT_TRUE(keystone().load_file(wxFileName(wx_path(name))));
        keystone().update();
        keystone().update();
        // The order matters: deleting the queued widgets lets go of their textures, and only then
        // can the purge release them. glFinish makes the driver complete the work before memory is
        // measured.
        qvl_widgetregistry::instance()->delete_queued();
        purge_free_textures();
        glFinish();
    };
    // Loaded before measuring, so that what a first load costs once does not count as growth.
    load_and_draw("plain.qvlkeystone2");

    qvl_recorded_log log;
    const size_t growth = qvl_peak_memory_growth([&] { load_and_draw("many.qvlkeystone2"); });
    // Sixteen pictures of 512 x 512 pixels with their depth take 32 MB; one
    // for each surface would take 512 MB.
    EXPECT_LT(growth, size_t(128) << 20);
    ASSERT_EQ(keystone().elements().size(), fields_of_view.size());
    // Equal addresses mean one shared scene; separate reads of the file would give separate
    // objects.
    for (const auto& surface : keystone().elements())
        EXPECT_EQ(surface->scene_3ds(), element().scene_3ds()) << "the scene is read once";
    // load_and_draw updates twice, so this also shows that a surface is not reported again at the
    // next update.
    EXPECT_EQ(log.count_starting_with("3DS file " + wx_path("room.3ds") + ": the surface"), beyond)
        << "once for each surface beyond";
    // The first surface belongs to those seen alike and has a picture. The last one is beyond the
    // limit, and 0 means that it has none.
    EXPECT_NE(keystone().elements().front()->scene_texture(), 0u);
    EXPECT_EQ(keystone().elements().back()->scene_texture(), 0u);

    // Once more with another copy of the scene.
    load_and_draw("plain.qvlkeystone2");
    // Taken with the small layout loaded, the same state in which it is compared at the end.
    const int64_t before = texture_bytes;
    // Same meshes under another name, so it needs pictures of its own. They can be had only if
    // those of the first scene no longer count against the limit.
    ASSERT_TRUE(qvl_write_scene(path("other.3ds"), qvl_test_room()));
    resources->write("other.qvlkeystone2", scene3ds_layout(path("other.3ds"), fields_of_view));
    load_and_draw("other.qvlkeystone2");
    EXPECT_NE(keystone().elements().front()->scene_texture(), 0u) << "the views of the layout before were given back";
    load_and_draw("plain.qvlkeystone2");
    EXPECT_LE(texture_bytes, before) << "the pictures' textures are given back";
}
