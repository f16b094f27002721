// The cache check of a picture sequence with the compression settings
// dialog: which chunk files it looks for, what it asks, what it refuses and
// what it queues with the real compressor.
#include "app/qvl_neighbour_services.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_compressionsettings.h"
#include "media/qvl_check_media_cache.h"
#include "media/qvl_compressionprogress.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_mediamanager.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the compression dialog showed when it was asked.
struct compression_seen {
    int shown = 0;
    std::string title, file_name, estimate, quality_name;
    // Minus one means that the dialog was never asked; the choices used here start at 0.
    int preset_quality = -1, preset_fps = -1;
};

// Answers the compression dialog: sets the quality and frame rate as the
// operator would, then ends it with the result.
class answer_compression : public wxExpectModalBase<qvl_dialog_compressionsettings, answer_compression> {
public:
    answer_compression(int result, int quality, int fps_index, compression_seen& seen)
        : result_(result), quality_(quality), fps_index_(fps_index), seen_(seen)
    {
    }

protected:
    // Runs in place of the modal loop, and what it returns becomes the result of ShowModal. It is
    // const, so what it saw goes out through the reference.
    int OnInvoked(qvl_dialog_compressionsettings* dialog) const override
    {
        ++seen_.shown;
        // The presets are read before the answer overwrites them below, so seen_ keeps what the
        // program had filled in.
        seen_.title = dialog->GetTitle().utf8_string();
        seen_.file_name = dialog->file_name_text->GetLabel().utf8_string();
        seen_.preset_quality = dialog->quality_slider->GetValue();
        seen_.preset_fps = dialog->fps_radiobox->GetSelection();
        dialog->quality_slider->SetValue(quality_);
        dialog->fps_radiobox->SetSelection(fps_index_);
        return result_;
    }

private:
    int result_, quality_, fps_index_;
    compression_seen& seen_;
};

// Answers the program's message box and keeps its title.
class answer_box : public wxExpectModalBase<qvl_messagebox, answer_box> {
public:
    answer_box(int answer, std::vector<std::string>& titles) : answer_(answer), titles_(titles) {}

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        // Boxes answered in one check can share the vector, which then holds their titles in the
        // order they opened.
        titles_.push_back(box->GetTitle().utf8_string());
        return answer_;
    }

private:
    int answer_;
    std::vector<std::string>& titles_;
};

// Runs check_media_cache on media with a chosen set of chunk files and looks at what reaches the
// compressor's queue. A test makes a medium, holds it so that the worker leaves its queue alone,
// runs the check with the expected dialogs, and compares queued() and the stored settings.
class cache_check_test : public qvl_gl_test {
protected:
    void SetUp() override
    {
        qvl_gl_test::SetUp();
        std::filesystem::create_directories(media_folder);
        qvl_widgetregistry::create();
        settings->set_bool("/media/live/", "open", false);
        // Stands for a later run: at a count of 0 the user's media pass without a question.
        settings->set_int("/stability/", "runcount", 1);
        manager = std::make_unique<qvl_mediamanager>();
        // The compressor works while a progress list shows its work.
        progress = std::make_unique<qvl_compressionprogress>();
        // Only a plain pointer is handed over, so TearDown has to take it back before the list is
        // freed.
        qvl_compressionprogress::set_shown(progress.get());
        // The shell's registration, as the program makes it at start-up.
        register_tool_dialogs();
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the manager goes while the progress list is still there, and the
        // widget registry goes last.
        set_compression_question({});
        manager.reset();
        qvl_compressionprogress::set_shown(nullptr);
        progress.reset();
        qvl_widgetregistry::destroy();
    }

    // A medium of the user's of the size and frame count whose chunks in
    // present exist.
    qvl_test_medium* medium(uint32_t width, uint32_t height, uint32_t frames, const std::vector<int64_t>& present = {})
    {
        return medium_in(media_folder, width, height, frames, present);
    }

    // The same below the folder.
    qvl_test_medium* medium_in(const std::string& folder, uint32_t width, uint32_t height, uint32_t frames,
                               const std::vector<int64_t>& present = {})
    {
        auto made = std::make_unique<qvl_test_medium>(width, height, frames);
        // Kept because the unique_ptr moves into the manager below; tests use this pointer until
        // TearDown resets the manager.
        qvl_test_medium* raw = made.get();
        // The counter gives each medium a folder of its own (seq1, seq2 and so on), so that the
        // cases of one test do not find each other's chunks although the picture's name is the
        // same.
        const wxString name =
            wxString::FromUTF8(folder + "/seq" + std::to_string(++media_count_) + "/walk_0001.png");
        raw->open(name);
        manager->register_medium(name, std::move(made));
        for (int64_t first : present)
            std::ofstream(chunk_file_name(raw->cache_folder, *raw, first).fn_str()) << "chunk";
        return raw;
    }

