/*
 * Receives, routes and sends OSC messages over UDP. queue_packet filters datagrams by sender and
 * queues them; poll() drains the queue through dispatch_element, dispatch_message and
 * route_message, then publishes changed values, the sign of life and the machine time. While a
 * message is routed, dispatching_sender_ names who sent it, so that path checks can judge the
 * request. All sending ends in sendCore, which keeps one connected socket per address and port
 * under socket_mutex_. Settings are read in short blocks that end before anything is sent.
 */
#include "io/qvl_osc.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_show_document.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_text_forms.h"
#include "core/qvl_text_of_bytes.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_oscthread.h"
#include "io/qvl_patchblob.h"
#include "io/qvl_remotepaths.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widget.h"

#include <liblzf/lzf.h>
#include <oscpack/ip/UdpSocket.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <tinyxml.h>
#include <wx/tokenzr.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

constexpr char message_id_prefix[] = "MSGID";
constexpr int midi_timecode_words = 4;
// What the text-line translation divides numbers by with "translate_int" on.
constexpr double translated_int_scale = 65535.0;
// The kind of load (qvl_pending_loads) of packed tracks; a show file's is
// that of the document it opens as.
const char* const packed_tracks_load_kind = "packed tracks";

// "MSGID" followed by a whole decimal integer.
bool is_message_id(const char* text)
{
    // The size of the array counts the closing zero, hence the minus one: only the five letters
    // are compared.
    if (std::strncmp(text, message_id_prefix, sizeof message_id_prefix - 1) != 0)
        return false;
    long number = 0;
    const wxString rest = qvl_text_of_bytes(text + sizeof message_id_prefix - 1);
    // "MSGID12" passes; "MSGID" alone and "MSGID12x" do not.
    return !rest.empty() && rest.ToLong(&number);
}

wxString sender_text(const IpEndpointName& sender)
{
    return qvl_oscsenders::endpoint(static_cast<uint32_t>(sender.address), sender.port);
}

// These words are part of the event text sent to other machines by forward_io_event, so changing
// one changes what those machines have to understand.
const char* mode_word(int mode)
{
    switch (mode) {
    case qvl_iovalue::mode_set:
        return "fix";
    case qvl_iovalue::mode_increment:
        return "increment";
    case qvl_iovalue::mode_decrement:
        return "decrement";
    default:
        return "none";
    }
}

// The filter text's patterns: sign "+" includes, "-" excludes.
void read_send_filter(const wxString& text, std::vector<wxString>& includes, std::vector<wxString>& excludes)
{
    wxStringTokenizer lines(text, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        // The zero escape character switches wxSplit's escaping off, so a backslash in a pattern
        // is an ordinary character. Lines with fewer than two filled fields are skipped and
        // further fields are ignored.
        const wxArrayString fields = wxSplit(lines.GetNextToken(), ',', '\0');
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty())
            continue;
        wxString pattern = fields[1];
        // Patterns match anywhere in a name, so asterisks add nothing and are removed:
        // "+,/qvl/track*" looks for "/qvl/track". A lone "*" becomes an empty pattern, which
        // occurs in every name.
        pattern.Replace("*", "");
        if (fields[0] == "+")
            includes.push_back(pattern);
        else if (fields[0] == "-")
            excludes.push_back(pattern);
    }
}

bool any_occurs_in(const std::vector<wxString>& patterns, const wxString& name)
{
    for (const wxString& pattern : patterns) {
        if (name.Contains(pattern))
            return true;
    }
    return false;
}

// Set while input events of another machine are posted on this thread:
// they were forwarded to this machine and are not forwarded again.
thread_local bool posting_remote_events = false;

class remote_posting {
public:
    // The previous value is kept and put back, so an inner guard that ends does not clear the flag
    // for an outer one.
    remote_posting() : outer_(std::exchange(posting_remote_events, true)) {}
    ~remote_posting() { posting_remote_events = outer_; }
    remote_posting(const remote_posting&) = delete;
    remote_posting& operator=(const remote_posting&) = delete;

private:
    bool outer_;
};

// The clock a sync request asks for: whole milliseconds from 0 to the
// largest 32-bit integer; NaN and negative numbers give 0.
int64_t sync_time_of(double requested)
{
    // Written as a negated comparison because NaN fails every comparison and must land here too.
    if (!(requested > 0))
        return 0;
    // The limit is applied before the cast, since casting a double outside the range of the
    // integer is undefined. 1500.7 gives 1500.
    return static_cast<int64_t>(std::min<double>(std::floor(requested), INT_MAX));
}

} // namespace

