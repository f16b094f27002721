// The playlist file: the root "quorvelle_playlist_file" with one page element
// per page, written without an XML declaration.
#include "playlist/qvl_playlist.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_shell.h"
#include "core/qvl_show_file.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlist_text_writer.h"
#include "playlist/qvl_playlist_tree_writer.h"
#include "playlist/qvl_playlistcontainer.h"

#include <tinyxml.h>
#include <wx/intl.h>

namespace {

const char* const root_name = "quorvelle_playlist_file";
const char* const page_element = "QuorvellePlaylistContainerVersion2";
const char* const legacy_page_element = "playlistcontainer";
const int file_version = 2008;
// Loads of this many cells show their progress.
const int64_t cells_shown_loading = 2000;

using page_grid = std::pair<int64_t, int64_t>;

// Why page i of the grid (columns, rows), after pages of that many cells,
// passes a playlist's bounds (a page of columns without rows too: columns
// that take no cell would escape the bound on cells); adds its cells.
wxString page_fault(int i, page_grid grid, int64_t& cells)
{
    const wxString too_many = wxString::Format(_("it would make more than %d pages or %lld cells"),
                                               qvl_playlist_bounds::max_pages,
                                               static_cast<long long>(qvl_playlist_bounds::max_cells));
    // i counts from 0, so with a limit of 100 the page with index 99 is the last one accepted.
    if (i >= qvl_playlist_bounds::max_pages)
        return too_many;
    if (grid.first > 0 && grid.second == 0)
        return wxString::Format(_("its page %d has columns but no rows"), i + 1);
    if (grid.first > qvl_playlist_bounds::max_columns)
        return wxString::Format(_("its page %d would have more than %d columns"), i + 1,
                                qvl_playlist_bounds::max_columns);
    // Rows are bounded before the multiplication, as columns were above, so the product is at most
    // 100 * 25000 = 2500000 and a huge count read from a file cannot overflow it.
    if (grid.second > qvl_playlist_bounds::max_cells)
        return too_many;
    // The sum runs on from page to page: 4 x 3000 and then 5 x 2600 give 12000 and 25000, which
    // still passes; a single cell more is too many.
    cells += grid.first * grid.second;
    return cells > qvl_playlist_bounds::max_cells ? too_many : wxString();
}

} // namespace

// ---- Writing ----

void qvl_playlist::write(qvl_playlist_writer& writer)
{
    writer.start(root_name);
    writer.int_attribute("QuorvellePlaylistVersion2", file_version);
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        page->write(writer);
    writer.end();
}

void qvl_playlist::write_xml(TiXmlDocument& document)
{
    qvl_playlist_tree_writer writer(document);
    write(writer);
}

std::string qvl_playlist::document_text()
{
    qvl_playlist_text_writer writer;
    write(writer);
    return writer.text();
}

// Prints the document in slices over several calls: nullopt means it is unfinished and the next
// call goes on from state_pages and state_parts. When change_count has moved since the writer
// began, printing starts over, so that one text does not mix two states.
std::optional<std::string> qvl_playlist::state_text()
{
    if (!state_writer || state_changes != change_count) {
        state_writer = std::make_unique<qvl_playlist_text_writer>();
        state_writer->start(root_name);
        state_writer->int_attribute("QuorvellePlaylistVersion2", file_version);
        state_changes = change_count;
        state_pages = 0;
        state_parts = 0;
    }
    const auto end = std::chrono::steady_clock::now() + state_printing;
    while (state_pages < pages.size()) {
        // The clock is read before each part, so a call overruns its time by one part at most.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        if (pages[state_pages]->write_part(*state_writer, state_parts)) {
            ++state_pages;
            state_parts = 0;
        }
    }
    state_writer->end();
    std::string text = state_writer->text();
    // A finished writer must not stay: the next call would skip the loop and end the root a second
    // time, with no element left open.
    state_writer.reset();
    return text;
}

bool qvl_playlist::save_file(const wxFileName& file_name)
{
    const wxString path = file_name.GetFullPath();
    const wxString failed = _("Could not save playlist") + " " + path;
    qvl_playlist_text_writer writer;
    // The whole text is made in memory first, so a failure while writing leaves the file on disk
    // untouched.
    try {
        write(writer);
    } catch (...) {
        QVL_ERROR(failed);
        return false;
    }
    wxString problem = written_fault(writer);
    // replace_file is tried only when the bounds hold; either way the reason lands in problem for
    // the message below.
    if (problem.empty() && replace_file(path, writer.text(), problem))
        return true;
    QVL_ERROR(failed + ": " + problem);
    return false;
}