    // The chunks queued for the medium and not yet built.
    std::set<int64_t> queued(qvl_cached_media* medium)
    {
        // The compressor's jobs are shared with its worker, so the set is copied under the lock
        // and the caller compares the copy. A medium without a job gives the same empty set as one
        // with nothing pending.
        wxMutexLocker lock(manager->compressor->jobs_mutex);
        const auto job = manager->compressor->jobs.find(medium);
        return job == manager->compressor->jobs.end() ? std::set<int64_t>{} : job->second.pending_chunks;
    }

    // Holds the compressor's work on the medium, so that its queue stays.
    void hold(qvl_cached_media* medium) { manager->compressor->toggle_suspended(medium); }

    int stored(const char* key) { return qvl_stored_number("/compression/", key, 0); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    // The user's own media lie outside the resources folder.
    qvl_temp_folder user_media;
    // Built from the path of user_media, so it must stay declared after it.
    std::string media_folder = user_media.path() + "/media";
    std::unique_ptr<qvl_mediamanager> manager;
    std::unique_ptr<qvl_compressionprogress> progress;
    int media_count_ = 0;
};

} // namespace

TEST_F(cache_check_test, looks_for_each_chunk_and_asks_only_about_missing_ones)
{
    // present holds the first frames of the chunks on disk, queued those of the chunks that the
    // check must find missing.
    struct chunk_case {
        uint32_t frames;
        std::vector<int64_t> present;
        std::set<int64_t> queued;
    };
    // Chunks start 50 frames apart, so 120 frames need those at 0, 50 and 100, the last with only
    // 20 frames in it. A medium without frames needs none and counts as complete.
    const chunk_case cases[] = {
        {120, {0, 50, 100}, {}},
        {120, {0, 100}, {50}},
        {120, {50}, {0, 100}},
        {0, {}, {}},
    };
    for (const chunk_case& c : cases) {
        SCOPED_TRACE(c.frames);
        SCOPED_TRACE(c.queued.size());
        qvl_test_medium* sequence = medium(64, 48, c.frames, c.present);
        // Held before the check, or the worker could take chunks from the queue before they are
        // compared.
        hold(sequence);
        compression_seen seen;
        bool accepted = false;
        // wxTEST_DIALOG fails when an expected dialog does not open, so the complete cases count
        // dialogs instead and expect none.
        if (c.queued.empty()) {
            qvl_dialog_counter dialogs;
            accepted = check_media_cache(*sequence);
            EXPECT_EQ(dialogs.count, 0);
        } else {
            wxTEST_DIALOG(accepted = check_media_cache(*sequence), answer_compression(wxID_OK, 1, 0, seen));
        }
        EXPECT_TRUE(accepted);
        // Accepting the compression does not complete the cache: with chunks still to build the
        // flag stays false.
        EXPECT_EQ(sequence->cache_complete, c.queued.empty());
        EXPECT_EQ(queued(sequence), c.queued);
    }
}

TEST_F(cache_check_test, the_dialog_shows_the_time_a_thousand_frames_take)
{
    struct estimate_case {
        int width, height, quality;
        const char* estimate;
        const char* name;
    };
    // The time grows with the number of pixels: 00:18:00 is 1080 s, and 1080 * 2048 / 1920 = 1152
    // s, which is 00:19:12. It does not follow the order of the quality numbers: 3 is the quickest
    // here with 79 s, and 2 the slowest.
    const estimate_case cases[] = {
        {1920, 1080, 1, "00:18:00", "Fast"},
        {1920, 1080, 0, "00:06:35", "Very Fast"},
        {2048, 1080, 1, "00:19:12", "Fast"},
        {1920, 1080, 2, "01:24:22", "Excellent"},
        {1920, 1080, 3, "00:01:19", "Lossless"},
    };
    for (const estimate_case& c : cases) {
        SCOPED_TRACE(c.estimate);
        qvl_dialog_compressionsettings dialog(nullptr, wxID_ANY, wxEmptyString);
        // The name of a dialog built without a title; one opened by the check has a title of its
        // own, which the import test compares.
        EXPECT_EQ(dialog.GetTitle(), "dialog_1");
        dialog.width = c.width;
        dialog.height = c.height;
        dialog.estimate_frames = qvl_dialog_compressionsettings::estimate_frame_count;
        // A drag of the thumb, as the slider reports it.
        dialog.quality_slider->SetValue(c.quality);
        // SetValue sends no event, so the scroll event is sent by hand. Its handlers have run when
        // ProcessEvent returns, and the labels can be compared at once.
        wxScrollEvent dragged(wxEVT_SCROLL_THUMBTRACK, qvl_dialog_compressionsettings::quality_slider_id, c.quality);
        dragged.SetEventObject(dialog.quality_slider);
        dialog.quality_slider->GetEventHandler()->ProcessEvent(dragged);
        EXPECT_EQ(dialog.estimate_text->GetLabel(), c.estimate);
        EXPECT_EQ(dialog.quality_text->GetLabel(), c.name);
    }
}