qvl_osc::qvl_osc()
{
    {
        qvl_use<qvl_settings> settings;
        // Set before receiving starts, because queue_packet consults this list for every datagram
        // and takes no lock for it.
        allowed_senders_ = qvl_oscsenders(settings->get_string("/osc/receiving/", "allowed_senders", ""));
        if (settings->get_bool("/osc/", "receive", false)) {
            start_receiving(settings->get(qvl_ranges::osc_receive_port),
                            settings->get(qvl_ranges::osc_listen_address));
        }
    }
    track_sending_ = false;
    // Called for its effect of filling send_filter_; the returned text is not needed here.
    get_send_filter();
    refresh_broadcast_host();
    instance_ = this;
    link();
}

qvl_osc::~qvl_osc()
{
    qvl_osc* self = this;
    // Clears the instance only if it is still this object, so a successor that has already
    // registered stays registered. The exchange needs a variable it can write to, hence the local
    // copy.
    instance_.compare_exchange_strong(self, nullptr);
    unlink();
    // The thread is stopped and destroyed before the queue is cleared, so that a datagram still
    // being taken in cannot refill the queue afterwards.
    if (thread_)
        thread_->stop();
    thread_.reset();
    queue_.clear();
}

// The address is a dotted address or the address as a number in host order
// (-1: every interface), as its setting's form holds it.
void qvl_osc::start_receiving(int port, const wxString& address)
{
    uint32_t listen_address = 0;
    long long number = 0;
    // The number is tried only when the text is not a dotted address. "-1" becomes 0xFFFFFFFF,
    // which oscpack knows as any address; text that is neither form leaves 0.
    if (!qvl_oscsenders::read_dotted(address, listen_address) && address.ToLongLong(&number))
        listen_address = static_cast<uint32_t>(number);
    thread_ = std::make_unique<qvl_oscthread>(IpEndpointName(listen_address, port));
    // A thread that cannot start is dropped and reported, and the program goes on without
    // receiving.
    if (thread_->Run() != wxTHREAD_NO_ERROR) {
        thread_.reset();
        QVL_ERROR("severe exception at qvl_osc");
        return;
    }
    QVL_INFO(wxString::Format("Started listening osc on port %d", port));
}

// ---- Receiving ----

void qvl_osc::queue_packet(const char* data, size_t size, const IpEndpointName& sender)
{
    // Refused senders end here, before the queue, so they take no room from admitted ones. Text
    // translated by translate_rs232 passes through the same check.
    const uint32_t address = static_cast<uint32_t>(sender.address);
    if (!allowed_senders_.admits(address)) {
        std::lock_guard<std::mutex> lock(refused_mutex_);
        // insert tells whether the address is new, so each refused address is logged once and not
        // once per datagram.
        if (refused_senders_.insert(address).second)
            QVL_INFO("OSC: dropped datagrams of " + qvl_oscsenders::dotted(address) + ", not an allowed sender");
        return;
    }
    queue_.push(data, size, sender);
}

void qvl_osc::poll()
{
    // Looked up at every poll, so a changed host setting takes effect without a restart.
    refresh_broadcast_host();
    // The number returned for each element goes back to the queue: 1 for ordinary messages,
    // refused and failing ones included, and whatever simulate() returns for simulated input.
    queue_.dispatch([this](const char* data, size_t size, const IpEndpointName& sender) {
        return dispatch_element(data, size, sender);
    });
    report_dropped_packets();
    report_refused_messages();
    send_livesign();
    bool publish = false;
    bool timesync = false;
    {
        qvl_use<qvl_settings> settings;
        publish = settings->get_bool("/osc/", "send", false);
        timesync = settings->get_bool("/osc/broadcast/", "timesync", false);
    }
    if (publish)
        send_values();
    const qvl_shell* shell = the_shell();
    // A shell whose sync_hold is not 0 silences the time broadcast; without a shell the time is
    // still sent.
    if (timesync && (!shell || shell->sync_hold() == 0))
        broadcast_time();
}

