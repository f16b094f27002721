// The jitter bridge's plug-in as the patching environment meets it: what it
// exports, the classes it registers, its "@index" argument, and what each
// matrix it is handed does to the bridge.
#include "tests/jitterbridge/qvl_jitterbridge_test.h"

#include "platform/patchhost/qvl_patch_attribute.h"
#include "platform/patchhost/qvl_patch_class.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patch_mop.h"
#include "platform/patchhost/qvl_patchhost.h"
#include "platform/qvl_jitterbridge_layout.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

namespace {

using layout = qvl_jitterbridge_layout;
// The id has to differ from that of the user who runs the tests, or the semaphore given to it
// would not be a foreign one.
constexpr uid_t plugin_test_other_user = 65534;

// The semaphore that a reader has taken when a matrix arrives.
enum held_by_reader { held_none, held_control, held_channel };

// A matrix of the host, freed at the end of the scope.
struct owned_matrix {
    // Takes over the matrix. It may be null, as in the case without input, so callers look at the
    // matrix member before they use it.
    explicit owned_matrix(qvl_patch_matrix* made) : matrix(made) {}
    ~owned_matrix() { jit_object_free(matrix); }
    // A copy would free the same matrix a second time.
    owned_matrix(const owned_matrix&) = delete;
    owned_matrix& operator=(const owned_matrix&) = delete;
    qvl_patch_matrix* matrix;
};

// A char matrix of 4 planes of the size whose bytes count up from seed,
// rows row_stride bytes apart (0: packed).
std::unique_ptr<owned_matrix> char_frame(int width, int height, int row_stride = 0, int seed = 1)
{
    qvl_matrix_info record = qvl_patch_matrix::packed(_jit_sym_char, 4, {width, height});
    // Only the distance between rows changes: 250 cells take 1000 bytes, and a stride of 1008
    // leaves 8 bytes between rows that must not reach the channel.
    if (row_stride)
        record.stride[1] = row_stride;
    auto made = std::make_unique<owned_matrix>(qvl_patch_matrix::make(&record, true));
    // The term i / 251 keeps rows apart. A row of 640 cells has 2560 bytes, a multiple of 256, so
    // with i * 7 alone all rows would be equal; with it row 0 starts with 1 and row 1 with 11, and
    // a misplaced row shows.
    if (made->matrix)
        for (size_t i = 0; i < made->matrix->length; ++i)
            made->matrix->data[i] = static_cast<unsigned char>(seed + i * 7 + i / 251);
    return made;
}

std::string result_text(qvl_patch_error result)
{
    if (result == 0)
        return "0";
    // An error code holds four letters, the first in the highest byte. The unsigned type keeps the
    // shifts free of the sign.
    const uint32_t code = static_cast<uint32_t>(result);
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16 & 0xff), static_cast<char>(code >> 8 & 0xff),
            static_cast<char>(code & 0xff)};
}

// Asks nm for the dynamic symbols that the library itself defines. If nm cannot be started the set
// is empty, and the comparison with the nine names fails.
std::set<std::string> exported_names(const std::string& library)
{
    std::set<std::string> names;
    FILE* listing = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!listing)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A line of nm has an address, a kind and a name; lines with fewer fields are passed over.
        if (fields >> address >> kind >> name)
            names.insert(name);
    }
    pclose(listing);
    return names;
}

// Names that the linker and the toolchain's runtimes add to any library.
bool toolchain_name(const std::string& name)
{
    // Two leading underscores are needed to match, so _jit_quorvelle_class, with one, still counts
    // as a name of the plug-in.
    return name.rfind("__", 0) == 0 || name == "_init" || name == "_fini" || name == "_edata" || name == "_end";
}

// The table has one entry per channel, each entry_size bytes long, and field is the offset inside
// an entry, such as width_offset.
int64_t entry_value(int channel, size_t field)
{
    return qvl_jitterbridge_test::table_value(layout::first_entry + layout::entry_size * channel + field);
}

