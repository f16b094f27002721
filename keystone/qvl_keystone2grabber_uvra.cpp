/*
 * Sends a grab of the output to a server over TCP in the frame step. The state runs from
 * unconnected over looking up and connecting to connected; connect() starts it, and socket
 * notifications and the frame step move it on. A server that breaks off its greeting or sends more
 * than it is tried again after growing pauses, while a lost or stalled connection stays closed
 * until connect() is called again. Sending and reading the greeting share one transfer routine,
 * which waits for the socket up to a time limit.
 */
#include "keystone/qvl_keystone2grabber_uvra.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_dialog_uvragrabber.h"
#include "keystone/qvl_keystone2.h"
#include "widgets/qvl_xml_attributes.h"

#include <poll.h>
#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

const char* const uvra_element_name = "Keystone2Grabber_UVRA";
const int64_t uvra_pixel_bytes = qvl_framebuffer_grabber::bytes_per_pixel;
const int64_t uvra_rgb_bytes = 3;
const long uvra_millis_per_second = 1000;

int16_t big_endian_int16(const uint8_t* bytes)
{
    return static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
}

// Writes the highest byte first: with four clock bytes, 0x01020304 is shifted by 24, 16, 8 and 0
// bits and goes out as 01 02 03 04, whatever the byte order of this machine.
void write_big_endian_uint32(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < qvl_keystone2grabber_uvra::clock_bytes; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * (qvl_keystone2grabber_uvra::clock_bytes - 1 - i)));
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_keystone2grabber_uvra, wxEvtHandler)
    EVT_SOCKET(qvl_keystone2grabber_uvra::socket_id, qvl_keystone2grabber_uvra::OnSocketEvent)
wxEND_EVENT_TABLE()

qvl_keystone2grabber_uvra::qvl_keystone2grabber_uvra() : qvl_keystone2grabber(type_grabber_uvra)
{
    set_element_name(_("UVRA Grabber"));
    framebuffer_grabber().four_byte_mode = false;
    {
        qvl_use<qvl_settings> settings;
        host = settings->get(qvl_ranges::uvra_host);
        port = settings->get(qvl_ranges::uvra_port);
    }
    // Reads and writes take what is there at once: each transfer waits for
    // the socket itself against one deadline and lets no window events run
    // meanwhile. (The library's blocking flag would also make the connection
    // wait and switch the notifications off.)
    socket = std::make_unique<wxSocketClient>(wxSOCKET_NOWAIT);
    socket->SetEventHandler(*this, socket_id);
    socket->SetClientData(this);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    set_io_timeout(io_timeout_seconds);
}

qvl_keystone2grabber_uvra::~qvl_keystone2grabber_uvra()
{
    // Notifications of the socket still queued go with the grabber's event
    // handler part.
    socket->Notify(false);
}

void qvl_keystone2grabber_uvra::set_io_timeout(long seconds)
{
    timeout_ms = seconds * uvra_millis_per_second;
}

// ---- Connection ----

bool qvl_keystone2grabber_uvra::connected() const
{
    return state == state_connected && socket->IsConnected();
}

// A fresh start, asked for by the settings dialog or a load: the lines already logged may appear
// again and the pause returns to its first length. A retry calls open_connection directly instead,
// which keeps both.
void qvl_keystone2grabber_uvra::connect()
{
    logged.clear();
    pause = first_retry_pause;
    retry_at.reset();
    open_connection();
}

void qvl_keystone2grabber_uvra::open_connection()
{
    socket->Close();
    state = state_unconnected;
    // The new connection has to greet again; left true, its greeting would count as surplus input
    // and get the server dropped.
    greeted = false;
    // An address is known at once; the answer for a name just asked for is
    // taken by a frame step.
    const bool asked_before = lookup != nullptr;
    if (!asked_before)
        lookup = std::make_unique<qvl_host_lookup>(host);
    state = state_looking_up;
    if (lookup->done() && (asked_before || qvl_host_lookup::is_address(host)))
        connect_to_address();
}

void qvl_keystone2grabber_uvra::connect_to_address()
{
    state = state_unconnected;
    const wxString address = lookup->address();
    if (address.empty() || !server_address.Hostname(address) ||
        !server_address.Service(static_cast<unsigned short>(port))) {
        // Asked again at the next connect: the name service may know it then.
        lookup.reset();
        QVL_ERROR(wxString::Format(_("UVRA Grabber \"%s\": the server \"%s\" (setting server_host under /io/uvra) "
                                     "is not a known host. Correct the setting, then open the grabber's settings "
                                     "dialog to connect."),
                                   get_element_name(), host));
        return;
    }
    // A server of this machine may take the connection at once; else the
    // answer comes as a connection or loss notification.
    state = socket->Connect(server_address, false) ? state_connected : state_connecting;
}