// At most one line a second, counting every datagram dropped since the last.
void qvl_osc::report_dropped_packets()
{
    // Added before the interval is tested, so drops that happen while the log is quiet are kept
    // for the next line. The first drop is reported at once, as no earlier report exists.
    dropped_packets_ += queue_.take_dropped();
    if (dropped_packets_ == 0 || (last_drop_report_ && last_drop_report_->elapsed() < drop_report_interval))
        return;
    QVL_INFO(wxString::Format("OSC: dropped %zu datagrams, the receive queue is full", dropped_packets_));
    dropped_packets_ = 0;
    last_drop_report_.emplace();
}

void qvl_osc::report_refused_messages()
{
    IpEndpointName bundle_sender;
    // Two counts meet here: bundles the queue refused and single messages dispatch_element could
    // not read. If both occurred since the last poll, the sender of the bundle is the one named.
    if (const size_t bundles = queue_.take_refused(bundle_sender); bundles > 0) {
        refused_messages_ += bundles;
        last_refused_sender_ = bundle_sender;
    }
    if (refused_messages_ == 0 ||
        (last_refusal_report_ && last_refusal_report_->elapsed() < drop_report_interval))
        return;
    QVL_INFO(wxString::Format("OSC: messages refused as not well-formed OSC: %zu, the last from %s; check what that "
                              "sender sends",
                              refused_messages_, sender_text(last_refused_sender_)));
    refused_messages_ = 0;
    last_refusal_report_.emplace();
}

// A message whose arguments do not fit it, or a handler that fails on it,
// spares the others.
size_t qvl_osc::dispatch_element(const char* data, size_t size, const IpEndpointName& sender)
{
    // An element that cannot be read is only counted here; report_refused_messages writes the log
    // line later, so a stream of bad messages does not flood the log.
    const std::optional<qvl_oscreceived> message = qvl_oscreceived::read(data, size);
    if (!message) {
        ++refused_messages_;
        last_refused_sender_ = sender;
        return 1;
    }
    try {
        return dispatch_message(*message, sender);
    } catch (...) {
        // The next message is dispatched normally.
        return 1;
    }
}

bool qvl_osc::is_gated_off() const
{
    qvl_use<qvl_settings> settings;
    const bool receive = settings->get_bool("/osc/", "receive", false);
    const bool rs232 = settings->get_bool("/osc/rs232/", "receive_osc_rs232", false);
    // Either switch opens the gate, so messages of the serial path still run while network
    // receiving is off.
    return !receive && !rs232;
}

size_t qvl_osc::dispatch_message(const qvl_oscreceived& message, const IpEndpointName& sender)
{
    if (shutting_down || is_gated_off())
        return 1;
    size_t first = 0;
    wxString message_id;
    // A leading message id moves the real arguments by one. For "/qvl/sync" with "MSGID7" and
    // 1500.0, message_id is "MSGID7" and first is 1, the index from which the handlers read.
    if (const char* text = message.string_at(0); text && is_message_id(text)) {
        message_id = qvl_text_of_bytes(text);
        first = 1;
    }
    dump_message(message, first);
    const qvl_step_cause cause(
        [&message, &sender] { return "OSC " + qvl_text_of_bytes(message.address()) + " sent by " + sender_text(sender); },
        qvl_step_cause::count::many);
    const qvl_log_only_errors remote;
    // The outer sender is put back on return and on an exception alike. A sender left behind would
    // make admits_dispatched_path judge later local requests as if they had come from that
    // machine.
    const IpEndpointName* outer_sender = dispatching_sender_;
    dispatching_sender_ = &sender;
    size_t counts_for = 1;
    try {
        counts_for = route_message(message, first, message_id, sender);
    } catch (...) {
        dispatching_sender_ = outer_sender;
        throw;
    }
    dispatching_sender_ = outer_sender;
    return counts_for;
}

void qvl_osc::dump_message(const qvl_oscreceived& message, size_t first) const
{
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/osc/", "dump_received", false))
            return;
    }
    wxString line = wxString::Format("%8lu:%s", static_cast<unsigned long>(global_clock),
                                     qvl_text_of_bytes(message.address()));
    // Only the first argument after the message id is shown, as a number or as text; for other
    // types the line holds the clock and the address alone.
    if (const std::optional<float> number = message.float_at(first))
        line += wxString::Format(" %f", static_cast<double>(*number));
    else if (const char* text = message.string_at(first))
        line += " " + qvl_text_of_bytes(text);
    QVL_INFO(line);
}