// In the child: the classes that loading registered.
void check_registered_classes()
{
    qvl_jitterbridge_test::load_plugin();
    const qvl_patch_class* operator_class = qvl_patch_class::find("jit_quorvelle");
    // The pointer and size checks are ASSERTs because the lines after them go through the pointer
    // or take element 0.
    ASSERT_NE(operator_class, nullptr);
    ASSERT_EQ(operator_class->adornments.size(), 1u);
    const qvl_patch_mop* mop = qvl_patch_mop::of(operator_class->adornments[0]);
    ASSERT_NE(mop, nullptr);
    EXPECT_EQ(mop->inputs, 1);
    EXPECT_EQ(mop->outputs, 1);
    EXPECT_EQ(mop->type, _jit_sym_char);
    EXPECT_EQ(mop->planes, 4);
    const qvl_patch_class::method* calc = operator_class->find_method("matrix_calc");
    ASSERT_NE(calc, nullptr);
    // A_CANT marks a method that the host calls from code and that a patch cannot reach with a
    // message.
    EXPECT_EQ(calc->type, A_CANT);
    ASSERT_EQ(operator_class->attributes.size(), 1u);
    const qvl_patch_attribute* index = operator_class->find_attribute("index");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->type, _jit_sym_long);
    EXPECT_EQ(index->offset, static_cast<qvl_patch_long>(sizeof(qvl_patch_object))) << "right after the header";
    // Both ends must clip, which keeps the index within the four channels, 0 to 3. How single
    // arguments come out is tried in check_index_arguments.
    EXPECT_TRUE(index->clips_low && index->clips_high);
    EXPECT_EQ(index->lowest, 0.0);
    EXPECT_EQ(index->highest, 3.0);

    ASSERT_EQ(qvl_patch_class::boxes().size(), 1u);
    const qvl_patch_class* box = qvl_patch_class::boxes()[0];
    EXPECT_EQ(box->name, "jit.quorvelle");
    // A_GIMME hands the box its arguments as a list, which it needs to read "@index 2" itself.
    EXPECT_EQ(box->argument_type, A_GIMME);
    EXPECT_EQ(box->wrapped, operator_class);
    EXPECT_TRUE(box->wraps_operator && box->wraps_attributes);
    ASSERT_NE(box->find_method("assist"), nullptr);
    EXPECT_EQ(box->find_method("assist")->function, reinterpret_cast<qvl_patch_method>(max_jit_mop_assist));
}

// In the child: boxes placed with each argument list.
void check_index_arguments()
{
    qvl_jitterbridge_test::load_plugin();
    const char* const no_number = "jit.quorvelle: @index takes one number (as in \"@index 1\"); the setting is left out";
    // Numbers are cut to whole ones and clipped: 2.7 gives 2, 7 gives 3 and -2 gives 0.
    // 99999999999, too large for 32 bits, also ends at 3 and does not wrap round. A wrong argument
    // list leaves the index at 0 and reports one error, but the box is still placed.
    const struct {
        std::vector<std::string> words;
        qvl_patch_long index;
        const char* error; // empty: none
    } cases[] = {
        {{}, 0, ""},
        {{"@index", "2"}, 2, ""},
        {{"@index", "7"}, 3, ""},
        {{"@index", "-2"}, 0, ""},
        {{"@index", "2.7"}, 2, ""},
        {{"@index", "99999999999"}, 3, ""},
        {{"@index", "one"}, 0, no_number},
        {{"@index"}, 0, no_number},
        {{"@index", "1", "2"}, 0, no_number},
        {{"@channel", "1"}, 0,
         "jit.quorvelle: there is no attribute \"channel\" (attributes: index); the setting is left out"},
    };
    const qvl_patch_attribute* index = qvl_patch_class::find("jit_quorvelle")->find_attribute("index");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "no arguments" : c.words.back());
        // The host keeps the errors of all cases in one list, so only those added after this point
        // belong to the case.
        const size_t errors_before = qvl_patchhost::errors().size();
        void* box = qvl_patchhost::place("jit.quorvelle", c.words);
        ASSERT_NE(box, nullptr);
        // The attribute belongs to the operator and not to the box, so the operator object is
        // fetched from the box first.
        EXPECT_EQ(index->get(max_jit_obex_jitob_get(box)), c.index);
        const std::vector<std::string> errors(qvl_patchhost::errors().begin() + errors_before,
                                              qvl_patchhost::errors().end());
        EXPECT_EQ(errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        qvl_patchhost::remove(box);
    }
}

