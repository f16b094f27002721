#pragma once
// The TUIO input device: touches of the "2Dcur" profile, received as OSC
// messages, become input events. "alive" numbers the live touch sessions as
// taps 0, 1, ...; "set" posts the touch's x, y, X, Y and m as one event each,
// keyed (100 x profile index + tap, parameter index). Mapping name
// "tuiomappings"; event names such as "2Dcur_Tap00_x".
#include "io/qvl_iobase.h"

#include "io/qvl_oscreceived.h"

#include <oscpack/ip/IpEndpointName.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class qvl_iotuio : public qvl_iobase {
public:
    static constexpr int profile_key_step = 100;
    // The characters of "/tuio/" before a profile name in an address.
    static constexpr size_t profile_prefix_length = 6;

    qvl_iotuio();

    wxString device_name() const override { return "TUIO"; }
    wxString key_to_text(int key_a, int key_b) const override;
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
    wxArrayString event_suggestions() const override { return suggestions_; }

    // One TUIO message; main thread. The sender is not used.
    void handle_osc(const qvl_oscreceived& message, const IpEndpointName& sender);

private:
    void build_key_tables();
    // The arguments from the index on.
    void handle_alive(const qvl_oscreceived& message, size_t first);
    // Reports name the sender ("a.b.c.d:port").
    void handle_set(const qvl_oscreceived& message, size_t first, const wxString& sender);

    int max_tap_count_ = 0;
    std::map<wxString, std::pair<int, int>> text_to_key_;
    std::map<int, std::map<int, wxString>> key_to_text_;
    std::map<wxString, std::vector<wxString>> profiles_;
    wxArrayString suggestions_;
    // The sessions of the last "alive", in its order: a session's tap is its
    // place (its last place when it is named twice). Kept as they came, so
    // that an "alive" of as many sessions as a datagram holds costs no more
    // than reading them.
    std::vector<int32_t> sessions_;
};

// The TUIO device of the object graph; none while it does not exist.
extern qvl_iotuio* the_tuio_device;