TEST_F(cache_check_test, large_lossless_media_are_questioned_and_dxt_sizes_checked)
{
    // boxes lists the titles expected after the compression dialog, in order; box_answer is the
    // answer to the first of them.
    struct size_case {
        uint32_t width, height;
        int quality;
        int box_answer;
        std::vector<std::string> boxes;
        bool accepted;
        int stored_quality;
    };
    // The lossless question comes above 1024 * 1024 = 1048576 pixels, so one more column asks. Yes
    // keeps lossless, which takes any of these sizes; No falls back to DXT, whose blocks are 4 x 4
    // pixels, so 1922 (4 * 480 + 2) is then refused; Cancel ends the check at once. The height
    // 1082 (4 * 270 + 2) fails in the same way without the lossless question.
    const size_case cases[] = {
        {1024, 1024, 3, 0, {}, true, 3},
        {1025, 1024, 3, wxID_YES, {"Quorvelle: Lossless?"}, true, 3},
        {1922, 1080, 3, wxID_NO, {"Quorvelle: Lossless?", "Quorvelle: Wrong media size"}, false, 0},
        {1922, 1080, 3, wxID_CANCEL, {"Quorvelle: Lossless?"}, false, 0},
        {1920, 1082, 1, wxID_OK, {"Quorvelle: Wrong media size"}, false, 0},
        {1920, 1080, 1, 0, {}, true, 1},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " quality " +
                     std::to_string(c.quality));
        // Set anew for each case, so that a refused answer shows as 0 and not as the quality an
        // earlier case stored.
        settings->set_int("/compression/", "quality", 0);
        qvl_test_medium* sequence = medium(c.width, c.height, 60);
        hold(sequence);
        compression_seen seen;
        std::vector<std::string> boxes;
        bool accepted = false;
        // The expected dialogs are arguments of the macro, so each number of boxes needs a call of
        // its own.
        if (c.boxes.empty()) {
            wxTEST_DIALOG(accepted = check_media_cache(*sequence), answer_compression(wxID_OK, c.quality, 0, seen));
        } else if (c.boxes.size() == 1) {
            wxTEST_DIALOG(accepted = check_media_cache(*sequence), answer_compression(wxID_OK, c.quality, 0, seen),
                          answer_box(c.box_answer, boxes));
        } else {
            // The second box reports the wrong size; the medium is refused even though this box is
            // answered with Yes.
            wxTEST_DIALOG(accepted = check_media_cache(*sequence), answer_compression(wxID_OK, c.quality, 0, seen),
                          answer_box(c.box_answer, boxes), answer_box(wxID_YES, boxes));
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(stored("quality"), c.stored_quality);
        // 60 frames make two chunks, at 0 and 50; a refusal must queue neither.
        EXPECT_EQ(queued(sequence).size(), c.accepted ? 2u : 0u);
        EXPECT_EQ(sequence->raw, c.accepted && c.stored_quality == 3);
    }
}

