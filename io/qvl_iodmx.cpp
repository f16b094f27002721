/*
 * Joins a USB DMX widget and an Art-Net node to the event system of the base class. Both receiving
 * paths end in store_input, which merges a universe into the output, finds the channels that
 * differ from the last posted ones and posts them as events. On the main thread, process_pending
 * dispatches those events, then sends the output universe to the widget and the queued blocks to
 * Art-Net. The receiving threads and the main thread meet in the three universes under one lock
 * and in a few atomic flags. The constructor may start both paths, and the destructor stops them
 * before any member goes.
 */
#include "io/qvl_iodmx.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_singleton.h"
#include "io/qvl_artnetnode.h"
#include "io/qvl_enttecwidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

qvl_iodmx* the_dmx_device = nullptr;

namespace {

const char* const dmx_path = "/io/dmx/";
const char* const artnet_path = "/io/dmx/artnet/";
const char* const default_short_name = "Quorvelle1";
const char* const default_long_name =
    "Quorvelle Mediaserver Number One ( The one behind the stage at the left side )";

// The device thread waits this long before its first poll of the widget,
// and this long between two polls.
constexpr auto first_poll_delay = std::chrono::milliseconds(1000);
constexpr auto poll_period = std::chrono::milliseconds(20);
// The DMX start code ahead of the channels of a frame sent to the widget.
constexpr uint8_t dmx_start_code = 0;

wxString send_error(const wxString& text)
{
    return "Send DMX: " + text;
}

} // namespace

// ---- Construction ----

qvl_iodmx::qvl_iodmx() : qvl_iobase("dmxmappings")
{
    qvl_use<qvl_settings> settings;
    if (settings->get_bool(artnet_path, "open_artnet", false))
        start_artnet();
    // The Soundlight and Digital Enlightenment interfaces have no driver
    // here: preferring them falls through to the DMX USB Pro.
    settings->get_bool(dmx_path, "preferSOUNDLIGHT", false);
    settings->get_bool(dmx_path, "preferDEDMX", false);
    // A failed open is not fatal: the device then lives without a widget, and set_output_channel
    // refuses each byte.
    if (settings->get_bool(dmx_path, "connectonstart", false))
        open_enttec();
    // Set last, because the threads started above may already run; until now store_input returns
    // at once and the device thread does not poll.
    constructed_ = true;
}

// Both receiving paths call back into this object, so they are stopped here in the body, while the
// locks, the universes and the buffer pool still exist.
qvl_iodmx::~qvl_iodmx()
{
    stop_artnet();
    close_enttec();
}

// ---- Keys ----

wxString qvl_iodmx::key_to_text(int, int key_b) const
{
    return key_b == qvl_no_key ? wxString("---") : wxString::Format("%d", key_b);
}

// ToInt succeeds only when the whole text is a number, so "12" gives (0, 12) while "12x" gives
// qvl_no_key twice. The range is not checked here: "900" gives (0, 900).
void qvl_iodmx::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    int channel = 0;
    const bool read = text.ToInt(&channel);
    key_a = read ? 0 : qvl_no_key;
    key_b = read ? channel : qvl_no_key;
}

// ---- The output universe ----

bool qvl_iodmx::send(int key_a, int key_b, float value)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= 0 && value <= 1)) {
        QVL_ERROR(send_error("value out of range [ 0..1 ]"));
        return false;
    }
    // Rounds down: 0.5 * 255 = 127.5 becomes 127, and only 1.0 reaches 255.
    return set_output_channel(key_a, key_b, static_cast<uint8_t>(std::floor(value * 255.0f)));
}

bool qvl_iodmx::set_output_channel(int key_a, int key_b, uint8_t byte)
{
    if (key_a != 0) {
        QVL_ERROR(send_error("first index must be zero"));
        return false;
    }
    // The cast turns a negative index into a huge one, so a single comparison refuses both ends.
    if (static_cast<unsigned>(key_b) >= channel_count) {
        QVL_ERROR(send_error("second index out of range [ 1..512 ]"));
        return false;
    }
    if (!enttec_open_) {
        QVL_ERROR(send_error("only enttec devices supported, but no device/not running"));
        return false;
    }
    // The lock is needed because a receiving thread may be merging into the same array. The flag
    // is raised even when the byte keeps its value, so the universe is sent anyway.
    std::lock_guard<std::mutex> lock(universe_mutex_);
    output_[key_b] = byte;
    output_changed_ = true;
    return true;
}

// Returns a copy made under the lock, so the caller holds one consistent universe while the
// receiving threads go on.
qvl_iodmx::universe qvl_iodmx::output_universe()
{
    std::lock_guard<std::mutex> lock(universe_mutex_);
    return output_;
}

