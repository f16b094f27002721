/*
 * Settles in the constructor which description each place gets, then loads the places from that
 * list, a stretch at each call of fill, until it returns true. The list points into the document,
 * which the object therefore owns as long as it lives.
 */
#include "mixer/qvl_preload_fill.h"

#include "core/qvl_globals.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_shell.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <map>

qvl_preload_fill::qvl_preload_fill(std::unique_ptr<TiXmlDocument> document, const TiXmlElement& root,
                                   int place_count)
    : document_(std::move(document)),
      progress_(new qvl_preloadloadprogress(the_main_window(), wxID_ANY))
{
    std::map<int, const TiXmlElement*> last_for_place;
    int place = 0;
    for (const TiXmlElement* element = root.FirstChildElement(description_name); element;
         element = element->NextSiblingElement()) {
        // A missing attribute leaves place as it was, starting from 0: elements with 4, none and 2
        // go to places 4, 4 and 2.
        element->QueryIntAttribute("place", &place);
        if (place >= 0 && place < place_count)
            last_for_place[place] = element;
    }
    descriptions_.assign(last_for_place.begin(), last_for_place.end());
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    load_offset_ = registry ? registry->new_load_offset() : global_clock.load();
}

qvl_preload_fill::~qvl_preload_fill()
{
    // The weak reference is null once the window has gone, and deleting null does nothing.
    delete progress_.get();
}

bool qvl_preload_fill::fill(const std::vector<qvl_ptr<qvl_preloadspacebase>>& places)
{
    const int64_t started = qvl_thread_processor_ns();
    while (next_ < descriptions_.size()) {
        const auto& [place, element] = descriptions_[next_++];
        // next_ already counts the place about to load, so the first of four shows 0.25 and the
        // last 1.
        const double fraction = static_cast<double>(next_) / static_cast<double>(descriptions_.size());
        qvl_preloadloadprogress::set_fraction1(fraction);
        qvl_preloadloadprogress::set_fraction2(fraction);
        if (place < static_cast<int>(places.size()))
            places[static_cast<size_t>(place)]->clip().load_xml(element, load_offset_);
        if (qvl_thread_processor_ns() - started > step_budget_ns)
            break;
    }
    return next_ == descriptions_.size();
}
