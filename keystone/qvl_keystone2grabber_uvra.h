#pragma once
// The UVRA grabber: every frame it sends its region of the previous output
// to a pixel server over TCP (host and port from the settings under
// /io/uvra). The server greets a connection with 6 bytes (version, matrix
// width, matrix height, signed 16-bit big-endian), which are only reported;
// the grabber then sends one frame per drawn frame: the low 32 bits of the
// clock in milliseconds (big-endian), then W x H x 4 bytes, of which the
// first W x H x 3 are the grab as R, G, B per pixel (first row at the grab
// rectangle's y0 edge) and the last W x H are zeros. Element
// "Keystone2Grabber_UVRA".
//
// The connection is made without waiting: the host is looked up on a thread
// of its own, and frames go out once the socket reports it connected. Each
// read and write waits at most io_timeout_seconds; one that does not finish
// in time closes the connection, so a server that stops reading never holds
// up the show for long. A server that does not answer the protocol (half a
// greeting, or bytes after it) is dropped and tried again by the frame step
// after a pause that doubles each time, from first_retry_pause to
// longest_retry_pause; each kind of line (the greeting, each kind of
// failure) is logged once until the grabber is connected anew by hand.
// Nothing else reconnects on its own: the settings dialog and loading a
// keystone file do.
//
// Main thread only: the frame step, the socket's notifications (socket id
// 100, delivered by the event loop), the settings dialog and the XML.
#include "core/qvl_host_lookup.h"
#include "keystone/qvl_keystone2grabber.h"

#include <wx/event.h>
#include <wx/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

class qvl_keystone2grabber_uvra : public qvl_keystone2grabber, public wxEvtHandler {
public:
    static constexpr int socket_id = 100;
    static constexpr long io_timeout_seconds = 1;
    static constexpr int greeting_bytes = 6;
    static constexpr int clock_bytes = 4;
    static constexpr std::chrono::seconds first_retry_pause{1};
    static constexpr std::chrono::seconds longest_retry_pause{60};
    // The link id of the panel's "Open settings dialog".
    static constexpr int link_settings = 0;

    // "UVRA Grabber", three-byte reads, grab size 0 x 0, the server from the
    // settings; not connected.
    qvl_keystone2grabber_uvra();
    ~qvl_keystone2grabber_uvra() override;

    // The element's handling; a press then selects the grabber alone (Shift
    // held or not) and opens the editor's "UVRA" page.
    void on_mouse(qvl_mouseevent& event) override;
    // The element's handling; a release of link 0 opens the settings dialog.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Appends "Keystone2Grabber_UVRA" with grabsize_x, grabsize_y and the
    // element's part.
    void save_xml(TiXmlElement& parent) override;
    // Reads such an element; with its "Keystone2Element" child it takes the
    // element part and the grab size and connects, without it nothing
    // changes. Failures are reported.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Grabs the region of the keystoned output and, while connected, sends
    // the frame.
    void before_draw_and_render() override;
    // Opens the settings dialog; the size passed is not used (the dialog
    // sets the size through the base).
    void set_grab_size(int32_t width, int32_t height) override;

    // "UVRA Grabber Settings": size and place, then connect (after OK and
    // after Cancel).
    void settings_dialog();
    // Closes a connection there is and starts a new one to the server,
    // without waiting for it (nor for the host's lookup); the lines logged
    // and the pause before a retry start afresh.
    void connect();
    bool connected() const;
    // The server's host is being looked up.
    bool looking_up() const { return state == state_looking_up; }
    // The connection to the server is under way.
    bool connecting() const { return state == state_connecting; }
    // The pause before the next try after the server broke the protocol.
    std::chrono::seconds retry_pause() const { return pause; }
    // The server as the settings name it: host text and port.
    const wxString& server_host() const { return host; }
    int server_port() const { return port; }
    // A read or write of the socket waits this long at most in all (whole
    // seconds; 0: not at all, what is not there at once counts as missing).
    void set_io_timeout(long seconds);
    // The longest that one read or write has held the frame step since the
    // grabber was made, on the clock its time-out is read on.
    std::chrono::steady_clock::duration longest_transfer() const { return longest_transfer_; }

    // The socket's notifications: a greeting to read, the connection made,
    // the connection lost.
    void OnSocketEvent(wxSocketEvent& event);

private:
    enum connection_state { state_unconnected, state_looking_up, state_connecting, state_connected };
    enum transfer_result { transfer_done, transfer_timed_out, transfer_broken };
    // The kinds of line logged once until the next connect by hand.
    enum line_kind { line_greeting, line_short_greeting, line_after_greeting };

    // A try of the connection: the host's address when it is known, else
    // its lookup.
    void open_connection();
    void connect_to_address();
    // Reads or writes all length bytes before the time-out runs out.
    transfer_result transfer(uint8_t* bytes, int64_t length, bool reading);
    transfer_result transfer_until(uint8_t* bytes, int64_t length, bool reading,
                                   std::chrono::steady_clock::time_point deadline);
    void read_greeting();
    void send_frame();
    void close_connection(const wxString& reason);
    // Closes the connection of a server that broke the protocol, logs the
    // kind's line once and sets the next try after the pause, which grows.
    void drop_server(line_kind kind, const wxString& line);
    // The line when its kind was not logged since the last connect by hand.
    void log_once(line_kind kind, const wxString& line, bool error);
    wxString no_connection_text() const;

    connection_state state = state_unconnected;
    long timeout_ms = 0;
    wxString host;
    int port = 0;
    std::unique_ptr<qvl_host_lookup> lookup;
    wxIPV4address server_address;
    std::unique_ptr<wxSocketClient> socket;
    bool greeted = false;
    std::set<line_kind> logged;
    std::chrono::seconds pause = first_retry_pause;
    std::optional<std::chrono::steady_clock::time_point> retry_at;
    std::chrono::steady_clock::duration longest_transfer_{};

    wxDECLARE_EVENT_TABLE();
};
