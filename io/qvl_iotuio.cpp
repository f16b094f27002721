/*
 * Turns TUIO messages into input events by way of event names. The constructor builds tables that
 * link each name to its key pair; handle_osc then sorts messages by their first argument. An
 * "alive" replaces the session list, and a "set" looks its session up there to find the tap, so
 * the "alive" naming a session has to come first. The tap, the profile and the parameter form the
 * name whose key is posted. Malformed messages are reported with their sender.
 */
#include "io/qvl_iotuio.h"

#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "io/qvl_oscsenders.h"

#include <algorithm>
#include <cstring>

qvl_iotuio* the_tuio_device = nullptr;

namespace {

void report_fault(const wxString& problem, const wxString& sender)
{
    QVL_ERROR(qvl_oscsenders::naming(problem, sender));
}

// The key tables and handle_set both build names here, so that lookups match: tap 3 of "x" is
// "2Dcur_Tap03_x".
wxString event_name(const wxString& profile, int tap, const wxString& parameter)
{
    return wxString::Format("%s_Tap%02i_%s", profile, tap, parameter);
}

} // namespace

qvl_iotuio::qvl_iotuio() : qvl_iobase("tuiomappings")
{
    {
        qvl_use<qvl_settings> settings;
        max_tap_count_ = settings->get(qvl_ranges::tuio_taps);
    }
    // The order is that of the arguments after "set". The first, "s", is the session ID, which has
    // no key; loops over the parameters therefore start at 1.
    profiles_["2Dcur"] = {"s", "x", "y", "X", "Y", "m"};
    build_key_tables();
}

void qvl_iotuio::build_key_tables()
{
    int profile_index = 0;
    for (const auto& [profile, parameters] : profiles_) {
        for (size_t k = 1; k < parameters.size(); ++k) {
            for (int tap = 0; tap < max_tap_count_; ++tap) {
                const wxString name = event_name(profile, tap, parameters[k]);
                // Tap 3 of "y" (k = 2) in the first profile gets the key (3, 1). The profile index
                // follows the map's sorted order, so a profile sorting earlier would shift the
                // keys of those after it. Taps must stay below profile_key_step, or the keys of
                // neighbouring profiles would overlap.
                const std::pair<int, int> key{profile_key_step * profile_index + tap, static_cast<int>(k - 1)};
                text_to_key_[name] = key;
                key_to_text_[key.first][key.second] = name;
                suggestions_.Add(name);
            }
        }
        ++profile_index;
    }
}

wxString qvl_iotuio::key_to_text(int key_a, int key_b) const
{
    const auto row = key_to_text_.find(key_a);
    if (row == key_to_text_.end())
        return wxString();
    const auto name = row->second.find(key_b);
    return name == row->second.end() ? wxString() : name->second;
}

void qvl_iotuio::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    const auto key = text_to_key_.find(text);
    key_a = key == text_to_key_.end() ? qvl_no_key : key->second.first;
    key_b = key == text_to_key_.end() ? qvl_no_key : key->second.second;
}

void qvl_iotuio::handle_osc(const qvl_oscreceived& message, const IpEndpointName& sender)
{
    const wxString from = qvl_oscsenders::endpoint(static_cast<uint32_t>(sender.address), sender.port);
    if (message.argument_count() == 0) {
        report_fault("TUIO IO: no command found", from);
        return;
    }
    const char* command = message.string_at(0);
    // No report here, nor for commands other than the two below, such as the "fseq" that TUIO
    // trackers send regularly.
    if (!command)
        return;
    if (std::strcmp(command, "alive") == 0)
        handle_alive(message, 1);
    else if (std::strcmp(command, "set") == 0)
        handle_set(message, 1, from);
}

void qvl_iotuio::handle_alive(const qvl_oscreceived& message, size_t first)
{
    // Tap numbers hold only until the next list: after sessions 12 and 15, a list of 15 alone
    // moves it from tap 1 to tap 0. An argument that is no integer ends the list but keeps the
    // sessions before it.
    sessions_.clear();
    for (size_t i = first; i < message.argument_count(); ++i) {
        const std::optional<int32_t> session = message.int32_at(i);
        if (!session)
            break;
        sessions_.push_back(*session);
    }
}

void qvl_iotuio::handle_set(const qvl_oscreceived& message, size_t first, const wxString& sender)
{
    if (first >= message.argument_count()) {
        report_fault("TUIO IO: set command has no index", sender);
        return;
    }
    const std::optional<int32_t> session_id = message.int32_at(first);
    if (!session_id) {
        report_fault("TUIO IO: set index is not a number", sender);
        return;
    }
    const auto session = std::find(sessions_.rbegin(), sessions_.rend(), *session_id);
    if (session == sessions_.rend()) {
        report_fault("TUIO IO: Session ID (temporary object ID) unknown", sender);
        return;
    }
    // Turns the reverse position into a forward index: in 7, 9, 7 the search for 7 stops at the
    // last entry, giving 3 - 0 - 1 = 2.
    const int tap = static_cast<int>(sessions_.rend() - session - 1);
    const char* address = message.address();
    // The prefix is skipped by length, not compared. The length test keeps the pointer inside the
    // address; a shorter address yields an empty name, which matches no profile.
    const wxString profile = std::strlen(address) > profile_prefix_length ? wxString(address + profile_prefix_length) : wxString();
    const auto parameters = profiles_.find(profile);
    if (parameters == profiles_.end())
        return;
    for (size_t k = 1; k < parameters->second.size(); ++k) {
        // With first = 1, "x" (k = 1) is argument 2, right after the session ID. Values are posted
        // as they are read, so a fault further on leaves the earlier events posted.
        const size_t index = first + k;
        if (index >= message.argument_count()) {
            report_fault("TUIO IO: set command missing values", sender);
            return;
        }
        const std::optional<float> value = message.float_at(index);
        if (!value) {
            report_fault("TUIO IO: set command value is not a float", sender);
            return;
        }
        int key_a = qvl_no_key;
        int key_b = qvl_no_key;
        text_to_key(event_name(profile, tap, parameters->second[k]), key_a, key_b);
        // Taps beyond the configured count have no keys and drive nothing.
        if (key_a != qvl_no_key)
            post_event(key_a, key_b, {*value, qvl_iovalue::mode_set}, source_tuio);
    }
}
