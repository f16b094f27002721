/*
 * Loads a layout as a chain of queued closures, each asking for the next. The chain polls a future
 * for the checked document, moves that document into a shared load object, then repeats run_step
 * until no sibling element is left and the surfaces can be swapped in. The closures own the load,
 * so dropping the queued one destroys it and its destructor gives back the surfaces made so far.
 */
#include "keystone/qvl_keystone_layout_load.h"

#include "core/qvl_drawing_pause.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_show_document.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <chrono>

namespace {

std::string load_kind()
{
    return qvl_load_kind(qvl_show_document::keystone_layout);
}

// A wait of zero only asks for the state, so the main thread never blocks here. The future must
// still be valid, that is, not yet emptied by get().
bool is_ready(const qvl_keystone_file_read& read)
{
    return read.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

// Moving the pointer leaves the document itself in place, so root_ and next_ stay valid as long as
// document_ is held.
qvl_keystone_layout_load::qvl_keystone_layout_load(qvl_keystone2& keystone, std::unique_ptr<TiXmlDocument> document,
                                                   const TiXmlElement& root, const wxString& path)
    : keystone_(keystone), document_(std::move(document)), root_(root), path_(path),
      next_(root.FirstChildElement())
{
    int version = qvl_keystone2::file_version;
    // A version that is missing or not an integer fails the query, and the file then counts as a
    // current one.
    old_file_ = root.QueryIntAttribute("Version", &version) == TIXML_SUCCESS &&
                version <= qvl_keystone2::last_old_version;
    const qvl_keystone_file_reading reading(path_);
    if (old_file_)
        QVL_ERROR(qvl_keystone_file_reading::report(
            "Warning: Old keystone file version found ( before 05.2010 ), trying to import\n"
            "Output must have EXACT SIZE as when file was used/saved"));
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // One offset serves the whole load: the surfaces of every step, the mask and the controller.
    load_offset_ = registry ? registry->new_load_offset() : 0;
}

qvl_keystone_layout_load::~qvl_keystone_layout_load()
{
    // Before finish these are the new surfaces; its swap hands them to the keystone, so they are
    // no longer retired here.
    for (const qvl_ptr<qvl_keystone2element>& element : made_)
        keystone_.retire(element);
}

bool qvl_keystone_layout_load::make_elements()
{
    const qvl_keystone_file_reading reading(path_);
    const qvl_glcontext_guard context;
    // The surfaces made share the layout's bounds with each other, not with
    // those they replace, until the step ends.
    keystone_.elements_being_loaded = &made_;
    // Resets the pointer on every way out, exceptions included, so the keystone is not left
    // pointing into a load that may be gone.
    const std::unique_ptr<qvl_keystone2, void (*)(qvl_keystone2*)> aside(
        &keystone_, [](qvl_keystone2* keystone) { keystone->elements_being_loaded = nullptr; });
    const int64_t started = qvl_thread_processor_ns();
    bool first = true;
    // The budget is checked only between surfaces. At 20 ms each, the checks see 20, 40 and 60 ms,
    // so three are made; one of 70 ms gets a step to itself.
    for (; next_ && (first || qvl_thread_processor_ns() - started < step_budget_ns);
         next_ = next_->NextSiblingElement()) {
        const auto loader = qvl_keystone2::element_loaders().find(next_->ValueStr());
        if (loader == qvl_keystone2::element_loaders().end())
            continue;
        first = false;
        // Counted before the pivot check and kept across steps, so a reported number includes the
        // surfaces left out.
        ++elements_read_;
        const qvl_ptr<qvl_keystone2element> made(loader->second.make(keystone_));
        made->load_xml(next_, load_offset_);
        if (made->lacks_pivots()) {
            QVL_ERROR(qvl_keystone_file_reading::report(
                wxString::Format(_("surface %d (\"%s\") lacks pivots of its grid and is left out"), elements_read_,
                                 made->get_element_name())));
            // Not yet in made_, so the destructor would not give it back.
            keystone_.retire(made);
            continue;
        }
        if (old_file_ && loader->second.converts_old_files)
            made->convert_old_texcoords();
        made_.push_back(made);
    }
    return next_ == nullptr;
}

void qvl_keystone_layout_load::finish()
{
    // Drawing waits while the layout is replaced.
    const qvl_drawing_pause pause;
    const qvl_keystone_file_reading reading(path_);
    const qvl_glcontext_guard context;
    keystone_.clear_panel_elements();
    keystone_.clear_elements();
    // Must follow clear_elements, which would otherwise act on the new surfaces.
    keystone_.element_list.swap(made_);
    keystone_.bitmask.load_xml(&root_, load_offset_);
    keystone_.controller.load_xml(&root_, load_offset_);
}

void qvl_keystone_layout_load::request(qvl_keystone2& keystone, const wxString& path)
{
    qvl_pending_loads::request(load_kind(), [&keystone, path] { start(keystone, path); });
}

void qvl_keystone_layout_load::start(qvl_keystone2& keystone, const wxString& path)
{
    if (!wxFileName::FileExists(path)) {
        keystone.load_from(path);
        return;
    }
    // Tries again in a later step. Replacing the read now could destroy a running std::async
    // future, whose destructor blocks until its thread ends.
    if (keystone.file_read && !is_ready(*keystone.file_read)) {
        qvl_pending_loads::request(load_kind(), [&keystone, path] { start(keystone, path); });
        return;
    }
    keystone.file_read = std::make_shared<qvl_keystone_file_read>();
    // The async policy matters: a deferred task would never report ready, and the polling would
    // not end.
    keystone.file_read->done = std::async(std::launch::async, [path] {
        qvl_keystone_file_read::result read{std::make_unique<TiXmlDocument>(), wxString()};
        if (!qvl_keystone2::read_layout_document(path, *read.document, read.problem))
            read.document.reset();
        return read;
    });
    wait_for_read(keystone, keystone.file_read, path);
}

void qvl_keystone_layout_load::wait_for_read(qvl_keystone2& keystone, const reading& read, const wxString& path)
{
    qvl_pending_loads::request(load_kind(), [&keystone, read, path] {
        if (!is_ready(*read)) {
            wait_for_read(keystone, read, path);
            return;
        }
        qvl_keystone_file_read::result done = read->done.get();
        // get() has emptied this future, so is_ready must not meet it again; another load's read
        // is left alone.
        if (keystone.file_read == read)
            keystone.file_read.reset();
        if (!done.document) {
            qvl_keystone2::report_refused(path, done.problem);
            return;
        }
        const TiXmlElement& root = qvl_keystone2::layout_root(*done.document);
        run_step(std::make_shared<qvl_keystone_layout_load>(keystone, std::move(done.document), root, path));
    });
}

void qvl_keystone_layout_load::wait_for_step(const std::shared_ptr<qvl_keystone_layout_load>& load)
{
    qvl_pending_loads::request(load_kind(), [load] { run_step(load); });
}

void qvl_keystone_layout_load::run_step(const std::shared_ptr<qvl_keystone_layout_load>& load)
{
    if (!load->make_elements()) {
        wait_for_step(load);
        return;
    }
    load->finish();
    // Only after finish, so a load dropped earlier leaves the keystone's file unchanged.
    load->keystone_.take_file(wxFileName(load->path_));
    // The layout's key, which prints it whole, in a step of its own.
    qvl_keystone2& keystone = load->keystone_;
    keystone.take_as_saved_later();
    // Of a kind of its own, so that a newer load does not drop it.
    qvl_pending_loads::request(load_kind() + " key", [&keystone] { keystone.take_as_saved(); });
}