size_t qvl_osc::route_message(const qvl_oscreceived& message, size_t first, const wxString& message_id,
                              const IpEndpointName& sender)
{
    const std::string address = message.address();
    const char* text = message.string_at(first);
    // The order of the tests matters, because several look for a part of the address anywhere in
    // it while broadcast, midi and sync must match whole. An address containing "/tuio" is
    // consumed here even without a TUIO device and never reaches a widget.
    if (address.find("/tuio") != std::string::npos) {
        if (the_tuio_device)
            the_tuio_device->handle_osc(message, sender);
    } else if (address.find("/qvl/log") != std::string::npos) {
        if (qvl_shell* shell = the_shell(); shell && text)
            shell->log_remote_line(qvl_text_of_bytes(text));
    } else if (address.find("/qvl/io/simulate") != std::string::npos) {
        // The only branch that can return something other than 1, since one text may hold a list
        // of events.
        if (text)
            return simulate(qvl_text_of_bytes(text), sender);
    } else if (address == "/qvl/broadcast") {
        handle_time_signal(message, first, sender);
    } else if (address == "/qvl/midi") {
        handle_midi(message);
    } else if (address == "/qvl/sync") {
        handle_sync(message, first, message_id);
    } else if (address.find("/qvl/master") != std::string::npos) {
        handle_master(message, first);
    } else {
        dispatch_to_widget(message, first, message_id, sender);
    }
    return 1;
}

// Input events of another program or machine, which are not forwarded
// again; this program's own, forwarded back to it, are not run twice.
size_t qvl_osc::simulate(const wxString& text, const IpEndpointName& sender)
{
    if (!sender_may_load(sender) || is_own_sender(sender))
        return 0;
    // Text starting with a slash is an OSC message in written form. It goes back into the queue as
    // a packet and is counted when it is dispatched itself, hence 0 here.
    if (text.StartsWith("/")) {
        translate_rs232(text, sender);
        return 0;
    }
    // While this guard lives forward_io_event returns at once; without it two machines that
    // distribute their events would send the same one back and forth.
    const remote_posting remote;
    return qvl_iobase::simulate_event_list(text, sender_text(sender));
}

// Each argument's first 32-bit word, read big-endian whatever its type;
// arguments without bytes (T, F, N, I) make the message unreadable.
bool qvl_osc::handle_midi(const qvl_oscreceived& message)
{
    // Counts all arguments, so a message with a leading message id has five and is not accepted.
    if (message.argument_count() != midi_timecode_words)
        return false;
    // All four words are read before the device is touched, so a message that fails halfway leaves
    // its timecode as it was.
    int32_t words[midi_timecode_words] = {};
    for (size_t n = 0; n < midi_timecode_words; ++n) {
        const std::optional<uint32_t> word = message.first_word(n);
        if (!word)
            return false;
        words[n] = static_cast<int32_t>(*word);
    }
    if (the_midi_device)
        the_midi_device->apply_packed_timecode(words[0], words[1], words[2], words[3]);
    return true;
}

void qvl_osc::handle_master(const qvl_oscreceived& message, size_t first)
{
    const char* text = message.string_at(first);
    if (!text)
        return;
    const wxString address = qvl_text_of_bytes(message.address());
    // The command is the last part of the address, compared without regard to case, so
    // "/qvl/master/Load_Showfile" works as well.
    const wxString command = address.AfterLast('/');
    const wxString path = qvl_text_of_bytes(text);
    if (command.IsSameAs("load_showfile", false)) {
        // The path is judged now and not inside the load, because dispatching_sender_ is set only
        // while the message is being routed.
        if (qvl_shell* shell = the_shell(); shell && shell->main_window() && admits_path(path))
            qvl_pending_loads::request(qvl_load_kind(qvl_show_file_document(path)), [path] {
                // Shell and window are looked up again, since those found at the time of the
                // request may be gone when the load runs.
                if (qvl_shell* loader = the_shell(); loader && loader->main_window())
                    loader->load_showfile(path, qvl_load_origin::remote);
            });
    } else if (command.IsSameAs("load_keystonefile", false)) {
        if (qvl_editor::instance() && admits_path(path))
            qvl_editor::request_keystone_load(path);
    }
}

