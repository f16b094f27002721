// The frame steps of the OSC manager dispatching a full queue (4096) of
// single-message bundles to the opacities of 4 tracks of 8 layers (every tenth addressed
// through "active"; a frame step dispatches at most qvl_osc::dispatch_limit
// of them), against a bare loop over the same packets: the reader parses,
// the resolver resolves, the widget takes the value. CPU only; both run back
// to back in each iteration.
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_osc.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Taking the queue's own limit means that one pass over the packets offers the queue exactly as
// many as it may hold. The cast suits the int arithmetic in packet().
const int packet_count = static_cast<int>(qvl_osc::queue_packet_limit);
const int bench_tracks = 4;
const int active_every = 10;

// Holds everything both passes share, so the bare loop and the manager set the same widgets from
// the same bytes.
class osc_scene {
public:
    osc_scene()
    {
        resources_.write("layer-wipe-track/layermodes.txt",
                         "header\nBUFCOL = vec4(mix(BUFCOL.rgb, LAYCOL.rgb, OPACITY * LAYCOL.a), 1.0);//Normal\n");
        resources_.write("layer-wipe-track/wipemodes.txt", "header\n//--Plain\n");
        {
            // Set before the track manager is built, since the clip loop below indexes tracks() up
            // to bench_tracks - 1 without a check.
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/misc/", "track_count", bench_tracks);
            settings->set_bool("/osc/rs232/", "receive_osc_rs232", true);
        }
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        manager_ = new qvl_trackmanager;
        bring_to_front(manager_);
        // One media serves the clips of all tracks. They get it as a raw pointer, so media_ must
        // outlive them.
        media_ = std::make_unique<qvl_solid_media>(16, 16, std::array<uint8_t, 4>{90, 90, 200, 255});
        for (int t = 0; t < bench_tracks; ++t) {
            for (int slot = 0; slot < qvl_track::slot_count(); ++slot) {
                auto* clip = new qvl_clip;
                clip->set_media(media_.get());
                clips_.emplace_back(clip);
                manager_->tracks()[static_cast<size_t>(t)]->add_layer(clips_.back(), slot);
            }
        }
        // Encoding happens here once, which keeps its cost out of both timings.
        for (int n = 0; n < packet_count; ++n)
            packets.push_back(packet(n));
        osc = std::make_unique<qvl_osc>();
    }
    ~osc_scene()
    {
        // The manager goes first, while the widgets its messages address still exist; then the
        // clips are queued for deletion and the registry is destroyed. The media and the media
        // manager are members, so they go only after this body, when no clip needs them.
        osc.reset();
        for (const qvl_ptr<qvl_clip>& clip : clips_)
            qvl_widgetregistry::instance()->queue_delete(clip);
        qvl_widgetregistry::destroy();
    }
    osc_scene(const osc_scene&) = delete;
    osc_scene& operator=(const osc_scene&) = delete;

    static std::vector<char> packet(int n)
    {
        // Layers and tracks count from 1 in the address. The layer changes with each packet and
        // the track after every eight, so n = 13 gives track 2, layer 6 and the value 0.13, while
        // n = 20 gives "active", layer 5 and 0.2. The literal 8 below has to match slot_count()
        // for every track to get all its layers.
        const int layer = n % qvl_track::slot_count() + 1;
        const std::string track = n % active_every == 0 ? "active" : std::to_string(n / 8 % bench_tracks + 1);
        const std::string address = "/qvl/track/" + track + "/layer/" + std::to_string(layer) + "/opacity";
        // Room to spare: the longest packet, one with "active", takes 64 bytes. The return copies
        // only the bytes written.
        std::vector<char> buffer(256);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        // The value must go in as a float, because AsFloat() in the bare loop throws on any other
        // type tag.
        stream << osc::BeginBundleImmediate << osc::BeginMessage(address.c_str()) << float(n % 100) / 100
               << osc::EndMessage << osc::EndBundle;
        return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
    }

    qvl_use<qvl_addressresolver> resolver;
    std::vector<std::vector<char>> packets;
    std::unique_ptr<qvl_osc> osc;

private:
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    qvl_trackmanager* manager_ = nullptr;
    std::unique_ptr<qvl_solid_media> media_;
    std::vector<qvl_ptr<qvl_clip>> clips_;
};

void bare_loop(osc_scene& scene)
{
    for (const std::vector<char>& bytes : scene.packets) {
        // The packet, bundle and message are views into bytes, which must stay alive and unchanged
        // while they are read. Nothing is checked, as packet() puts exactly one message with one
        // argument in each bundle.
        const osc::ReceivedPacket packet(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        const osc::ReceivedBundle bundle(packet);
        const osc::ReceivedMessage message(*bundle.ElementsBegin());
        if (const qvl_ptr<qvl_widget> widget = scene.resolver->resolve(message.AddressPattern()))
            widget->set_value(message.ArgumentsBegin()->AsFloat());
    }
}

double timed_ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void osc_poll_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    osc_scene scene;
    const IpEndpointName sender(127, 0, 0, 1, 7000);
    // Passed apart from the two timed works, because poll() takes packets off the queue and needs
    // a new fill for each run, while the bare loop reads scene.packets directly.
    const auto fill_queue = [&] {
        for (const std::vector<char>& bytes : scene.packets)
            scene.osc->queue_packet(bytes.data(), bytes.size(), sender);
    };
    qvl_bench_against(state, timed_ms, [&] { bare_loop(scene); }, [&] {
            // The division is whole, so these steps cover a full queue only if dispatch_limit
            // divides queue_packet_limit.
            for (size_t step = 0; step < qvl_osc::queue_packet_limit / qvl_osc::dispatch_limit; ++step)
                scene.osc->poll();
        }, "bare_ms", "poll_ms",
                      fill_queue);
}

} // namespace

// With manual time, the library counts the time reported for each iteration, also towards the
// three seconds, and not the filling of the queue.
BENCHMARK(osc_poll_against_bare)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
