// A frame step of an input device dispatching 512 pending events to lines
// of type 1 (set at once) on 512 named sliders, against a bare loop that
// resolves the same addresses and sets the same values. CPU only.
#include "io/qvl_addressresolver.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_iomidi.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <vector>

namespace {

const int event_count = 512;

// The sliders "/qvl/bench/0" .. "/qvl/bench/511" and a MIDI device whose
// key (0, i) sets slider i.
class dispatch_scene {
public:
    dispatch_scene()
    {
        qvl_widgetregistry::create();
        TiXmlElement lines("lines");
        for (int i = 0; i < event_count; ++i) {
            addresses.push_back(wxString::Format("/qvl/bench/%d", i));
            sliders.push_back(std::make_unique<qvl_slider>());
            sliders.back()->set_name(addresses.back());
            qvl_iomapline line;
            line.key_a = 0;
            line.key_b = i;
            line.receiver = addresses.back();
            line.to_xml(lines);
        }
        device = std::make_unique<qvl_iomidi>();
        device->replace_mapping(lines);
    }
    ~dispatch_scene()
    {
        device.reset();
        sliders.clear();
        qvl_widgetregistry::destroy();
    }

    qvl_temp_resources resources;
    qvl_use<qvl_addressresolver> resolver;
    std::vector<wxString> addresses;
    std::vector<std::unique_ptr<qvl_slider>> sliders;
    std::unique_ptr<qvl_iomidi> device;
};

float value_of(int i, int64_t round)
{
    return static_cast<float>((i + round) % 100) / 100;
}

void device_frame_step(benchmark::State& state)
{
    dispatch_scene scene;
    int64_t round = 0;
    const auto post = [&] {
        ++round;
        for (int i = 0; i < event_count; ++i)
            scene.device->post_event(0, i, {value_of(i, round)}, source_midi);
    };
    qvl_bench_rounds(state, post, [&] { scene.device->process_pending(); });
}

void bare_resolve_and_set(benchmark::State& state)
{
    dispatch_scene scene;
    int64_t round = 0;
    qvl_bench_rounds(state, [&] { ++round; }, [&] {
        for (int i = 0; i < event_count; ++i)
            scene.resolver->resolve(scene.addresses[static_cast<size_t>(i)])->set_value(value_of(i, round));
    });
}

} // namespace

BENCHMARK(device_frame_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_resolve_and_set)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