void qvl_osc::dispatch_to_widget(const qvl_oscreceived& message, size_t first, const wxString& message_id,
                                 const IpEndpointName& sender)
{
    const wxString address = qvl_text_of_bytes(message.address());
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> widget = resolver->resolve(address);
    if (!widget) {
        QVL_ERROR(qvl_oscsenders::naming("could not resolve " + address, sender_text(sender)));
        return;
    }
    // The widget has the first say and gets the whole message with its id. Only a message it
    // declines, and that still has arguments, is tried as packed tracks; a declined message
    // without arguments ends silently.
    if (widget->on_osc(message.widget_message(), message_id) || first == message.argument_count())
        return;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!message.blob_at(first, data, size)) {
        QVL_ERROR(qvl_oscsenders::naming("could not handle unknown command to " + address, sender_text(sender)));
        return;
    }
    if (!sender_may_load(sender)) {
        QVL_ERROR("OSC: packed tracks are taken only from this machine or allowed senders, not from " +
                  sender_text(sender));
        return;
    }
    // The bytes are copied because data points into the received message, which need not outlive
    // this call. The closure takes the sender as text for the same reason.
    const std::string blob(reinterpret_cast<const char*>(data), size);
    qvl_pending_loads::request(packed_tracks_load_kind, [blob, address, sent_by = sender_text(sender)] {
        // An empty text means the tracks were loaded; otherwise it says why they were not.
        const wxString problem = qvl_patchblob::load(blob.data(), blob.size());
        if (!problem.empty())
            QVL_ERROR(qvl_oscsenders::naming("OSC: the packed tracks sent to " + address + " are refused: " + problem,
                                             sent_by));
    });
}

void qvl_osc::translate_rs232(const wxString& text, const IpEndpointName& sender)
{
    wxStringTokenizer tokens(text, " \t\r\n", wxTOKEN_STRTOK);
    if (!tokens.HasMoreTokens())
        return;
    const std::string address = tokens.GetNextToken().utf8_string();
    bool scale = false;
    {
        qvl_use<qvl_settings> settings;
        // Addresses containing "set" keep their numbers as written. For the others, with the
        // setting on, 13107 becomes 13107 / 65535 = 0.2.
        scale = settings->get_bool("/osc/rs232/", "translate_int", false) && address.find("set") == std::string::npos;
    }
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage(address.c_str());
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        double number = 0;
        // ToCDouble expects a decimal point whatever the locale, and succeeds only if the whole
        // token is a number; other tokens are sent as strings.
        if (token.ToCDouble(&number))
            stream << static_cast<float>(scale ? number / translated_int_scale : number);
        else
            stream << token.utf8_string().c_str();
    }
    stream << osc::EndMessage << osc::EndBundle;
    // Queued like a datagram from the same sender, so it runs through the same checks and routing.
    // Text too long for the buffer makes oscpack throw before this line, and nothing is queued.
    queue_packet(stream.Data(), stream.Size(), sender);
}

bool qvl_osc::sender_may_load(const IpEndpointName& sender) const
{
    const uint32_t address = static_cast<uint32_t>(sender.address);
    // Without a list of allowed senders only this machine may load; with one, the list alone
    // decides.
    return allowed_senders_.empty() ? qvl_oscsenders::is_loopback(address) : allowed_senders_.admits(address);
}

bool qvl_osc::admits_dispatched_path(const wxString& path) const
{
    // No sender means that no OSC message is being routed, so the request is a local one and is
    // not restricted.
    if (!dispatching_sender_)
        return true;
    const IpEndpointName& sender = *dispatching_sender_;
    if (!sender_may_load(sender)) {
        QVL_ERROR("OSC: files are opened only for this machine or allowed senders, not for " + sender_text(sender));
        return false;
    }
    if (!qvl_remotepaths::admits(path)) {
        QVL_ERROR(qvl_oscsenders::naming("OSC: refused to open " + path + ", not a file of the load folders",
                                         sender_text(sender)));
        return false;
    }
    return true;
}

// ---- Sending ----

UdpSocket& qvl_osc::socket_for(uint32_t address, int port)
{
    // The caller must hold socket_mutex_. The entry is created empty and gets its socket last, so
    // a failing Bind or Connect leaves no half-made socket in it.
    sending_socket& sending = sockets_[address][port];
    if (!sending.socket) {
        auto fresh = std::make_unique<UdpSocket>();
        fresh->SetEnableBroadcast(true);
        fresh->Bind(IpEndpointName(IpEndpointName::ANY_ADDRESS, IpEndpointName::ANY_PORT));
        const IpEndpointName target(address, port);
        fresh->Connect(target);
        // The local end is kept so that is_own_sender can recognise packets this program sent to
        // itself.
        sending.local = fresh->LocalEndpointFor(target);
        sending.socket = std::move(fresh);
    }
    return *sending.socket;
}