// In the child: a box whose object the host cannot allocate.
void check_refused_allocation()
{
    qvl_jitterbridge_test::load_plugin();
    // The hook answers whether an allocation may go ahead, and it refuses only the operator object
    // by its name.
    qvl_patchhost::set_allocation_hook([](const std::string& name) { return name != "jit_quorvelle"; });
    EXPECT_EQ(qvl_jitterbridge_test::place_box(0), nullptr);
    EXPECT_EQ(qvl_patchhost::errors(), std::vector<std::string>{"jit.quorvelle: could not allocate object"});
    // With the hook gone the same box can be placed, so the failure before it has left nothing
    // behind that stands in the way.
    qvl_patchhost::set_allocation_hook(nullptr);
    EXPECT_NE(qvl_jitterbridge_test::place_box(0), nullptr);
}

// Leaves the box in place when the child ends, so that the parent can look at the regions and
// semaphores as the first object made them.
void place_first_box()
{
    qvl_jitterbridge_test::load_plugin();
    ASSERT_NE(qvl_jitterbridge_test::place_box(0), nullptr);
}

// With with_data false the matrix has its type and size but no bytes, which the sink answers with
// INVI.
std::unique_ptr<owned_matrix> matrix_of(qvl_patch_symbol* type, qvl_patch_long planes,
                                        std::initializer_list<qvl_patch_long> sizes, bool with_data = true)
{
    const qvl_matrix_info record = qvl_patch_matrix::packed(type, planes, sizes);
    return std::make_unique<owned_matrix>(qvl_patch_matrix::make(&record, with_data));
}

// The channel after a frame copied in rows of row_stride bytes from the
// matrix (0: after a frame refused or dropped).
void check_channel(const std::string& before, const owned_matrix& matrix, int64_t width, int64_t height,
                   int row_stride)
{
    // Compares the channel with what it held before the frame. Whole channels are compared inside
    // EXPECT_TRUE so that a failure does not print all their bytes.
    const std::string channel = qvl_jitterbridge_test::region_bytes(0);
    if (!row_stride) {
        EXPECT_TRUE(channel == before) << "the channel is unchanged";
        return;
    }
    // Rows are packed in the channel whatever their distance in the matrix: for 250 x 10 in rows
    // of 1008 bytes, row 1 is read at byte 1008 and expected at byte 1000.
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    for (int64_t row = 0; row < height; ++row) {
        const unsigned char* from = matrix.matrix->data + static_cast<size_t>(row_stride) * row;
        ASSERT_EQ(std::memcmp(channel.data() + row_bytes * row, from, row_bytes), 0) << "row " << row;
    }
    // A smaller frame leaves the rest of an earlier, larger one in place; for 250 x 10 that is
    // everything from byte 10000 on.
    const size_t frame_bytes = row_bytes * height;
    EXPECT_TRUE(channel.compare(frame_bytes, std::string::npos, before, frame_bytes) == 0)
        << "past the frame the channel is unchanged";
}

