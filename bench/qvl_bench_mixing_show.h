#pragma once
// A show for the mixer's benchmarks: the main context current, the plainest
// layer and wipe modes, the widget registry, the media manager, the track
// manager, the editor and the set, and two tracks with a clip of a solid
// picture on their first slots (every slot unless told).
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct qvl_bench_mixing_show {
    static constexpr int tracks_with_clips = 2;

    explicit qvl_bench_mixing_show(int slots = qvl_track::slot_count())
    {
        qvl_make_gl_current();
        resources.write("layer-wipe-track/layermodes.txt",
                        "header\nBUFCOL = vec4(mix(BUFCOL.rgb, LAYCOL.rgb, OPACITY * LAYCOL.a), 1.0);//Normal\n");
        resources.write("layer-wipe-track/wipemodes.txt", "header\n//--Plain\n");
        qvl_widgetregistry::create();
        media_manager = std::make_unique<qvl_mediamanager>();
        tracks = new qvl_trackmanager;
        bring_to_front(tracks);
        editor = new qvl_editor;
        bring_to_front(editor);
        set = new qvl_set;
        bring_to_front(set);
        for (int t = 0; t < tracks_with_clips; ++t)
            for (int slot = 0; slot < slots; ++slot) {
                media.push_back(std::make_unique<qvl_solid_media>(
                    64, 64, std::array<uint8_t, 4>{uint8_t(30 * slot), uint8_t(100 * t), 50, 255}));
                tracks->add_layer(editor->create_clip_for_media(media.back().get()), t, slot);
            }
    }
    ~qvl_bench_mixing_show()
    {
        qvl_widgetregistry::destroy();
        media.clear();
    }
    qvl_bench_mixing_show(const qvl_bench_mixing_show&) = delete;
    qvl_bench_mixing_show& operator=(const qvl_bench_mixing_show&) = delete;

    qvl_temp_resources resources;
    std::unique_ptr<qvl_mediamanager> media_manager;
    std::vector<std::unique_ptr<qvl_solid_media>> media;
    qvl_trackmanager* tracks = nullptr;
    qvl_editor* editor = nullptr;
    qvl_set* set = nullptr;
};