// Schedules no retry, so the connection stays closed until connect() is called. The state is set
// at once, so a loss notification that still comes is not reported a second time.
void qvl_keystone2grabber_uvra::close_connection(const wxString& reason)
{
    socket->Close();
    state = state_unconnected;
    QVL_ERROR(reason);
}

// Closes and plans the next try. The current pause is used before it is doubled, so a first pause
// of 2 s would be followed by 4 s and 8 s, until longest_retry_pause caps it; the frame step
// watches retry_at.
void qvl_keystone2grabber_uvra::drop_server(line_kind kind, const wxString& line)
{
    socket->Close();
    state = state_unconnected;
    log_once(kind, line, true);
    retry_at = std::chrono::steady_clock::now() + pause;
    pause = std::min(pause * 2, longest_retry_pause);
}

void qvl_keystone2grabber_uvra::log_once(line_kind kind, const wxString& line, bool error)
{
    // The insertion tells whether the kind is new: a server that fails at each retry leaves one
    // line per kind until connect() clears the set.
    if (!logged.insert(kind).second)
        return;
    if (error)
        QVL_ERROR(line);
    else
        QVL_INFO(line);
}

wxString qvl_keystone2grabber_uvra::no_connection_text() const
{
    return wxString::Format(_("No connection to server %s:%i"), host, port);
}

void qvl_keystone2grabber_uvra::OnSocketEvent(wxSocketEvent& event)
{
    // What the server does goes to the log: a box would stop the show.
    const qvl_log_only_errors from_the_server;
    // The greeting's input notification may come before the connection's.
    if (state == state_connecting && socket->IsConnected())
        state = state_connected;
    switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT:
        if (state == state_connected && greeted)
            drop_server(line_after_greeting,
                        wxString::Format(_("UVRA Grabber \"%s\": the server %s:%i sent more than its greeting, "
                                           "which no UVRA server does, so it is dropped and tried again after "
                                           "pauses that grow to %lld s."),
                                         get_element_name(), host, port,
                                         static_cast<long long>(longest_retry_pause.count())));
        else if (state == state_connected)
            read_greeting();
        break;
    case wxSOCKET_LOST:
        // A loss after the grabber closed the connection itself was
        // reported then.
        if (state != state_unconnected)
            close_connection(no_connection_text());
        break;
    default:
        break;
    }
}

// Moves all the bytes or fails, within one deadline fixed at the start. The time is recorded for
// failed transfers too, so longest_transfer_ also shows waits that ran out.
qvl_keystone2grabber_uvra::transfer_result qvl_keystone2grabber_uvra::transfer(uint8_t* bytes, int64_t length,
                                                                                bool reading)
{
    const auto start = std::chrono::steady_clock::now();
    const transfer_result result = transfer_until(bytes, length, reading, start + std::chrono::milliseconds(timeout_ms));
    longest_transfer_ = std::max(longest_transfer_, std::chrono::steady_clock::now() - start);
    return result;
}

qvl_keystone2grabber_uvra::transfer_result qvl_keystone2grabber_uvra::transfer_until(
    uint8_t* bytes, int64_t length, bool reading, std::chrono::steady_clock::time_point deadline)
{
    int64_t done = 0;
    while (done < length) {
        // The time left is measured anew in each round, so a server that moves a few bytes at a
        // time cannot stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{static_cast<int>(socket->GetSocket()), static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        // A deadline already passed gives a wait of 0 ms, not a negative one, which would make
        // poll wait without end.
        if (poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0)
            return transfer_timed_out;
        // A transfer may come in pieces: with 10 bytes wanted and 6 moved, the next round asks for
        // 4. The cap keeps the count within the socket's 32-bit length.
        const auto chunk = static_cast<wxUint32>(std::min<int64_t>(length - done, INT32_MAX));
        const wxUint32 count = reading ? socket->Read(bytes + done, chunk).LastReadCount()
                                       : socket->Write(bytes + done, chunk).LastWriteCount();
        // Ready without a byte: the server closed the connection or it broke.
        if (count == 0)
            return transfer_broken;
        done += count;
    }
    return transfer_done;
}