bool qvl_osc::is_own_sender(const IpEndpointName& sender)
{
    std::lock_guard<std::mutex> lock(socket_mutex_);
    for (const auto& [address, ports] : sockets_)
        for (const auto& [port, sending] : ports)
            if (sending.socket && sending.local == sender)
                return true;
    return false;
}

void qvl_osc::sendCore(const char* packet, size_t size, int port, uint32_t address)
{
    if (shutting_down)
        return;
    // Held over the lookup and the send, so the socket cannot be erased by another thread while in
    // use.
    std::lock_guard<std::mutex> lock(socket_mutex_);
    try {
        socket_for(address, port).Send(packet, size);
    } catch (const std::exception& error) {
        // The failed socket is thrown away and the next send to this target opens a fresh one. The
        // packet itself is lost and the caller is not told.
        sockets_[address].erase(port);
        QVL_ERROR(wxString::Format("qvl_osc::sendCore failed: %s", wxString::FromUTF8(error.what()).Trim()));
    } catch (...) {
        sockets_[address].erase(port);
    }
}

void qvl_osc::send_to_host(const wxString& host, int port, const char* packet, size_t size, const wxString& origin)
{
    // Address 0 stands for a host that is not known; nothing is sent then.
    if (const uint32_t address = hosts_.address_of(host, origin))
        sendCore(packet, size, port, address);
}

void qvl_osc::send_to_configured(const qvl_text_setting& host_setting, const qvl_int_setting& port_setting, const char* packet,
                                 size_t size)
{
    wxString host;
    int port = 0;
    {
        qvl_use<qvl_settings> settings;
        host = qvl_host_of(settings->get(host_setting));
        port = settings->get(port_setting);
    }
    // The setting's path and key go along as the origin, so a host that cannot be found can be
    // traced to its setting.
    send_to_host(host, port, packet, size, wxString(host_setting.path) + " " + host_setting.key);
}

void qvl_osc::send_reply(const char* packet, size_t size)
{
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/osc/", "sendingreply", false))
            return;
    }
    send_to_configured(qvl_ranges::osc_reply_host, qvl_ranges::osc_reply_port, packet, size);
}

void qvl_osc::send_target(const char* packet, size_t size)
{
    send_to_configured(qvl_ranges::osc_send_host, qvl_ranges::osc_send_port, packet, size);
}

// To the port every machine listens on; nothing while the host is unknown
// (reported when its setting named it).
void qvl_osc::send_broadcast(const char* packet, size_t size)
{
    // Read once, so that the test and the send use the same address.
    const uint32_t address = broadcast_address_;
    if (address == 0)
        return;
    int port = 0;
    {
        qvl_use<qvl_settings> settings;
        port = settings->get(qvl_ranges::osc_receive_port);
    }
    sendCore(packet, size, port, address);
}

void qvl_osc::refresh_broadcast_host()
{
    wxString host;
    {
        qvl_use<qvl_settings> settings;
        host = qvl_host_of(settings->get(qvl_ranges::osc_broadcast_host));
    }
    broadcast_address_ = hosts_.address_of(host, wxString(qvl_ranges::osc_broadcast_host.path) + " " +
                                                     qvl_ranges::osc_broadcast_host.key);
}

void qvl_osc::send_livesign()
{
    if (last_livesign_.elapsed() < livesign_interval)
        return;
    // Restarted before the setting is looked at, so with replies switched off the setting is read
    // once per interval and not at every poll.
    last_livesign_.restart_at(global_clock);
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/osc/", "sendingreply", false))
            return;
    }
    int64_t memory = 0;
    if (the_media_manager) {
        int level = 0;
        double budget = 0;
        the_media_manager->memory_level(level, budget, memory);
    }
    int width = 0;
    int height = 0;
    current_render_size(width, height);
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    // The values have no names in the message, so receivers can only tell them apart by position:
    // clock, frame, memory, 0.0, processors, width, height. Without a media manager memory is 0.
    stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage("/qvl/reply") << "livesign"
           << osc::int64(global_clock) << osc::int64(frame_counter) << osc::int64(memory) << 0.0f
           << osc::int64(wxThread::GetCPUCount()) << osc::int64(width) << osc::int64(height) << osc::EndMessage
           << osc::EndBundle;
    send_reply(stream.Data(), stream.Size());
}