qvl_iodmx::universe qvl_iodmx::received_universe()
{
    std::lock_guard<std::mutex> lock(universe_mutex_);
    return received_;
}

// ---- Received universes ----

void qvl_iodmx::store_input(const uint8_t* channels)
{
    if (!constructed_)
        return;
    int mode = merge_none;
    {
        qvl_use<qvl_settings> settings;
        mode = settings->get(qvl_ranges::dmx_merge_mode);
    }
    // One universe at a time, from comparing to posting: the changes of a
    // universe stored later are posted later, whichever thread stores it.
    std::lock_guard<std::mutex> storing(store_mutex_);
    // The changes are collected under the universe lock and posted after it is released; the
    // reserve covers the case that every channel changed.
    std::vector<std::pair<int, uint8_t>> changes;
    changes.reserve(channel_count);
    {
        std::lock_guard<std::mutex> lock(universe_mutex_);
        std::memcpy(received_.data(), channels, channel_count);
        if (merge_input(mode))
            output_changed_ = true;
        if (starting_up)
            return;
        // Compares with what was last posted, so a repeated universe yields no events. The posted
        // bytes begin at zero, hence a channel that is first seen here as 0 yields none either.
        for (int channel = 0; channel < channel_count; ++channel) {
            if (received_[channel] != posted_[channel])
                changes.emplace_back(channel, received_[channel]);
            posted_[channel] = received_[channel];
        }
    }
    // Outside the universe lock: the frame step sends under the device's
    // lock, which posting takes; the frame step never takes the store lock.
    for (const auto& [channel, byte] : changes)
        post_event(0, channel + 1, {byte * byte_value, qvl_iovalue::mode_set}, source_dmx);
}

// Under the universe lock; whether a byte of the output changed.
bool qvl_iodmx::merge_input(int mode)
{
    // The copy lets the caller raise the send flag only for a real change. With 200 in the output
    // and 100 received, merge_copy and merge_lower give 100, merge_zeros and merge_higher keep
    // 200. The result stays in the output and is the starting point of the next merge.
    const universe before = output_;
    for (int channel = 0; channel < channel_count; ++channel) {
        uint8_t& out = output_[channel];
        const uint8_t in = received_[channel];
        switch (mode) {
        case merge_copy:
            out = in;
            break;
        case merge_zeros:
            out = in == 0 ? 0 : out;
            break;
        case merge_lower:
            out = std::min(out, in);
            break;
        case merge_higher:
            out = std::max(out, in);
            break;
        default:
            return false;
        }
    }
    return output_ != before;
}

// ---- Frame step ----

void qvl_iodmx::process_pending()
{
    // Dispatching comes first, so that output bytes and Art-Net blocks set by this frame's events
    // leave in the same frame.
    qvl_iobase::process_pending();
    send_enttec_output();
    send_artnet_queue();
}

// ---- Art-Net ----

bool qvl_iodmx::start_artnet()
{
    qvl_use<qvl_settings> settings;
    const wxString address = settings->get(qvl_ranges::artnet_interface);
    settings->get(qvl_ranges::artnet_verbose);
    // The node stays local until it has started; each early return destroys it and leaves artnet_
    // null, which is what artnet_running reports.
    auto node = std::make_unique<qvl_artnetnode>();
    std::string error;
    if (!node->open(address.utf8_string(), error)) {
        QVL_ERROR("Unable to open artnet interface: (ArtNet) " + wxString::FromUTF8(error));
        return false;
    }
    node->set_short_name(settings->get_string(artnet_path, "shortname", default_short_name).utf8_string());
    node->set_long_name(settings->get_string(artnet_path, "longname", default_long_name).utf8_string());
    node->set_sub_net(settings->get(qvl_ranges::artnet_subnet));
    node->set_port(settings->get(qvl_ranges::artnet_port));
    // The callback runs on the node's thread and holds a bare pointer to this device, so the node
    // must be stopped before the device goes.
    if (!node->start([this](const uint8_t* channels) { store_input(channels); })) {
        QVL_ERROR("Unable to start artnet");
        return false;
    }
    artnet_ = std::move(node);
    QVL_INFO("Started artnet on " + address);
    return true;
}

// Copies the bytes into a pool block, so the caller may reuse its buffer at once. An empty block
// queues nothing and still counts as success.
bool qvl_iodmx::queue_artnet_output(int start_universe, int64_t length, const uint8_t* bytes)
{
    void* block = length > 0 ? pool_->alloc(length) : nullptr;
    if (!block)
        return true;
    std::memcpy(block, bytes, static_cast<size_t>(length));
    artnet_queue_.push_back({start_universe, length, block});
    return true;
}

