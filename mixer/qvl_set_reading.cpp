#include "mixer/qvl_set_reading.h"

#include "core/qvl_xml_text.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"

#include <wx/intl.h>

#include <thread>

struct qvl_set_reading::shared {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    // Written by the thread before done is set, read after it.
    result read;
};

const TiXmlElement* qvl_set_reading::result::root() const
{
    return document ? document->FirstChildElement(qvl_set::root_name) : nullptr;
}

qvl_set_reading::result qvl_set_reading::read(const qvl_show_file& file, const std::atomic<bool>* cancelled)
{
    result read;
    std::string text;
    auto document = std::make_shared<TiXmlDocument>();
    if (!read_xml_file(file, text, read.problem) || !qvl_set::parse_set(text, *document, read.problem)) {
        read.other_root = document->RootElement() && !document->FirstChildElement(qvl_set::root_name);
        return read;
    }
    text = std::string();
    const TiXmlElement* root = document->FirstChildElement(qvl_set::root_name);
    for (const TiXmlElement* element = root->FirstChildElement(qvl_patch::element_name); element;
         element = element->NextSiblingElement(qvl_patch::element_name)) {
        if (cancelled && cancelled->load()) {
            read.problem = _("its load was cancelled");
            read.patches.clear();
            return read;
        }
        // The record's element keeps the document it belongs to.
        read.patches.push_back(std::make_shared<const qvl_patch_record>(
            std::shared_ptr<const TiXmlElement>(document, element), qvl_set::bounds()));
    }
    const TiXmlElement* outside = root->FirstChildElement(qvl_set::playing_outside_element);
    if (const TiXmlElement* patch = outside ? outside->FirstChildElement(qvl_patch::element_name) : nullptr)
        read.playing_outside = std::make_shared<const qvl_patch_record>(
            std::shared_ptr<const TiXmlElement>(document, patch), qvl_set::bounds());
    read.document = std::move(document);
    read.is_set = true;
    return read;
}

qvl_set_reading::qvl_set_reading(std::shared_ptr<const qvl_show_file> file)
    : shared_(std::make_shared<shared>()), name_(file->path())
{
    std::thread([state = shared_, file = std::move(file)] {
        state->read = read(*file, &state->cancelled);
        state->done = true;
    }).detach();
}

qvl_set_reading::~qvl_set_reading()
{
    shared_->cancelled = true;
}

bool qvl_set_reading::done() const
{
    return shared_->done;
}

qvl_set_reading::result qvl_set_reading::take()
{
    return std::move(shared_->read);
}