void qvl_osc::send_values()
{
    if (track_sending_ && passes_send_filter("/qvl/trackmanager"))
        send_track();
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return;
    std::map<wxString, float> values;
    manager->collect_values("/qvl/", values);
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(time_tag_now);
    bool added = false;
    for (const auto& [name, value] : values) {
        // Values left over when the bundle is full are not entered in last_sent_, so a later poll
        // picks them up. The size is tested before each message and one more may go past the mark,
        // so packet_room must leave space for it.
        if (stream.Size() >= value_bundle_size)
            break;
        const auto last = last_sent_.find(name);
        if (last != last_sent_.end() && last->second == value)
            continue;
        // Entered before the filter is asked, so a filtered value counts as sent. After the filter
        // is loosened it goes out only once it changes.
        last_sent_[name] = value;
        if (!passes_send_filter(name))
            continue;
        stream << osc::BeginMessage(name.utf8_string().c_str()) << value << osc::EndMessage;
        added = true;
    }
    stream << osc::EndBundle;
    if (added)
        send_target(stream.Data(), stream.Size());
}

// The active track's layers as packed XML text in one blob; a track too
// large for one datagram is reported and not sent.
void qvl_osc::send_track()
{
    // Cleared first, so one request leads to one attempt, even if there is no track manager or the
    // track is too large.
    track_sending_ = false;
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return;
    TiXmlElement track("Track");
    manager->save_active_track_layers(track);
    TiXmlElement patch("QuorvellePatch_V2_0");
    patch.InsertEndChild(track);
    TiXmlDocument document;
    document.InsertEndChild(patch);
    TiXmlPrinter printer;
    document.Accept(&printer);
    const std::string text = printer.Str();
    // lzf_compress returns 0 when the result does not fit. Twice the text plus 64 leaves slack for
    // text that hardly shrinks: 1000 bytes get room for 2064.
    std::vector<char> packed(text.size() * 2 + 64);
    const unsigned int packed_size = lzf_compress(text.data(), static_cast<unsigned int>(text.size()), packed.data(),
                                                  static_cast<unsigned int>(packed.size()));
    // One blob has to fit a single datagram, so this buffer has its own size; oscpack throws as
    // soon as the message outgrows it.
    std::vector<char> buffer(datagram_room);
    try {
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage("/qvl/trackmanager")
               << osc::Blob(packed.data(), packed_size) << osc::EndMessage << osc::EndBundle;
        send_target(stream.Data(), stream.Size());
    } catch (const osc::OutOfBufferMemoryException&) {
        QVL_ERROR(wxString::Format("OSC: the active track (%u bytes packed) is too large to send", packed_size));
    }
}

bool qvl_osc::passes_send_filter(const wxString& name) const
{
    std::vector<wxString> includes;
    std::vector<wxString> excludes;
    read_send_filter(send_filter_, includes, excludes);
    // Without include patterns every name passes this step, and an exclude pattern wins over an
    // include. With "+,/qvl/track*" and "-,volume", "/qvl/track/level" passes while
    // "/qvl/track/volume" and "/qvl/mixer" do not.
    if (!includes.empty() && !any_occurs_in(includes, name))
        return false;
    return !any_occurs_in(excludes, name);
}

wxString qvl_osc::get_send_filter()
{
    qvl_use<qvl_settings> settings;
    // passes_send_filter reads this copy and not the settings, so a filter changed in the settings
    // by other means counts only after the next call of this method.
    send_filter_ = settings->get_string("/osc/sending/", "filter_out", "");
    return send_filter_;
}

void qvl_osc::set_send_filter(const wxString& text)
{
    qvl_use<qvl_settings> settings;
    settings->set_string("/osc/sending/", "filter_out", text);
    // Setting and copy are changed together, so the new filter holds from the next value on.
    send_filter_ = text;
}

void qvl_osc::forward_io_event(const qvl_iobase& device, int key_a, int key_b, qvl_iovalue value)
{
    // Events that came from another machine stop here, which keeps them from circling.
    if (posting_remote_events)
        return;
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/osc/broadcast/", "distribute_io_events", false))
            return;
    }
    // The longest float printed this way has a sign, 39 digits, a point and six decimals, 47
    // characters, so 64 is enough.
    char number[64];
    std::snprintf(number, sizeof number, "%f", static_cast<double>(value.value));
    // The text holds device, key, value and mode separated by spaces and is read by simulate() on
    // the receiving side; value 0.5 in set mode ends in "0.500000 fix".
    const wxString text =
        device.device_name() + " " + device.key_to_text(key_a, key_b) + " " + number + " " + mode_word(value.mode);
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage("/qvl/io/simulate") << text.utf8_string().c_str()
           << osc::EndMessage << osc::EndBundle;
    send_broadcast(stream.Data(), stream.Size());
}

