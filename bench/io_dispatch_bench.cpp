// A frame step of an input device dispatching 512 pending events to lines
// of type 1 (set at once) on 512 named sliders, against a bare loop that
// resolves the same addresses and sets the same values. CPU only.
//
// A frame step dispatching one event to a key of as many lines as a mapping
// file may hold (5000), each to a receiver of 1500 "/a" parts past
// "/qvl/track/1/layer/1" that names no widget, against a bare loop that
// resolves the same receivers written short ("/qvl/track/1/layer/1/<i>"):
// only the parts of an address that can name a widget are read. Both back
// to back in each iteration; the figures are the calling thread's processor
// time.
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_iomidi.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <string>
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

const int receiver_parts = 1500;
const char* const receiver_layer = "/qvl/track/1/layer/1";

// A MIDI device whose key (0, 1) has as many lines as a mapping file may
// hold, line i to receiver_layer, receiver_parts parts "/a" and "/i"; and
// the same receivers written short, receiver_layer and "/i".
class one_key_scene {
public:
    one_key_scene()
    {
        qvl_widgetregistry::create();
        std::string parts;
        for (int i = 0; i < receiver_parts; ++i)
            parts += "/a";
        TiXmlElement lines("lines");
        for (int i = 0; i < int(qvl_iomapline::most_file_lines); ++i) {
            const std::string number = "/" + std::to_string(i);
            short_receivers.push_back(receiver_layer + number);
            qvl_iomapline line;
            line.key_a = 0;
            line.key_b = 1;
            line.receiver = receiver_layer + parts + number;
            line.to_xml(lines);
        }
        device = std::make_unique<qvl_iomidi>();
        device->replace_mapping(lines);
    }
    ~one_key_scene()
    {
        device.reset();
        qvl_widgetregistry::destroy();
    }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_use<qvl_addressresolver> resolver;
    std::vector<wxString> short_receivers;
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

void one_key_against_short_receivers(benchmark::State& state)
{
    one_key_scene scene;
    qvl_bench_against(
        state, qvl_cpu_timed_ms,
        [&] {
            for (const wxString& receiver : scene.short_receivers)
                benchmark::DoNotOptimize(scene.resolver->resolve(receiver));
        },
        [&] { scene.device->process_pending(); }, "short_ms", "dispatch_ms",
        [&] { scene.device->post_event(0, 1, {0.5f}, source_midi); });
}

} // namespace

BENCHMARK(device_frame_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_resolve_and_set)->Unit(benchmark::kMicrosecond);
BENCHMARK(one_key_against_short_receivers)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