// In the child: one box on channel 0 handed each matrix in turn.
void check_sink_cases()
{
    qvl_jitterbridge_test::load_plugin();
    void* box = qvl_jitterbridge_test::place_box(0);
    ASSERT_NE(box, nullptr);
    // The order of the cases matters, as the table and the channel carry over from one to the
    // next. Each side must be from 1 to 1023, and a refused matrix leaves the size 555 x 666. With
    // control held nothing is written, so the 250 x 10 of the case before remains. With the
    // channel held the new size 32 x 16 is written and the result is 0, but the frame itself is
    // dropped.
    const struct {
        const char* what;
        std::function<std::unique_ptr<owned_matrix>()> matrix;
        const char* result;
        int64_t width;
        int64_t height;
        int row_stride; // rows in the matrix of the frame copied; 0: none copied
        held_by_reader held;
    } cases[] = {
        {"640 x 480", [] { return char_frame(640, 480); }, "0", 640, 480, 640 * 4, held_none},
        {"1023 x 1023", [] { return char_frame(1023, 1023, 0, 3); }, "0", 1023, 1023, 1023 * 4, held_none},
        {"1024 x 768", [] { return char_frame(1024, 768); }, "OBND", 555, 666, 0, held_none},
        {"640 x 1024", [] { return char_frame(640, 1024); }, "OBND", 555, 666, 0, held_none},
        {"0 x 480", [] { return char_frame(0, 480); }, "OBND", 555, 666, 0, held_none},
        {"640 x 0", [] { return char_frame(640, 0); }, "OBND", 555, 666, 0, held_none},
        {"float32", [] { return matrix_of(_jit_sym_float32, 4, {64, 48}); }, "MSTP", 555, 666, 0, held_none},
        {"3 planes", [] { return matrix_of(_jit_sym_char, 3, {64, 48}); }, "MSPL", 555, 666, 0, held_none},
        {"1 dimension", [] { return matrix_of(_jit_sym_char, 4, {64}); }, "MSDM", 555, 666, 0, held_none},
        {"3 dimensions", [] { return matrix_of(_jit_sym_char, 4, {4, 4, 4}); }, "MSDM", 555, 666, 0, held_none},
        {"no input", [] { return std::make_unique<owned_matrix>(nullptr); }, "INVP", 555, 666, 0, held_none},
        {"no data", [] { return matrix_of(_jit_sym_char, 4, {64, 48}, false); }, "INVI", 555, 666, 0, held_none},
        {"250 x 10 in rows of 1008 bytes", [] { return char_frame(250, 10, 1008, 5); }, "0", 250, 10, 1008,
         held_none},
        {"control held by a reader", [] { return char_frame(64, 48, 0, 7); }, "EROR", 250, 10, 0, held_control},
        {"the next frame", [] { return char_frame(64, 48, 0, 9); }, "0", 64, 48, 64 * 4, held_none},
        {"channel held by a reader", [] { return char_frame(32, 16, 0, 11); }, "0", 32, 16, 0, held_channel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The matrix is made in its own turn and freed at the end of it, so the large frames do
        // not pile up.
        const std::unique_ptr<owned_matrix> matrix = c.matrix();
        const std::string channel_before = qvl_jitterbridge_test::region_bytes(0);
        const int channel_count_before = qvl_jitterbridge_test::semaphore_count(0);
        // 5 differs from a plain 0 or 1, so a sink that merely reset the lock state would be
        // noticed.
        const qvl_patch_long lock_state = 5;
        if (matrix->matrix)
            matrix->matrix->lock_state = lock_state;
        if (c.held != held_none) {
            // Takes the semaphore down to zero, so the plug-in's try has to fail. The test does
            // not give the counts back: it is the plug-in's own post that lets the next frame
            // through.
            EXPECT_GT(qvl_take_every_count(qvl_jitterbridge_test::region_name(c.held == held_control ? -1 : 0)), 0);
        }
        EXPECT_EQ(result_text(qvl_patchhost::send(box, matrix->matrix)), c.result);
        if (matrix->matrix) {
            EXPECT_EQ(matrix->matrix->lock_state, lock_state) << "lock state restored";
        }
        EXPECT_EQ(entry_value(0, layout::width_offset), c.width);
        EXPECT_EQ(entry_value(0, layout::height_offset), c.height);
        // An ordinary frame takes the control count of 1 and posts it again. With control held the
        // count starts at 0, and the post after the failed try brings it to 1.
        EXPECT_EQ(qvl_jitterbridge_test::semaphore_count(-1), 1) << "posted, also after a failed try";
        // A held channel was emptied above, so one post leaves 1 there and not the earlier count.
        EXPECT_EQ(qvl_jitterbridge_test::semaphore_count(0), c.held == held_channel ? 1 : channel_count_before)
            << "posted, also after a failed try";
        check_channel(channel_before, *matrix, c.width, c.height, c.row_stride);
    }
}

// In the child, its error stream going to the file: a box whose control
// semaphore another user owns.
void check_foreign_control(const std::string& error_file)
{
    const int error_stream = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(error_stream, 0);
    // The error stream is redirected before the plug-in loads, so that what it prints on the way
    // is in the file that the parent reads.
    ASSERT_EQ(dup2(error_stream, STDERR_FILENO), STDERR_FILENO);
    qvl_jitterbridge_test::load_plugin();
    void* box = qvl_jitterbridge_test::place_box(0);
    ASSERT_NE(box, nullptr) << "the object is made all the same";
    ASSERT_EQ(qvl_patchhost::alerts().size(), 1u);
    EXPECT_EQ(qvl_patchhost::alerts()[0].message, "no mSemaphoreID");
    EXPECT_EQ(qvl_patchhost::alerts()[0].explanation, "");
    EXPECT_EQ(qvl_patchhost::alerts()[0].button, "Quit");
    // The failure lasts: each later frame is answered with EROR, and not only the first.
    for (int frame = 0; frame < 3; ++frame) {
        const std::unique_ptr<owned_matrix> matrix = char_frame(64, 48);
        EXPECT_EQ(result_text(qvl_patchhost::send(box, matrix->matrix)), "EROR") << "frame " << frame;
    }
}

// In the child: a frame on each channel.
void check_each_channel_but_the_linked_one()
{
    qvl_jitterbridge_test::load_plugin();
    for (int channel = 0; channel < layout::channel_count; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        void* box = qvl_jitterbridge_test::place_box(channel);
        ASSERT_NE(box, nullptr);
        const std::unique_ptr<owned_matrix> matrix = char_frame(64, 48);
        // Channel 2 is the one that the test has replaced by a link. Its failure must not touch
        // channel 3, which comes after it.
        EXPECT_EQ(result_text(qvl_patchhost::send(box, matrix->matrix)), channel == 2 ? "EROR" : "0");
    }
}

} // namespace