wxString qvl_playlist::size_fault()
{
    // The counting writer takes the same path as a save, so the measured size is that of the file
    // without its text being kept.
    qvl_playlist_text_writer measure(qvl_playlist_text_writer::count_only);
    write(measure);
    return written_fault(measure);
}

wxString qvl_playlist::written_fault(const qvl_playlist_text_writer& written) const
{
    int64_t cells = 0;
    for (int i = 0; i < page_count(); ++i) {
        // The grid gets the same check as in a load, before bytes and nodes, so a save refuses
        // pages that a later load would refuse.
        const wxString fault = page_fault(i, {page(i).column_count(), page(i).row_count()}, cells);
        if (!fault.empty())
            return fault;
    }
    return qvl_playlist_bounds::written_fault(written.size(), written.nodes());
}

// Runs edit and undoes it when the playlist could no longer be saved. The former state is kept as
// document text, since the size is known only after the edit. When edit itself returns false
// nothing is restored or reported here, so it must have done both where needed.
bool qvl_playlist::edit_within_bounds(const wxString& refused, const std::function<bool()>& edit)
{
    const std::string before = document_text();
    if (!edit())
        return false;
    const wxString fault = size_fault();
    if (fault.empty())
        return true;
    restore(before, refused);
    QVL_ERROR(refused + ": " + fault);
    return false;
}

int64_t qvl_playlist::cell_count() const
{
    int64_t cells = 0;
    for (const qvl_ptr<qvl_playlistcontainer>& page : pages)
        cells += static_cast<int64_t>(page->column_count()) * page->row_count();
    return cells;
}

// ---- Reading ----

bool qvl_playlist::load_file(const wxFileName& file_name)
{
    // A column of -1 stands for a load that replaces the playlist; from 0 on, column and row say
    // where the file's cells are inserted.
    return load_file(file_name.GetFullPath(), -1, -1);
}

bool qvl_playlist::load_file(const wxString& path, int column, int row)
{
    // A replacing load replaces the one under way too.
    if (column < 0)
        steps_.reset();
    return load_read(path, read_document(path, column, row), column, row);
}

bool qvl_playlist::load_read(const wxString& path, const file_read& read, int column, int row)
{
    wxString problem = read.problem;
    // load_xml checks the bounds itself, as begin_pages passes on documents that only read_file
    // has seen. Its reason then takes the place of the one from reading.
    if (read.document && load_xml(*read.document, column, row, problem))
        return true;
    report_refusal(path, problem);
    return false;
}

void qvl_playlist::report_refusal(const wxString& path, const wxString& problem)
{
    QVL_ERROR(_("Could not load playlist") + " " + path + ": " + problem);
}

// The pointers in made do not delete their pages, so a load dropped midway deletes them here.
// After a finished load the list has been moved out and is empty.
qvl_playlist::steps_load::~steps_load()
{
    for (const qvl_ptr<qvl_playlistcontainer>& page : made)
        delete page.get();
}

qvl_filesaveable::file_check qvl_playlist::checker() const
{
    // The lambda captures nothing, so the check needs no playlist and can be used apart from the
    // one that gave it.
    return [](const wxString& path, wxString& problem) {
        const file_read read = read_file(qvl_show_file(path));
        int64_t cells = 0;
        problem = read.problem;
        return read.document && fits_whole(*read.document->FirstChildElement(root_name), cells, problem);
    };
}

// A document is returned only when it was read, parsed within max_nodes and has the root;
// otherwise problem says why. Callers rely on this when they dereference the root without a test.
qvl_playlist::file_read qvl_playlist::read_file(const qvl_show_file& file)
{
    file_read read;
    auto document = std::make_shared<TiXmlDocument>();
    std::string text;
    if (!read_xml_file(file, text, read.problem) ||
        !parse_xml_text(text, *document, read.problem, qvl_playlist_bounds::max_nodes))
        return read;
    if (!document->FirstChildElement(root_name)) {
        read.problem = _("it is no playlist file");
        return read;
    }
    read.document = std::move(document);
    return read;
}

