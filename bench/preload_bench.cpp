// The preload bank at rest and its file.
//
// Idle bank: one frame (the media update, the widgets' update pass and the
// bank drawn over a whole 1920 x 1080 canvas) of a bank of 15 places that hold 1080p
// picture sequences, against one of 15 places that hold a 1080p still each,
// alternately in the same run, once every place shows its preview.
//
// Reading: read_preload_file of the file of those 15 places against TinyXML
// parsing the same file and loading its 15 "Clip" and "Layer" elements into
// plain clips and layers.
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <wx/filename.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int picture_width = 1920;
const int picture_height = 1080;
const int places = 15;
const int sequence_frames = 3;

double timed_ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Drawing is timed until the graphics card has finished it.
double timed_drawing_ms(const std::function<void()>& work)
{
    return timed_ms([&work] {
        work();
        glFinish();
    });
}

// Two banks of 15 places, one of picture sequences and one of stills, with
// the media manager and the widgets they need.
class bank_scene {
public:
    bank_scene() : target_(picture_width, picture_height)
    {
        canvas_width = picture_width;
        canvas_height = picture_height;
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/filecache/", "usecache", 0);
            settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 1 << 30);
        }
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        sequences_ = make_bank();
        stills_ = make_bank();
        for (int i = 0; i < places; ++i) {
            sequences_->preload_clip(i)->load_media(write_sequence(i), false);
            stills_->preload_clip(i)->load_media(write_picture("stills/still_" + letters(i) + ".png", i), false);
        }
        for (int frame = 0; frame < 2000 && (pending(*sequences_) || pending(*stills_)); ++frame) {
            draw(*sequences_);
            draw(*stills_);
        }
    }
    ~bank_scene()
    {
        qvl_widgetregistry::instance()->clear();
        qvl_widgetregistry::destroy();
    }
    bank_scene(const bank_scene&) = delete;
    bank_scene& operator=(const bank_scene&) = delete;

    // One frame of the bank: media update, update pass, the bank drawn.
    void draw(qvl_preloadbank& bank)
    {
        ++frame_counter;
        global_clock += 40;
        media_manager_->update();
        qvl_widgetregistry::instance()->update_widgets();
        const float units_wide = 17;
        const float units_high = units_wide * picture_height / picture_width;
        target_.bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvl_view_box(0, units_wide, 0, units_high);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glScalef(units_wide, units_high, 1);
        bank.draw();
    }

    qvl_preloadbank& sequences() { return *sequences_; }
    qvl_preloadbank& stills() { return *stills_; }
    const qvl_temp_resources& resources() const { return resources_; }

private:
    static bool pending(const qvl_preloadbank& bank)
    {
        for (int i = 0; i < bank.place_count(); ++i) {
            if (bank.preload_clip(i)->is_preview_pending())
                return true;
        }
        return false;
    }

    static std::string letters(int i) { return std::string(1, static_cast<char>('a' + i)); }

    qvl_preloadbank* make_bank()
    {
        auto* bank = new qvl_preloadbank;
        bank->create_places(5, 3);
        return bank;
    }

    wxString write_picture(const std::string& relative, int shade)
    {
        const std::string path = resources_.folder() + "/" + relative;
        wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const std::vector<unsigned char> pixels(size_t(picture_width) * picture_height * 4,
                                                static_cast<unsigned char>(10 * shade));
        save_png(picture_width, picture_height, pixels.data(), wxString::FromUTF8(path), 4);
        return wxString::FromUTF8(path);
    }

    // A sequence of three pictures in a folder of its own, read as one.
    wxString write_sequence(int i)
    {
        const std::string folder = "sequences/" + letters(i);
        const wxString first = write_picture(folder + "/shot0001.png", i);
        for (int k = 2; k <= sequence_frames; ++k)
            write_picture(folder + "/shot000" + std::to_string(k) + ".png", i);
        qvl_use<qvl_settings> settings;
        settings->set_string("/media/mediafilesettings/" +
                                 qvl_settings::make_key(wxFileName(first).GetPath()),
                             "internal_externalcodec", "read_as_img_sequence");
        return first;
    }

    qvl_temp_resources resources_;
    qvl_offscreen_target target_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    qvl_preloadbank* sequences_ = nullptr;
    qvl_preloadbank* stills_ = nullptr;
};

bank_scene& scene()
{
    qvl_make_gl_current();
    static bank_scene the_scene;
    return the_scene;
}

void idle_bank_of_sequences_against_stills(benchmark::State& state)
{
    bank_scene& banks = scene();
    qvl_bench_against(state, timed_drawing_ms, [&] { banks.draw(banks.stills()); },
                      [&] { banks.draw(banks.sequences()); }, "stills_ms", "sequences_ms");
}

// The bare reading: the file parsed, each description's "Clip" and "Layer"
// loaded into a plain clip and layer of its own.
class bare_reader {
public:
    bare_reader()
    {
        for (int i = 0; i < places; ++i) {
            clips_.emplace_back(new qvl_clip);
            layers_.emplace_back(new qvl_layer);
        }
    }

    void read(const std::string& path)
    {
        std::string text;
        read_whole_file(wxString::FromUTF8(path), text);
        TiXmlDocument document;
        document.Parse(text.c_str());
        const int64_t offset = qvl_widgetregistry::instance()->new_load_offset();
        const TiXmlElement* root = document.FirstChildElement("quorvelle_preload_file");
        size_t i = 0;
        for (const TiXmlElement* d = root->FirstChildElement("clipdescription"); d && i < clips_.size();
             d = d->NextSiblingElement(), ++i) {
            clips_[i]->load_xml(d->FirstChildElement("Clip"), offset);
            layers_[i]->load_xml(d->FirstChildElement("Layer"), offset);
        }
    }

private:
    std::vector<qvl_ptr<qvl_clip>> clips_;
    std::vector<qvl_ptr<qvl_layer>> layers_;
};

void read_preload_file_against_bare_loads(benchmark::State& state)
{
    bank_scene& banks = scene();
    const std::string path = banks.resources().folder() + "/bench.qvlpreload";
    banks.sequences().write_preload_file(wxString::FromUTF8(path));
    static qvl_preloadbank* reader = [] {
        auto* bank = new qvl_preloadbank;
        bank->create_places(5, 3);
        return bank;
    }();
    static bare_reader bare;
    qvl_bench_against(state, timed_ms, [&] { bare.read(path); },
                      [&] { reader->read_preload_file(wxString::FromUTF8(path)); }, "bare_ms", "bank_ms");
}

} // namespace

BENCHMARK(idle_bank_of_sequences_against_stills)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(read_preload_file_against_bare_loads)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
