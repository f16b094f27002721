#pragma once
// The places of the preload bank filled from a preload file that has read
// whole, over frame steps so that no step holds the main thread for a big
// bank: each place loads its clip (which opens its medium) one after another
// while the step's share of processor time (step_budget_ns) lasts, the first
// of a step always. A bank that fits the budget fills in the step that read
// it. While places wait, a load of the show is under way (what keeps the
// show's state takes none) and the progress window stays.
//
// Every element from the first description on is read as a description; one
// without a place goes to the place of the one before it. Each place loads
// the last description for it only: the ones before would open their media
// only to close them again (waiting for a picture's decoding to end).
//
// Main thread only.
#include "core/qvl_load_under_way.h"
#include "widgets/qvl_ptr.h"

#include <wx/weakref.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvl_preloadloadprogress;
class qvl_preloadspacebase;

class qvl_preload_fill {
public:
    // The element of a place's description.
    static constexpr const char* description_name = "clipdescription";
    // The processor time a step spends loading places, past the first: a
    // place that opens a sequence of a thousand pictures takes a few
    // milliseconds, so a step fills a few rows or more.
    static constexpr int64_t step_budget_ns = 50'000'000;

    // A fill of the places from the descriptions under the document's root,
    // for a bank of place_count places.
    qvl_preload_fill(std::unique_ptr<TiXmlDocument> document, const TiXmlElement& root, int place_count);
    ~qvl_preload_fill();
    qvl_preload_fill(const qvl_preload_fill&) = delete;
    qvl_preload_fill& operator=(const qvl_preload_fill&) = delete;

    // Loads the next places while the step's budget lasts; whether all are
    // filled.
    bool fill(const std::vector<qvl_ptr<qvl_preloadspacebase>>& places);

private:
    std::unique_ptr<TiXmlDocument> document_;
    // Each place with its last description, by place.
    std::vector<std::pair<int, const TiXmlElement*>> descriptions_;
    size_t next_ = 0;
    int64_t load_offset_ = 0;
    qvl_load_under_way under_way_;
    // The window goes with the main window when that goes first.
    wxWeakRef<qvl_preloadloadprogress> progress_;
};