qvl_playlist::file_read qvl_playlist::read_document(const wxString& path, int column, int row) const
{
    file_read read = read_file(qvl_show_file(path));
    int64_t cells = 0;
    // A document that does not fit is dropped, so for the caller a document that is set is one
    // that may load.
    if (read.document && !fits_in(*read.document->FirstChildElement(root_name), column, row, cells, read.problem))
        read.document.reset();
    return read;
}

// False means that no load in steps began and nothing changed, so the caller has to load the file
// another way.
bool qvl_playlist::began_load_in_steps(const wxString& path)
{
    if (!qvl_pending_loads::running())
        return false;
    auto file = std::make_shared<const qvl_show_file>(path);
    // Replacing steps_ drops a load under way together with the pages it has made. The job holds
    // its own share of the file object, which thus outlives this call.
    steps_.reset(new steps_load{path, qvl_thread_result<file_read>([file] { return read_file(*file); }), {}, {},
                                nullptr, {}, {}});
    return true;
}

// One step of the load in steps_, which must be set. Calls return at once until the file is read,
// then check it, then make pages slice by slice. The playlist keeps its present pages until the
// last new one is complete, so a refused or dropped load does not disturb them.
void qvl_playlist::step_load()
{
    const qvl_step_cause cause([path = steps_->path] { return "the playlist load of " + path; });
    if (!steps_->read) {
        if (!steps_->reading.done())
            return;
        steps_->read = steps_->reading.take();
        if (!begin_pages(*steps_)) {
            steps_.reset();
            return;
        }
    }
    if (!make_pages(*steps_))
        return;
    // steps_ is emptied before the pages are taken, so no load counts as under way while the
    // playlist changes; done keeps the path until the end.
    const std::unique_ptr<steps_load> done = std::move(steps_);
    take_pages(std::move(done->made));
    take_file(wxFileName(done->path));
}

// True when pages are left to make in steps. False means the load is over, refused or done at
// once, and step_load drops it.
bool qvl_playlist::begin_pages(steps_load& load)
{
    const file_read& read = *load.read;
    const TiXmlElement* root = read.document ? read.document->FirstChildElement(root_name) : nullptr;
    load.element = root ? root->FirstChildElement(page_element) : nullptr;
    int64_t cells = 0;
    wxString problem = read.problem;
    if (load.element && fits_in(*root, -1, -1, cells, problem))
        return true;
    // A file of older pages, or of none, loads at once.
    if (!problem.empty())
        report_refusal(load.path, problem);
    else if (load_read(load.path, read, -1, -1))
        take_file(wxFileName(load.path));
    return false;
}

// Makes pages until the step's processor time is spent, then returns false; load.element and
// load.at hold the place for the next call. True means that no element is left.
bool qvl_playlist::make_pages(steps_load& load)
{
    const qvl_glcontext_guard context;
    const int64_t until = qvl_thread_processor_ns() + step_budget_ns;
    const auto more = [until] { return qvl_thread_processor_ns() < until; };
    for (; load.element; load.element = load.element->NextSiblingElement()) {
        // A page begun in an earlier step is already the last of made and goes on; only a new one
        // is created, and only with time left.
        if (!load.at.begun) {
            if (!more())
                return false;
            load.made.emplace_back(new qvl_playlistcontainer(*this, false));
        }
        if (!load.made.back()->load_part(*load.element, load.at, more))
            return false;
        // Cleared so that the next element starts a page of its own instead of continuing this
        // one.
        load.at = qvl_playlistcontainer::reading();
    }
    return true;
}

void qvl_playlist::take_pages(std::vector<qvl_ptr<qvl_playlistcontainer>> made)
{
    note_change();
    delete_pages();
    for (const qvl_ptr<qvl_playlistcontainer>& page : made) {
        // The page is linked before it is added, so page_count() is its own index: 0 for the
        // first, 1 for the second.
        page->link_to(qvl_ptr<qvl_widget>(this), page_count());
        pages.push_back(page);
    }
    rewind();
}

