#pragma once
// The preload bank of the editor's preload tab: a grid of preload places,
// numbered from 1, each holding one preload clip that the operator prepares
// before the show and fires during it. The bank draws the places as a
// scrollable grid (an opened place enlarged over a backdrop instead),
// empties them, fills consecutive places from a multi-file dialog, and keeps
// the whole bank in a preload file (*.qvlpreload): the root
// "quorvelle_preload_file" (version 2008) with one "clipdescription" per
// filled place. A file that cannot be read leaves the bank and its file as
// they were; one that reads fills the places over frame steps
// (qvl_preload_fill). A file is written beside the old one and then renamed
// over it.
// Main thread only.
#include "core/qvl_filesaveable.h"
#include "core/qvl_parted_print.h"
#include "widgets/qvl_widget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvl_button;
class qvl_preload_fill;
class qvl_preloadclip;
class qvl_preloadspacebase;
class qvl_scrollbar;

class qvl_preloadbank : public qvl_widget, public qvl_filesaveable {
public:
    static constexpr int file_version = 2008;
    // The most places a bank holds (100 rows of 10), and so the most clip
    // descriptions a preload file holds; a file with more is refused.
    static constexpr int64_t most_places = 1000;

    qvl_preloadbank();
    ~qvl_preloadbank() override;

    int get_type() const override { return qvl_kind_preloadbank; }
    void on_mouse(qvl_mouseevent&) override {}
    // The grid of places that are not opened, scrolled by the scroll bar, or
    // the last opened place enlarged over the backdrop.
    void draw() override;
    void on_linked_value(const qvl_linkmessage&) override {}
    // Goes on filling the places from the file read last.
    void update() override;
    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;
    file_check checker() const override;

    // Replaces the places by rows x columns new ones (each at least 1), no
    // more than a bank holds: columns beyond it, then rows, are left out.
    void create_places(int rows, int columns);
    int place_count() const { return static_cast<int>(places_.size()); }
    int columns() const { return columns_; }
    // Place index (from 0); "Null pointer" outside the places.
    qvl_preloadspacebase& place(int index) const;
    // The preload clip of place index (from 0); empty outside the places.
    qvl_ptr<qvl_preloadclip> preload_clip(int index) const;
    // Whether the last draw showed an opened place.
    bool shows_enlarged_place() const { return place_opened_; }

    // Every place empty (a filled one is reset first).
    void clear_all();
    // Asks for media files and the place to start at, then fills that place
    // and the following ones; files beyond the last place are left out.
    void import_files();
    // The place question and the filling of import_files for these paths.
    void import_paths(const wxArrayString& paths);
    // Writes the preload file; false, reported, and an earlier file as it
    // was when it cannot be written or its reader would refuse it.
    bool write_preload_file(const wxString& name);
    // Reads a preload file and fills the places from it, as far as the
    // step's budget goes (update() goes on); false, reported, and the places
    // as they were when it is no preload file.
    bool read_preload_file(const wxString& name);
    // Whether places still wait to be filled from the file read last.
    bool filling() const { return fill_ != nullptr; }
    // The preload file as text as the show's state keeps it, printed a place at a time for
    // qvl_parted_print::look_share in a call; none while places are left
    // (the next call goes on, or starts again when the places were made
    // anew).
    std::optional<std::string> state_text();
    // Saves the bank to "./preload/default.qvlpreload" below the user's data
    // folder when that is the file it read last, then gives the places back.
    void shutdown();

    qvl_scrollbar& scroll_bar() const { return *scroll_bar_; }
    qvl_button& backdrop() const { return *backdrop_; }

private:
    // The preload file; why its reader would refuse it, empty when it takes
    // it.
    wxString file_text(std::string& text);
    // The root of the preload file, without places.
    static TiXmlElement file_root();
    // Appends the description of the place's clip, when it holds one.
    void describe_place(int index, TiXmlElement& root);
    // The file read as a preload file and checked whole; false with the
    // reason.
    static bool read_preload_document(const wxString& name, TiXmlDocument& document, wxString& problem);
    void delete_places();
    void go_on_filling();
    // Fills the places left at once.
    void finish_filling();
    void lay_out_scroll_bar(float height);
    void draw_grid(float aspect, qvl_preloadspacebase*& opened);
    void draw_enlarged(qvl_preloadspacebase& place, float aspect);

    qvl_ptr<qvl_button> backdrop_;
    qvl_ptr<qvl_scrollbar> scroll_bar_;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<qvl_ptr<qvl_preloadspacebase>> places_;
    // The show's state's print and the places it prints.
    std::unique_ptr<qvl_parted_print> state_print_;
    std::vector<qvl_ptr<qvl_preloadspacebase>> state_print_places_;
    std::unique_ptr<qvl_preload_fill> fill_;
    wxString last_read_file_;
    bool place_opened_ = false;
};
