#pragma once
// What the OSC tests share: the mixer with a layer on the first track, an
// OSC manager that the test starts (receiving on a free port of 127.0.0.1
// when asked), frame steps run until a condition holds, and OSC packets built
// as a sending program builds them.
#include "core/qvl_pending_loads.h"
#include "core/qvl_globals.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_osc.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class qvl_osc_test : public qvl_mixer_test {
protected:
    static constexpr auto poll_bound = std::chrono::seconds(10);
    static constexpr const char* opacity_address = "/qvl/track/1/layer/1/opacity";
    // Tracks enough for some hundred values: as many as the mixer builds.
    static constexpr int track_count = qvl_ranges::most_tracks;
    // Ports tried when others take the chosen ones first.
    static constexpr int port_attempts = 5;

    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        set_setting("/windows/misc/", "track_count", track_count);
        build_mixer();
        layer = track(0).add_layer(solid_clip(qvl_test_colours::orange), 0);
        const qvl_ptr<qvl_layer> marker_layer = track(0).add_layer(solid_clip(qvl_test_colours::blue), 1);
        marker_ = marker_layer->find_child("Opacity");
        port = qvl_free_udp_port();
    }
    void TearDown() override
    {
        osc.reset();
        qvl_mixer_test::TearDown();
    }

    void set_text(const char* path, const char* key, const wxString& value)
    {
        qvl_use<qvl_settings> settings;
        settings->set_string(path, key, value);
    }

    // Receiving on the port of 127.0.0.1, once the receive thread has bound
    // it. A port this test holds itself stays; one another process took
    // since it was chosen is exchanged for a free one (the test's port
    // changes).
    void start_receiving()
    {
        set_setting("/osc/", "receive", 1);
        set_text("/osc/receiving/", "address", "127.0.0.1");
        const bool held_here = qvl_udp_port_bound_here(port);
        for (int attempt = 1;; ++attempt) {
            set_setting("/osc/receiving/", "port", port);
            osc = std::make_unique<qvl_osc>();
            if (held_here)
                return;
            const auto give_up = std::chrono::steady_clock::now() + poll_bound;
            while (!qvl_udp_port_taken(port) && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (qvl_udp_port_bound_here(port) || attempt == port_attempts)
                return;
            osc.reset();
            port = qvl_free_udp_port();
        }
    }

    // Replies, and the broadcasts of the machine time and of input events,
    // to the port of 127.0.0.1.
    void reply_to(int reply_port)
    {
        set_setting("/osc/", "sendingreply", 1);
        set_setting("/osc/sendingreply/", "port", reply_port);
        set_text("/osc/sendingreply/", "address", "127.0.0.1");
    }

    // Frame steps until the condition holds, ten seconds at most.
    bool poll_until(const std::function<bool()>& condition)
    {
        const auto give_up = std::chrono::steady_clock::now() + poll_bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            // A frame step: the messages, then a load they asked for.
            osc->poll();
            qvl_pending_loads::run_next();
            wxLog::FlushActive();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Sends through the system's OSC send tool to the receiving port and
    // waits until the manager dispatched it: a marker message to a widget
    // follows it, and its value arrives after the message itself.
    void send_and_dispatch(std::vector<std::string> message)
    {
        message.insert(message.begin(), {"127.0.0.1", std::to_string(port)});
        ASSERT_EQ(qvl_oscsend(message), 0);
        dispatch_marker();
    }

    void dispatch_marker()
    {
        marker_->qvl_widget::set_value(0);
        const std::string value = std::to_string(++markers_ % 2 == 0 ? 0.5 : 0.75);
        ASSERT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), marker_address, "f", value}), 0);
        const float expected = markers_ % 2 == 0 ? 0.5f : 0.75f;
        ASSERT_TRUE(poll_until([&] { return marker_->get_value() == expected; }));
    }

    static std::vector<char> packet_of(const osc::OutboundPacketStream& stream)
    {
        return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
    }

    qvl_use<qvl_addressresolver> resolver;
    qvl_ptr<qvl_layer> layer;
    int port = 0;
    std::unique_ptr<qvl_osc> osc;

private:
    static constexpr const char* marker_address = "/qvl/track/1/layer/2/opacity";
    qvl_ptr<qvl_widget> marker_;
    int markers_ = 0;
};
