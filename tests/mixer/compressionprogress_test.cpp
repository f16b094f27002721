/*
 * Checks the editor's list of compression jobs: its rows, the progress that a worker thread
 * reports into it, and the suspending and resuming of a job by mouse. Each test hands a job map to
 * the editor with set_compression_list and reads the rows back through the list. A small holder
 * widget in front draws the list, so that the mouse positions of the tests meet the row buttons.
 * Reports and mouse events go in on one side, and the button texts and the compressor's own job
 * map are compared on the other.
 */
#include "core/qvl_settings.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_medium.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Draws the editor's compression list at 0.4 of its size, 8 pixels to its
// unit: the status button of row i spans x 8..40 around y 228 - 9.6 i, its
// path button x 40..136.
class list_holder : public qvl_widget {
public:
    explicit list_holder(qvl_compressionprogress& list) : list(list) {}
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        // The push and pop keep the scale away from whatever is drawn after this widget.
        glPushMatrix();
        glScalef(0.4f, 0.4f, 1);
        list.draw();
        glPopMatrix();
    }

private:
    // Refers to the list inside the editor without owning it, so the holder must go before the
    // editor does.
    qvl_compressionprogress& list;
};

// The cast drops the fraction: rows 0, 1 and 2 give 228, 218 (from 218.4) and 208 (from 208.8).
int row_y(int i)
{
    return static_cast<int>(228 - 9.6 * i);
}

class compressionprogress_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        manager_ = std::make_unique<qvl_mediamanager>();
        editor_ = std::make_unique<qvl_editor>();
        // list() reads editor_, so the editor has to exist by now.
        holder_ = std::make_unique<list_holder>(list());
        bring_to_front(holder_.get());
        for (const char* name : {"/shows/a.avi", "/shows/b.avi", "/shows/c.avi"})
            media_.push_back(std::make_unique<qvl_test_medium>(name));
    }
    void TearDown() override
    {
        // The holder goes before the editor whose list it refers to, and the media go after the
        // manager, because rows and jobs point to them.
        holder_.reset();
        editor_.reset();
        manager_.reset();
        media_.clear();
        qvl_gui_frame_test::TearDown();
    }

    // Takes n up to 3, the number of media made in SetUp. Indexing the map with a new key adds a
    // default job. The keys are pointers, so their order need not follow the file names; the tests
    // walk the map or ask a row for its medium.
    qvl_compressjobs jobs_of(size_t n)
    {
        qvl_compressjobs jobs;
        for (size_t i = 0; i < n; ++i)
            jobs[media_[i].get()];
        return jobs;
    }

    qvl_editor& editor() { return *editor_; }
    qvl_compressionprogress& list() { return editor_->compression_list(); }
    qvl_compressthread& compressor() { return *manager_->compressor; }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;

private:
    std::unique_ptr<qvl_mediamanager> manager_;
    std::unique_ptr<qvl_editor> editor_;
    std::unique_ptr<list_holder> holder_;
    std::vector<std::unique_ptr<qvl_test_medium>> media_;
};

} // namespace

TEST_F(compressionprogress_test, each_set_of_media_gives_new_rows_in_key_order)
{
    // The smaller second set shows that rows are replaced and not added to: three rows become two.
    for (size_t n : {3u, 2u}) {
        SCOPED_TRACE(n);
        const qvl_compressjobs jobs = jobs_of(n);
        editor().set_compression_list(jobs);
        ASSERT_EQ(list().row_count(), n);
        size_t i = 0;
        for (const auto& job : jobs) {
            compression_row& row = list().row(i);
            EXPECT_EQ(row.media, job.first);
            EXPECT_EQ(row.status_button.get_link_id(), 100 + static_cast<int>(i));
            EXPECT_EQ(row.status_button.get_text(), "Suspend");
            EXPECT_EQ(row.path_button.get_text(), job.first->file_name);
            EXPECT_EQ(row.count_button.get_text(), "");
            ++i;
        }
    }
}

TEST_F(compressionprogress_test, a_worker_reports_while_the_rows_are_drawn_and_hovered)
{
    const qvl_compressjobs jobs = jobs_of(3);
    editor().set_compression_list(jobs);
    std::vector<qvl_cached_media*> media;
    for (const auto& job : jobs)
        media.push_back(job.first);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            // The last round has i = 999, and 999 % 50 + 1 is 50, so each medium ends at 50 of 50.
            for (qvl_cached_media* medium : media)
                editor().report_compression_progress(medium, 50, i % 50 + 1);
        }
        finished = true;
    });
    int frames = 0;
    // At least three frames run even if the worker ends first, so that frames % 3 hovers over rows
    // 0, 1 and 2.
    while (!finished || frames < 3) {
        draw_frame();
        mouse(-1, -2, 80, row_y(frames % 3));
        ++frames;
    }
    worker.join();
    // The last reports may have come after the last frame of the loop, so one more is drawn before
    // the texts are read.
    draw_frame();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list().row(i).count_button.get_text(), " 50/50");
        EXPECT_EQ(list().row(i).status_button.get_text(), "Done");
    }
    list().set_progress(media[0], 50, 12);
    draw_frame();
    EXPECT_EQ(list().row(0).count_button.get_text(), " 12/50");
    EXPECT_EQ(list().row(0).status_button.get_text(), "Done") << "the status stays until changed";
}

TEST_F(compressionprogress_test, a_release_on_a_status_button_suspends_and_resumes_its_medium)
{
    const qvl_compressjobs jobs = jobs_of(3);
    editor().set_compression_list(jobs);
    draw_frame();
    qvl_cached_media* second = list().row(1).media;
    // Press at x 24, drag to 26 and release there, all within row 1's status button; the release
    // is what acts.
    mouse(0, 0, 24, row_y(1));
    mouse(-1, -1, 26, row_y(1));
    EXPECT_EQ(list().row(1).status_button.get_text(), "Suspend") << "a press and a drag change nothing";
    mouse(0, 1, 26, row_y(1));
    EXPECT_EQ(list().row(1).status_button.get_text(), "(Suspended)");
    EXPECT_TRUE(list().row(1).suspended);
    {
        // The lock covers the look into the compressor's job map, and the block ends it before the
        // next click, so nothing the click starts has to wait for it.
        wxMutexLocker lock(compressor().jobs_mutex);
        EXPECT_TRUE(compressor().jobs[second].suspended);
    }
    click(24, row_y(1));
    // A resumed row reads "Running" and does not return to its first text, "Suspend".
    EXPECT_EQ(list().row(1).status_button.get_text(), "Running");
    {
        wxMutexLocker lock(compressor().jobs_mutex);
        EXPECT_FALSE(compressor().jobs[second].suspended);
    }
    EXPECT_EQ(list().row(0).status_button.get_text(), "Suspend");
}

TEST_F(compressionprogress_test, a_new_set_of_media_off_the_main_thread_changes_nothing)
{
    editor().set_compression_list(jobs_of(3));
    std::thread worker([&] { editor().set_compression_list(jobs_of(1)); });
    worker.join();
    EXPECT_EQ(list().row_count(), 3u);
    // No row has a null medium, so this report must leave the three count texts empty.
    list().set_progress(nullptr, 5, 5);
    draw_frame();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list().row(i).count_button.get_text(), "") << "a medium without a row is ignored";
}