TEST_F(cache_check_test, import_stores_the_answer_and_the_real_compressor_builds_the_missing_chunks)
{
    // The stored pair (2, 1) differs from the answered pair (1, 2) in both places, so a preset
    // cannot pass for an answer or the other way round.
    settings->set_int("/compression/", "quality", 2);
    settings->set_int("/compression/", "framespersecond", 1);
    // 160 frames make chunks at 0, 50, 100 and 150, of which only 50 exists.
    qvl_test_medium* sequence = medium(64, 48, 160, {50});
    hold(sequence);
    compression_seen seen;
    bool accepted = false;
    wxTEST_DIALOG(accepted = check_media_cache(*sequence), answer_compression(wxID_OK, 1, 2, seen));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(seen.title, "Compress To Hardware");
    EXPECT_EQ(seen.file_name, "walk_0001.png");
    EXPECT_EQ(seen.preset_quality, 2);
    EXPECT_EQ(seen.preset_fps, 1);
    EXPECT_EQ(stored("quality"), 1);
    EXPECT_EQ(stored("framespersecond"), 2);
    EXPECT_EQ(queued(sequence), (std::set<int64_t>{0, 100, 150}));
    // hold() toggles, so this second call lets the compressor go on; it comes after the queue has
    // been compared.
    hold(sequence);
    // Each round of the wait calls update() on the manager, until the flag, an atomic, says that
    // the chunks are there.
    EXPECT_TRUE(qvl_run_events_until([&] {
        manager->update();
        return sequence->cache_complete.load();
    }));
    // The chunk at 50 is left out: it is still the few bytes that medium_in wrote. For a chunk
    // that was not built, file_size throws, which fails the test too.
    for (int64_t first : {0, 100, 150})
        EXPECT_GT(std::filesystem::file_size(chunk_file_name(sequence->cache_folder, *sequence, first).fn_str().data()),
                  uintmax_t(chunk_first_record))
            << first;
}

TEST_F(cache_check_test, declining_or_checking_off_the_main_thread_queues_nothing)
{
    qvl_test_medium* declined = medium(64, 48, 60);
    compression_seen seen;
    // Starts as true, so that only the declined check can have made it false.
    bool accepted = true;
    wxTEST_DIALOG(accepted = check_media_cache(*declined), answer_compression(wxID_CANCEL, 1, 2, seen));
    EXPECT_FALSE(accepted);
    // The dialog was set to frame rate 2 before it was cancelled; that choice must not reach the
    // settings.
    EXPECT_EQ(stored("framespersecond"), 0);

    qvl_test_medium* elsewhere = medium(64, 48, 60);
    // accepted is false from the part before, so true can only come from this thread; join makes
    // it ready to read. Without a dialog to answer, the check lets the medium pass with its cache
    // incomplete.
    std::thread([&] { accepted = check_media_cache(*elsewhere); }).join();
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(elsewhere->cache_complete);

    // From here on it is the first run, on which the user's media pass without a question too.
    settings->set_int("/stability/", "runcount", 0);
    qvl_test_medium* first_run = medium(64, 48, 60);
    qvl_dialog_counter dialogs;
    accepted = check_media_cache(*first_run);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dialogs.count, 0);
    for (qvl_cached_media* medium : {declined, elsewhere, first_run})
        EXPECT_EQ(queued(medium), std::set<int64_t>{});
}

// The program's own pictures are never asked about: on the first run as on
// later ones their missing chunks are queued with the stored quality, and
// losslessly where DXT cannot take their size; nothing is stored.
TEST_F(cache_check_test, shipped_pictures_are_queued_without_a_question_on_every_run)
{
    // raw is what the medium must be set to, which can be lossless although stored_quality is not.
    struct shipped_case {
        int runcount;
        uint32_t width;
        int stored_quality;
        bool raw;
    };
    // The width 62 is 4 * 15 + 2 and does not fill DXT blocks, so it goes lossless at quality 1;
    // 64 does so only when the stored quality is 3.
    const shipped_case cases[] = {
        {0, 64, 1, false},
        {1, 64, 1, false},
        {1, 62, 1, true},
        {1, 64, 3, true},
    };
    for (const shipped_case& c : cases) {
        SCOPED_TRACE("run " + std::to_string(c.runcount) + ", width " + std::to_string(c.width) + ", quality " +
                     std::to_string(c.stored_quality));
        settings->set_int("/stability/", "runcount", c.runcount);
        settings->set_int("/compression/", "quality", c.stored_quality);
        // Lying below the resources folder is what sets this medium apart from the user's. Of its
        // chunks 0, 50 and 100 only the middle one exists.
        qvl_test_medium* shipped = medium_in(resources.folder() + "/demo", c.width, 48, 120, {50});
        hold(shipped);
        qvl_dialog_counter dialogs;
        EXPECT_TRUE(check_media_cache(*shipped));
        EXPECT_EQ(dialogs.count, 0);
        EXPECT_FALSE(shipped->cache_complete);
        EXPECT_EQ(queued(shipped), (std::set<int64_t>{0, 100}));
        EXPECT_EQ(shipped->raw, c.raw);
        // At width 62 the medium turns lossless while the stored quality stays 1: the fallback
        // holds for this medium alone.
        EXPECT_EQ(stored("quality"), c.stored_quality);
        EXPECT_EQ(stored("framespersecond"), 0);
    }
}