// Adds nothing to its base; it gives the tests that touch the bridge a group of their own, while
// the two plain TESTs work without the fixture.
class jitter_bridge_plugin_test : public qvl_jitterbridge_test {};

TEST(jitter_plugin, exports_its_nine_entry_points_and_nothing_else_of_its_own)
{
    std::set<std::string> ours;
    for (const std::string& name : exported_names(QVL_JITTER_PLUGIN))
        if (!toolchain_name(name))
            ours.insert(name);
    // The sets must be equal, so a missing entry point fails the test just as an additional one
    // does.
    EXPECT_EQ(ours, (std::set<std::string>{"main", "jit_quorvelle_init", "jit_quorvelle_new", "jit_quorvelle_free",
                                           "jit_quorvelle_matrix_sink", "max_jit_quorvelle_new",
                                           "max_jit_quorvelle_free", "_jit_quorvelle_class",
                                           "max_jit_quorvelle_class"}));
}

TEST(jitter_plugin, loading_registers_a_char_operator_of_4_planes_with_a_clipped_index_and_its_box)
{
    // Loading registers classes for the whole process. In a child they vanish with it, and the
    // next test finds none of them.
    EXPECT_EQ(qvl_run_in_child(check_registered_classes), 0);
}

TEST_F(jitter_bridge_plugin_test, the_index_argument_is_kept_within_the_four_channels)
{
    EXPECT_EQ(qvl_run_in_child(check_index_arguments), 0);
}

TEST_F(jitter_bridge_plugin_test, an_object_that_cannot_be_allocated_is_reported_and_leaves_no_box)
{
    EXPECT_EQ(qvl_run_in_child(check_refused_allocation), 0);
}