// ---- Machine time ----

void qvl_osc::broadcast_time()
{
    int framerate = 0;
    {
        qvl_use<qvl_settings> settings;
        framerate = settings->get(qvl_ranges::framerate);
    }
    // Names the clock one frame ahead: at 50 frames a second 20 ms are added. The division needs a
    // frame rate other than 0.
    const int64_t time = global_clock + 1000 / framerate;
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage("/qvl/broadcast") << "time_signal"
           << osc::int64(time) << osc::EndMessage << osc::EndBundle;
    send_broadcast(stream.Data(), stream.Size());
}

int qvl_osc::compare_sender(const IpEndpointName& sender)
{
    const uint32_t remote = static_cast<uint32_t>(sender.address);
    // The local address is looked up once per remote address and kept, so later signals need no
    // probe socket and the master or slave line is logged only the first time.
    auto known = senders_.find(remote);
    const bool is_new = known == senders_.end();
    if (is_new) {
        // Asked of a socket of its own: the lookup connects the socket.
        UdpSocket probe;
        probe.Bind(IpEndpointName(IpEndpointName::ANY_ADDRESS, IpEndpointName::ANY_PORT));
        known = senders_.emplace(remote, probe.LocalEndpointFor(sender)).first;
    }
    // The result is 1 when this machine's address is the higher one, so the lower address leads. A
    // local address 15 above the sender's gives 1, and the sender is the master.
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(known->second.address) - remote);
    const int result = difference > 0 ? 1 : difference < 0 ? -1 : 0;
    if (is_new && result == 1)
        QVL_INFO("OSC broadcast: found master: " + sender_text(sender));
    else if (is_new && result == -1)
        QVL_INFO("OSC broadcast: found slave: " + sender_text(sender));
    return result;
}

void qvl_osc::handle_time_signal(const qvl_oscreceived& message, size_t first, const IpEndpointName& sender)
{
    bool force = false;
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/osc/broadcast/", "timesync", false))
            return;
        force = settings->get_bool("/osc/broadcast/", "force_listen_timesync_regardless_ip", false);
    }
    const char* signal = message.string_at(first);
    if (!signal || std::strcmp(signal, "time_signal") != 0)
        return;
    // A signal without a 64-bit time, or with a negative one, leaves the clock alone.
    const std::optional<int64_t> signalled = message.int64_at(first + 1);
    if (!signalled || *signalled < 0)
        return;
    const int64_t time = *signalled;
    const int order = compare_sender(sender);
    qvl_shell* shell = the_shell();
    // A sender with the lower address is followed; one with the higher address only when the force
    // setting is on. Equal addresses give 0, so this machine's own broadcast never sets its clock.
    if (shell && (order == 1 || (order == -1 && force)))
        shell->set_clock(time);
}

void qvl_osc::handle_sync(const qvl_oscreceived& message, size_t first, const wxString& message_id)
{
    double requested = 0;
    // Takes a float or a 32-bit integer. A missing argument or another type leaves 0, which sets
    // the clock back to the start.
    if (const std::optional<float> number = message.float_at(first))
        requested = *number;
    else if (const std::optional<int32_t> whole = message.int32_at(first))
        requested = *whole;
    const int64_t time = sync_time_of(requested);
    qvl_shell* shell = the_shell();
    // Read before the clock is set, because the reply reports the difference: an uptime of 9000
    // and a request for 1500 give 7500.
    const int64_t running = shell ? shell->uptime() : 0;
    // The sign of life is timed by the same clock, so its timer moves to the new time; otherwise
    // the jump would distort the interval.
    last_livesign_.restart_at(time);
    if (shell)
        shell->set_clock(time);
    std::vector<char> buffer(packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(time_tag_now) << osc::BeginMessage("/qvl/reply");
    // The id is returned ahead of the other arguments so that the requester can match the reply to
    // its request; without an id the reply starts with "/qvl/sync".
    if (!message_id.empty())
        stream << message_id.utf8_string().c_str();
    stream << "/qvl/sync" << osc::TimeTag(time_tag_now) << osc::int64(running - time) << osc::EndMessage
           << osc::EndBundle;
    send_reply(stream.Data(), stream.Size());
}