// Reads the greeting in full before any of it is used; too few bytes or a timeout drop the server
// for a later retry. The first six bytes hold three numbers: 00 01 00 40 00 20 is logged as V1
// with a matrix of 64x32.
void qvl_keystone2grabber_uvra::read_greeting()
{
    uint8_t greeting[greeting_bytes] = {};
    if (transfer(greeting, greeting_bytes, true) != transfer_done) {
        drop_server(line_short_greeting, _("qvl_keystone2grabber_uvra: socket read error, did not receive enough info"));
        return;
    }
    greeted = true;
    log_once(line_greeting,
             wxString::Format("Connected to UVRA Server V%i Matrix %ix%i ", big_endian_int16(greeting),
                              big_endian_int16(greeting + 2), big_endian_int16(greeting + 4)),
             false);
}

// ---- Frame step ----

void qvl_keystone2grabber_uvra::before_draw_and_render()
{
    // What the server does goes to the log: no box in the frame step.
    const qvl_log_only_errors in_the_frame;
    grab_keystoned_output();
    if (state == state_looking_up && lookup->done())
        connect_to_address();
    if (retry_at && std::chrono::steady_clock::now() >= *retry_at) {
        // Cleared before opening, so one planned retry opens one connection and not another in
        // each frame. A server dropped again sets a new time.
        retry_at.reset();
        open_connection();
    }
    if (connected())
        send_frame();
}

// A frame is the clock followed by one block for the pixels, built in one buffer and sent as one
// transfer, so both share one time limit. For 100 x 50 pixels the block holds 15000 bytes of
// colour and then 5000 zeros.
void qvl_keystone2grabber_uvra::send_frame()
{
    const int64_t pixel_count = int64_t(framebuffer_grabber().width()) * framebuffer_grabber().height();
    const int64_t block_bytes = pixel_count * uvra_pixel_bytes;
    const int64_t frame_bytes = clock_bytes + block_bytes;
    qvl_use<qvl_bufferpool> pool;
    auto* frame = static_cast<uint8_t*>(pool->alloc(frame_bytes));
    if (!frame)
        return;
    write_big_endian_uint32(static_cast<uint32_t>(global_clock.load()), frame);
    uint8_t* block = frame + clock_bytes;
    read_pixels(block);
    // The bytes behind the pixels carry nothing: no old memory goes out.
    std::memset(block + pixel_count * uvra_rgb_bytes, 0, static_cast<size_t>(pixel_count));
    const transfer_result sent = transfer(frame, frame_bytes, false);
    pool->recycle(frame);
    // Part of a frame may have gone out in both failures; a next frame on the same connection
    // would start in the middle of it, so the connection is closed.
    if (sent == transfer_broken)
        close_connection(no_connection_text());
    else if (sent == transfer_timed_out)
        close_connection(wxString::Format(_("UVRA Grabber \"%s\": the server %s:%i took no frame for %ld ms, so the "
                                            "connection is closed. Check the server, then open the grabber's "
                                            "settings dialog to connect again."),
                                          get_element_name(), host, port, timeout_ms));
}

// ---- Settings ----

void qvl_keystone2grabber_uvra::set_grab_size(int32_t, int32_t)
{
    settings_dialog();
}

void qvl_keystone2grabber_uvra::settings_dialog()
{
    {
        qvl_dialog_uvragrabber dialog(the_main_window());
        // Calls the base class's version by name; this class's set_grab_size ignores its numbers
        // and would open the dialog again from within itself.
        dialog.edit(*this, [this](int32_t width, int32_t height) {
            qvl_keystone2grabber::set_grab_size(width, height);
        });
    }
    // Runs however the dialog was left, so opening it is enough to connect again after a closed
    // connection.
    connect();
}

void qvl_keystone2grabber_uvra::on_mouse(qvl_mouseevent& event)
{
    qvl_keystone2grabber::on_mouse(event);
    if (event.state != qvl_mouse::press)
        return;
    select_alone(this);
    if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
        keystone->show_uvra_grabber_panel();
}

void qvl_keystone2grabber_uvra::on_linked_value(const qvl_linkmessage& message)
{
    qvl_keystone2grabber::on_linked_value(message);
    if (static_cast<int>(message.state) == qvl_mouse::release && static_cast<int>(message.link_id) == link_settings)
        settings_dialog();
}

// ---- XML ----

void qvl_keystone2grabber_uvra::save_xml(TiXmlElement& parent)
{
    save_sized_element(parent, uvra_element_name);
}

void qvl_keystone2grabber_uvra::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    // The stored size is taken without a dialog, and the connection is opened right after it.
    load_sized_element(element, load_offset, [this](int width, int height) {
        qvl_keystone2grabber::set_grab_size(width, height);
        connect();
    });
}