TEST_F(jitter_bridge_plugin_test, the_first_object_makes_a_private_bridge_and_writes_its_table)
{
    ASSERT_EQ(qvl_run_in_child(place_first_box), 0);
    // The table is built here byte by byte as it should be: zeros, then for each channel its name
    // and its reference. A stray byte anywhere in the real table then breaks the comparison at the
    // end.
    std::string expected_table(layout::control_size, '\0');
    const std::string table = region_bytes(-1);
    // -1 stands for the control region and its semaphore, 0 and up for the channels.
    for (int channel = -1; channel < layout::channel_count; ++channel) {
        SCOPED_TRACE(region_name(channel));
        struct stat info {};
        // lstat does not follow links, so a link in place of the region would be seen as a link
        // and fail the next check.
        ASSERT_EQ(lstat(region_file(channel).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask also covers the set-id and sticky bits, so the mode must be exactly read and
        // write for the owner.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_size, channel < 0 ? layout::control_size : layout::channel_size);
        // On Linux a named semaphore is a file in /dev/shm with "sem." before its name, which lets
        // its mode be checked like that of a region.
        ASSERT_EQ(lstat(("/dev/shm/sem." + region_name(channel)).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(semaphore_count(channel), channel < 0 ? 1 : 2);
        // The control region has no entry of its own in the table.
        if (channel < 0)
            continue;
        EXPECT_TRUE(region_bytes(channel) == std::string(layout::channel_size, '\0'));
        const std::string name = region_name(channel);
        const size_t entry = layout::first_entry + layout::entry_size * channel;
        expected_table.replace(entry, name.size(), name);
        EXPECT_NE(entry_value(channel, layout::reference_offset), 0) << "the writer's reference";
        // The value of the reference cannot be known beforehand, so it is checked only for not
        // being zero and then copied from the real table.
        expected_table.replace(entry + layout::reference_offset, sizeof(int64_t), table,
                               entry + layout::reference_offset, sizeof(int64_t));
    }
    EXPECT_TRUE(table == expected_table) << "zero but the names and references; sizes 0 x 0";
}

TEST_F(jitter_bridge_plugin_test, the_sink_answers_each_matrix_and_writes_only_whole_frames)
{
    EXPECT_EQ(qvl_run_in_child(check_sink_cases), 0);
}

TEST_F(jitter_bridge_plugin_test, a_control_semaphore_of_another_user_stops_the_plugin_with_its_alert)
{
    // The semaphore must exist before the child loads the plug-in, which then finds it instead of
    // making its own.
    sem_t* foreign = sem_open(region_name(-1).c_str(), O_CREAT, 0600, 1);
    ASSERT_NE(foreign, SEM_FAILED);
    // Closing ends only this process's use of the semaphore; its name and file stay for the child
    // to meet.
    sem_close(foreign);
    // Giving a file to another user needs privileges, so without them the test stops here.
    ASSERT_EQ(chown(("/dev/shm/sem." + region_name(-1)).c_str(), plugin_test_other_user, plugin_test_other_user), 0);
    // The process id in the name keeps test runs at the same time from sharing the file.
    const std::string errors = "/tmp/qvl-jitter-plugin-errors-" + std::to_string(getpid());
    EXPECT_EQ(qvl_run_in_child([&errors] { check_foreign_control(errors); }), 0);
    const std::string written = qvl_read_file(errors);
    unlink(errors.c_str());
    EXPECT_NE(written.find("Entering carbonFatalDialog: no mSemaphoreID\n"), std::string::npos) << written;
}

TEST_F(jitter_bridge_plugin_test, a_link_in_place_of_a_channel_refuses_that_channel_only)
{
    const std::string target = region_file(2) + "-target";
    std::ofstream(target) << "a file of the user's";
    // The link is in place before the plug-in loads, so its own attempt to make the region of
    // channel 2 runs into it.
    ASSERT_EQ(symlink(target.c_str(), region_file(2).c_str()), 0);
    EXPECT_EQ(qvl_run_in_child(check_each_channel_but_the_linked_one), 0);
    // Had the plug-in followed the link, it would have sized or written the file behind it, so the
    // text must be unchanged.
    EXPECT_EQ(qvl_read_file(target), "a file of the user's");
}