void qvl_iodmx::send_artnet_queue()
{
    if (artnet_queue_.empty())
        return;
    for (const artnet_block& block : artnet_queue_) {
        const auto* data = static_cast<const uint8_t*>(block.data);
        int universe_number = block.start_universe;
        // Cuts the block into universes: 1200 channels from universe 3 on go out as 512 to 3, 512
        // to 4 and the last 176 to 5. Without a node the loop does not run, but the block still
        // returns to the pool below.
        for (int64_t left = block.length; left > 0 && artnet_; left -= channel_count, data += channel_count)
            artnet_->send_dmx(universe_number++, data, static_cast<size_t>(std::min<int64_t>(left, channel_count)));
        pool_->recycle(block.data);
    }
    artnet_queue_.clear();
}

void qvl_iodmx::stop_artnet()
{
    if (artnet_)
        artnet_->stop();
    // Blocks that were queued after the last frame are not sent, only given back to the pool.
    for (const artnet_block& block : artnet_queue_)
        pool_->recycle(block.data);
    artnet_queue_.clear();
}

// ---- DMX USB Pro ----

bool qvl_iodmx::open_enttec()
{
    const qvl_ftdi_functions* ftdi = qvl_ftdilibrary::functions();
    if (!ftdi)
        return false;
    QVL_INFO("Enttec Pro Search - FTDI Driver Lookup - If there are probems, please disable VCOM Drivers");
    uint32_t devices = 0;
    // The FTDI call returns 0 on success; only the low byte of the count decides whether a device
    // was found.
    if (ftdi->list_devices(&devices, nullptr, qvl_ft_list_number_only) != 0 || (devices & 0xFF) == 0) {
        QVL_INFO("Looking for Devices  - 0 Found");
        return false;
    }
    QVL_INFO(wxString::Format("Looking for Devices  - Found %u", devices));
    auto widget = std::make_unique<qvl_enttecwidget>(*ftdi);
    if (!widget->open(0))
        return false;
    // The widget and the open flag must be in place before the thread starts, since its loop uses
    // both.
    enttec_ = std::move(widget);
    enttec_open_ = true;
    thread_ = std::thread([this] { run_device_thread(); });
    QVL_INFO("Opened enttec device");
    return true;
}

// True as soon as a stop is asked for, also when that happened before the call; false once the
// time has run out. The predicate keeps a spurious wakeup from ending the wait early.
bool qvl_iodmx::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(stop_mutex_);
    return stop_signal_.wait_for(lock, time, [this] { return stop_; });
}

void qvl_iodmx::run_device_thread()
{
    if (pause(first_poll_delay))
        return;
    do {
        universe channels{};
        size_t count = 0;
        if (constructed_ && enttec_open_ &&
            enttec_->receive_dmx(qvl_enttecwidget::label_received_dmx, channels.data(), count) && count > 0)
            store_input(channels.data());
    } while (!pause(poll_period));
}

bool qvl_iodmx::send_enttec_output()
{
    // The flag is cleared before the universe is copied: a change that arrives in between raises
    // it again and goes with the next frame, whereas clearing it afterwards could lose that
    // change. Without an open widget the flag is left untouched.
    if (!enttec_open_ || !output_changed_.exchange(false))
        return false;
    uint8_t frame[channel_count + 1] = {dmx_start_code};
    {
        std::lock_guard<std::mutex> lock(universe_mutex_);
        std::copy(output_.begin(), output_.end(), frame + 1);
    }
    if (enttec_->send(qvl_enttecwidget::label_send_dmx, frame, sizeof frame)) {
        send_failure_reported_ = false;
        return true;
    }
    // The universe goes again with the next frame.
    output_changed_ = true;
    if (!send_failure_reported_)
        QVL_ERROR(send_error("the DMX USB widget did not take the universe"));
    send_failure_reported_ = true;
    return false;
}

void qvl_iodmx::close_enttec()
{
    if (thread_.joinable()) {
        // Keeps the loop from starting another poll while the stop is on its way.
        enttec_open_ = false;
        {
            // Setting the flag under the mutex keeps the thread from missing the signal between
            // testing the flag and going to sleep.
            std::lock_guard<std::mutex> lock(stop_mutex_);
            stop_ = true;
        }
        stop_signal_.notify_all();
        thread_.join();
    }
    // Only after the join, because the thread may be inside a call to the widget until then.
    enttec_.reset();
}