bool qvl_playlist::load_xml(const TiXmlDocument& document, int column, int row, wxString& problem)
{
    note_change();
    const TiXmlElement* root = document.FirstChildElement(root_name);
    int64_t cells = 0;
    // The check comes before rewind and read_pages, so a refused document leaves the pages as they
    // are.
    if (root && !fits_in(*root, column, row, cells, problem))
        return false;
    const qvl_glcontext_guard context;
    rewind();
    if (!root)
        return true;
    if (cells >= cells_shown_loading)
        progress = std::make_unique<qvl_preloadloadprogress>(the_main_window(), wxID_ANY);
    cells_to_read = cells;
    cells_read = 0;
    read_pages(*root, column, row);
    progress.reset();
    current_page = 0;
    rewind();
    return true;
}

// New pages are made as they are needed; a replacing load makes them
// without cells, as each page element replaces the whole grid.
void qvl_playlist::read_pages(const TiXmlElement& root, int column, int row)
{
    if (const TiXmlElement* first = root.FirstChildElement(page_element)) {
        if (column < 0)
            delete_pages();
        int i = 0;
        // Siblings of any name count as pages, here as in fits_in and fits_whole, so page i of the
        // check is page i of the load.
        for (const TiXmlElement* element = first; element; element = element->NextSiblingElement(), ++i) {
            // An insert puts the file's page i into the playlist's page i; pages it lacks are
            // added with cells, which fits_in counts by the grid of the settings.
            if (page_count() < i + 1)
                add_page(column >= 0);
            page(i).load_xml(*element, column, row);
        }
    } else if (const TiXmlElement* legacy = root.FirstChildElement(legacy_page_element); legacy && column < 0) {
        // Older pages only ever replace: an insert passes them over, and fits_in does not count
        // them for one either.
        delete_pages();
        for (const TiXmlElement* element = legacy; element; element = element->NextSiblingElement()) {
            add_page(false);
            pages.back()->load_legacy_xml(*element);
        }
    }
}

// Whether the pages, columns and cells that reading the root makes stay
// within a playlist's bounds; cells gets their number, problem the reason
// when they do not.
bool qvl_playlist::fits_in(const TiXmlElement& root, int column, int row, int64_t& cells, wxString& problem) const
{
    if (column < 0)
        return fits_whole(root, cells, problem);
    const auto [default_columns, default_rows] = grid_settings();
    cells = 0;
    problem.clear();
    int i = 0;
    for (const TiXmlElement* element = root.FirstChildElement(page_element); element && problem.empty();
         element = element->NextSiblingElement(), ++i) {
        const page_grid before = i < page_count() ? page_grid{page(i).column_count(), page(i).row_count()}
                                                  : page_grid{default_columns, default_rows};
        problem = page_fault(i, qvl_playlistcontainer::grid_after_load(*element, column, row, before), cells);
    }
    // i runs on past the file's pages, since the bounds hold for the whole playlist: inserting a
    // file of one page into three still counts the second and third as they are.
    for (; i < page_count() && problem.empty(); ++i)
        problem = page_fault(i, {page(i).column_count(), page(i).row_count()}, cells);
    return problem.empty();
}

bool qvl_playlist::fits_whole(const TiXmlElement& root, int64_t& cells, wxString& problem)
{
    const TiXmlElement* first = root.FirstChildElement(page_element);
    const TiXmlElement* legacy = first ? nullptr : root.FirstChildElement(legacy_page_element);
    cells = 0;
    problem.clear();
    int i = 0;
    for (const TiXmlElement* element = first ? first : legacy; element && problem.empty();
         element = element->NextSiblingElement(), ++i) {
        // A replacing load starts from an empty grid, hence {0, 0}; the result depends on the
        // element alone.
        const page_grid grid = legacy ? qvl_playlistcontainer::grid_after_legacy_load(*element)
                                      : qvl_playlistcontainer::grid_after_load(*element, -1, -1, {0, 0});
        problem = page_fault(i, grid, cells);
    }
    return problem.empty();
}

void qvl_playlist::report_cells_read(int64_t count)
{
    cells_read += count;
    // Without a dialog only the count goes on. With one, 600 of 2400 cells show as 0.25, and the
    // test for 0 guards the division.
    if (progress && cells_to_read > 0)
        progress_set_fraction1(static_cast<double>(cells_read) / static_cast<double>(cells_to_read));
}
