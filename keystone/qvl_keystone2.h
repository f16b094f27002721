#pragma once
// The keystone editor, the editor's keystone tab: the ordered list of
// projection surfaces (surfaces, soft edges; list order is drawing order and
// file order), the mask over the output, the animation controller of the
// pivots' states, and the pages that edit them ("Keystone", "Bitmap", "IO"
// and one side page for the selection). Every frame it warps the output
// stage's composite through its surfaces into the output texture (the
// warper), and it is the document "*.qvlkeystone2".
//
// The editor view shows the output rectangle with every surface and its
// pivot grid; a rubber band selects surfaces or pivots, and the arrow keys
// of the keyboard device (heard while the keystone tab is shown) move the
// selected ones a pixel at a time.
//
// Main thread only; drawing and loading with the main canvas's context.
#include "core/qvl_filesaveable.h"
#include "core/qvl_parted_print.h"
#include "keystone/qvl_animationcontroller.h"
#include "keystone/qvl_bitmask.h"
#include "keystone/qvl_dmx_fixture.h"
#include "keystone/qvl_domecorrection.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2elementcontrol.h"
#include "keystone/qvl_keystone2grabbercontrol_dmx.h"
#include "keystone/qvl_keystone2grabbercontrol_ip.h"
#include "keystone/qvl_keystone2grabbercontrol_uvra.h"
#include "keystone/qvl_keystone2pivotcontrol.h"
#include "keystone/qvl_notebookpanel.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_draggeablearea.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_iolistener.h"
#include "widgets/qvl_navigator.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"

#include <GL/glew.h>
#include <wx/arrstr.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvl_keystone_layout_load;
struct qvl_keystone_file_read;

class qvl_keystone2 : public qvl_draggeablearea, public qvl_filesaveable, public qvl_iolistener {
public:
    // Link ids of the editor's controls.
    enum control_link : int {
        link_pages = 0,
        link_build = 1,
        link_create = 2,
        link_pen_weight = 6,
        link_pen_size = 7,
        link_sharpness = 8,
        link_brightness = 9,
        link_import_mask = 11,
        link_export_mask = 12,
        link_clear_mask = 13,
        link_comment = 14,
    };
    enum page_index : int { page_keystone = 0, page_bitmap = 1, page_io = 2, page_side = 3 };
    // How move_selected_elements reorders the list.
    enum move_direction : int { move_to_end = 0, move_towards_end = 1, move_towards_start = 2, move_to_start = 3 };
    // Files of this version or older keep texture coordinates scaled to the
    // render's texture extent.
    static constexpr int last_old_version = 1784;
    static constexpr int file_version = 2008;
    // A keystone file with more surfaces, or more pivots, DMX fixture
    // channels or sub-fixtures in all (qvl_dmx_fixture), is refused.
    static constexpr int most_file_elements = 256;
    static constexpr size_t most_file_pivots = 4096;
    static constexpr size_t most_file_fixture_channels = qvl_dmx_fixture::most_file_channels;
    // The precision of a new plain surface, and of a file's surface that
    // states none.
    static constexpr int plain_precision = 10;
    // A keystone file whose surfaces (grabbers' too) ask for more mesh cells
    // in all, a precision's square each, is refused: the output draws them
    // in every frame: as many as 8 surfaces at the finest precision, whose
    // half a million triangles of 16 took a frame 50 to 65 ms under the
    // software renderer on an idle machine and up to 0.28 s on two busy
    // cores (256 of them took seconds).
    static constexpr int64_t most_file_mesh_cells = int64_t(8) * 128 * 128;
    // The largest number, either way, of a file's positions, scales, angles
    // and colours, in output widths and degrees; a file with a larger one,
    // or with a surface's texture coordinate outside its picture and
    // overlap, is refused.
    static constexpr double largest_layout_number = 1e4;
    // The largest soft overlap of a surface, as a share of its picture's
    // width: its texture coordinates reach that far beyond the picture.
    static constexpr double largest_overlap = 0.2;

    // Makes the element of a file's child element.
    using element_maker = std::function<qvl_keystone2element*(qvl_keystone2& editor)>;
    struct loader_entry {
        element_maker make;
        // Old files' texture coordinates are converted.
        bool converts_old_files;
    };
    // The element names a keystone file may hold, with their makers:
    // "Keystone2Element", "Keystone2Grabber_DMX" and "Keystone2Grabber_UVRA".
    static std::map<std::string, loader_entry>& element_loaders();

    qvl_keystone2();
    ~qvl_keystone2() override;

    int get_type() const override { return qvl_kind_keystone2; }
    // The rubber band; its release selects the surfaces or pivots inside it.
    void on_mouse(qvl_mouseevent& event) override;
    // The editor view, the navigator and the pages.
    void draw() override;
    // Every element's per-frame preparation.
    void update() override;
    // The page tabs and the controls of the pages.
    void on_linked_value(const qvl_linkmessage& message) override;

    // The keyboard while the keystone tab is shown: the key code, value and
    // the event's modifiers go to on_key; always handled.
    bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) override;
    // On the release of an arrow key the drag set (the pivots or surfaces
    // selected last) moves by one pixel of the render size that way (ten
    // with Shift); with Control the selected pivots step through their
    // grid. Presses do nothing.
    void on_key(int key_code, float value, int modifiers);

    // The keystone file: every element, the mask, the controller. A layout
    // its reader would refuse (layout_fault, or the bounds of every XML
    // file: its bytes, its elements and attributes) is not written, and the
    // log says why.
    bool save_file(const wxFileName& file_name) override;
    // After a change that made the layout larger (a surface created or
    // duplicated, a fixture defined, more pivots or a finer grade, a picture
    // imported into the mask): whether it may stay, as the layout could be
    // saved and loaded again. When it may not, the log names the change and
    // the bound, and the caller takes the change back.
    bool growth_allowed(const wxString& change);
    // Replaces the layout with the file's. A file that cannot be read, holds
    // no keystone layout, names a version this reader does not know or holds
    // a number or a count beyond its bounds is reported and changes nothing:
    // false.
    bool load_file(const wxFileName& file_name) override;
    // The load of the file asked for from outside (OSC, a show-file list, a
    // packed show, a second start), over frame steps
    // (qvl_keystone_layout_load::request).
    void request_load(const wxString& path);
    file_check checker() const override;

    // ---- The layout as the show's state keeps it ----

    // Changes with every change of the layout and is quick to make: the
    // file's text with the numbers of the changes of the mask's pixels, the
    // DMX grabbers' fixtures and patches in place of them. The unsaved mark
    // follows the key made last.
    std::string layout_key();
    // The same key printed a surface at a time for
    // qvl_parted_print::look_share in a call, for the show's state: none
    // while surfaces are left (the next call goes on, or starts again when
    // surfaces were added, removed or moved in the list).
    std::optional<std::string> state_key();
    // Whether the layout changed since it was last loaded from or saved to
    // a file, as its key said last, or came back so from the show's state.
    bool has_unsaved_changes() const;
    // The layout as it is now counts as saved.
    void take_as_saved();
    // The layout as it is counts as saved already, its key taken in a later
    // frame step by take_as_saved.
    void take_as_saved_later();
    // The file's text, marked when the layout has unsaved changes, printed
    // a surface at a time for qvl_parted_print::look_share in a call;
    // none while surfaces are left (the next call goes on, or starts again
    // when surfaces were added, removed or moved in the list, or the key
    // made last changed).
    std::optional<std::string> state_text();
    // Loads the layout the show's state kept, with its unsaved mark: false
    // with the reason, in the user's words, and nothing changed when it
    // cannot.
    bool restore_state(const wxString& path, wxString& problem);

    // Why the layout under the root cannot be loaded; empty when it can.
    static wxString layout_fault(const TiXmlElement& root);
    // Replaces the layout with the one under the file's root element (one
    // without a layout_fault), in file order, at once; an old version is
    // reported and its texture coordinates converted. Surfaces that lack
    // pivots are left out and reported.
    void load_layout(const TiXmlElement& root);

    // ---- Elements ----

    // "element" (types 0 to 3), "softedge" (5, 6), "grabber_uvra",
    // "grabber_dmx", "grabber_ip" (8, 9, 10); anything else "unknown".
    static wxString element_class(int type);

    // The keystone editor of the program's editor, which its elements and
    // pivots ask to show their panels and to delete them; the editor
    // registers its own while it exists, none otherwise.
    static qvl_keystone2* of_editor() { return of_editor_; }
    static void set_of_editor(qvl_keystone2* keystone) { of_editor_ = keystone; }
    // Element index (from 0) of the kind among the elements of that kind; a
    // kind containing "grabber" counts every grabber. Empty when none.
    qvl_ptr<qvl_keystone2element> find_element(const wxString& kind, int index) const;
    qvl_ptr<qvl_keystone2element> find_element_by_name(const wxString& name) const;
    // Appends a new element of the kind ("Keystone", "Softedge", "DMX
    // Grabber", which then asks for its transfer type, "UVRA Grabber", which
    // then opens its settings dialog); another text makes nothing.
    void create_element(const wxString& kind);
    // A new layout from "Beamers", the soft-edge switch and "Overlap"; the
    // mask is reset to the render size.
    void build_panorama();
    void clear_elements();
    // Takes the element out of the layout and gives it back; the handle is
    // copied, so it may refer into the list.
    void delete_element(qvl_ptr<qvl_keystone2element> element);
    // A plain copy of the one selected element, appended (of a grabber:
    // a surface on its rectangle); a message box without exactly one.
    void duplicate_selected_element();
    void move_selected_elements(int direction);
    // With Control and an arrow: the element of the last selected pivot
    // steps its pivot selection.
    void step_pivot_selection(int key_code);

    const std::vector<qvl_ptr<qvl_keystone2element>>& elements() const { return element_list; }
    // The surfaces a surface shares the layout's bounds with (the grabbers'
    // pixels and streams): the layout's, or while a load makes its surfaces
    // aside, those it has made so far.
    const std::vector<qvl_ptr<qvl_keystone2element>>& sharing_elements() const
    {
        return elements_being_loaded ? *elements_being_loaded : element_list;
    }
    const std::vector<qvl_ptr<qvl_keystone2element>>& selection() const { return selection_list; }

    // ---- Side pages: the current selection of their kind ----

    void show_element_panel();
    void show_pivot_panel();
    void show_dmx_grabber_panel();
    void show_network_grabber_panel();
    void show_uvra_grabber_panel();

    // ---- Output ----

    // The warp of the frame into the 2D texture target (at least the render
    // size): every element into the canvas (with multisampling when set),
    // through the dome correction when switched on, times the mask. One
    // plain surface under a white, unwarped mask, without multisampling,
    // dome correction or mask painting, is drawn straight into the target
    // with the same pixels. The
    // caller has set the unit square's orthographic projection, the render
    // size's viewport, the composite on unit 0, blending and depth testing.
    // The keystone framebuffer stays bound.
    void render_output(GLuint target);
    // The canvas texture at the render size (and the multisample buffers
    // with it).
    void ensure_render_targets();
    // The source rectangle texture times the mask into the bound target.
    void compose_output(GLuint source);
    // The compose pass's fragment shader: the source rectangle texture at
    // the fragment's window position times the mask at the texture
    // coordinates.
    static const char* compose_shader_source();
    GLuint canvas_texture() const { return canvas; }
    int multisample_count() const { return samples; }

    // ---- Parts ----

    qvl_bitmask& mask() { return bitmask; }
    qvl_animationcontroller& animation_controller() { return controller; }
    qvl_keystone2pivotcontrol& pivot_page() { return pivot_control; }
    qvl_keystone2elementcontrol& element_page() { return element_control; }
    qvl_keystone2grabbercontrol_dmx& dmx_grabber_page() { return dmx_control; }
    qvl_keystone2grabbercontrol_ip& network_grabber_page() { return network_control; }
    qvl_keystone2grabbercontrol_uvra& uvra_grabber_page() { return uvra_control; }
    qvl_notebookpanel<qvl_keystone2>& notebook() { return pages; }
    qvl_intcontrol& beamers() { return beamer_count; }
    qvl_choice& softedge_switch() { return softedges; }
    qvl_slider_ext& overlap_slider() { return overlap; }
    qvl_choice2& kind_list() { return kind_choice; }
    qvl_navigator& view_navigator() { return navigator; }
    qvl_intcontrol& pen_size_control() { return pen_size; }
    qvl_intcontrol& pen_weight_control() { return pen_weight; }
    qvl_intcontrol& sharpness_control() { return sharpness; }
    qvl_intcontrol& brightness_control() { return brightness; }
    // The opacity of the mask over the output on the "Bitmap" page, 0..1,
    // under its caption "Preview opacity".
    qvl_slider& preview_opacity_slider() { return preview_opacity; }
    // "Brush", "Crosshair", "Crosshair with comment", "Polygon": the mask's tool.
    qvl_choice2& tool_list() { return tool_choice; }
    bool paints_mask() const { return bitmap_page; }

private:
    friend class qvl_keystone_layout_load;

    // The document's layout element (read_layout_document found it).
    static const TiXmlElement& layout_root(const TiXmlDocument& document);
    // Says that the file's layout cannot be loaded, and why.
    static void report_refused(const wxString& path, const wxString& problem);
    // The text of the layout's file; false with the reason when it cannot be
    // written or would be refused as it is read.
    bool layout_text(std::string& text, wxString& problem);
    // The layout's file as a document, marked as the show's state marks
    // unsaved changes when asked; false with the reason when a part of it
    // cannot be written.
    bool layout_document(TiXmlDocument& document, bool unsaved_mark, wxString& problem);
    static wxString make_smaller_advice();
    // Appends the element of the kind, as create_element names them.
    void append_element(const wxString& kind);
    // The root attribute of the show's state that marks unsaved changes.
    static constexpr const char* unsaved_attribute = "Unsaved";

    // The file read with its root, checked; false with the reason.
    static bool read_layout_document(const wxString& path, TiXmlDocument& document, wxString& problem);
    // Reads, checks and loads the file, which then counts as saved; false
    // with the reason, changing nothing. Whether the file marks unsaved
    // changes.
    bool load_checked(const wxString& path, wxString& problem, bool& marked_unsaved);
    // The root element's attributes.
    void fill_root(TiXmlElement& root, bool unsaved_mark) const;
    // The layout's file under its root element, or its key (layout_key);
    // throws what an element throws.
    void fill_layout(TiXmlElement& root, bool as_key, bool unsaved_mark);
    void set_up_keystone_page(const qvl_ptr<qvl_widget>& self);
    void set_up_bitmap_page(const qvl_ptr<qvl_widget>& self);
    void change_page();
    void show_side_page(const wxString& title, void (qvl_keystone2::*draw_page)());
    void show_selected_elements(const wxString& title);
    void retire(const qvl_ptr<qvl_keystone2element>& element);
    // The side pages forget their elements.
    void clear_panel_elements();
    qvl_keystone2element* make_plain_element(int n, int precision, int type, const qvl_floatrect& corners,
                                             const qvl_floatrect& texture_range, double x, double y);

    // The editor view.
    // The view, clipped to the window rectangle clip: the output's rectangle
    // in the output's aspect on the screen, whatever the shape of the GUI
    // space's units.
    void draw_view(const qvl_floatrect& clip);
    void draw_unit_frame();
    void draw_view_labels(const qvl_floatrect& clip);
    void draw_navigator();
    void select_in_band();
    void draw_keystone_page();
    void draw_bitmap_page();
    void draw_io_page();
    void draw_element_page();
    void draw_dmx_grabber_page();
    void draw_network_grabber_page();
    void draw_uvra_grabber_page();
    void draw_side_control(qvl_widget& control);
    void draw_pivot_page();
    void enter_page_scale();

    // The warper.
    bool draws_straight_through(GLuint target) const;
    void draw_straight_through(GLuint target, int width, int height);
    void draw_elements();
    void make_multisample_buffers(int width, int height);
    void delete_multisample_buffers();
    GLuint dome_source(int width, int height);

    std::vector<qvl_ptr<qvl_keystone2element>> element_list;
    std::vector<qvl_ptr<qvl_keystone2element>> selection_list;
    qvl_notebookpanel<qvl_keystone2> pages;
    qvl_keystone2pivotcontrol pivot_control;
    qvl_keystone2elementcontrol element_control;
    qvl_keystone2grabbercontrol_dmx dmx_control;
    qvl_keystone2grabbercontrol_ip network_control;
    qvl_keystone2grabbercontrol_uvra uvra_control;

    wxArrayString kind_names;
    qvl_textbutton create_button;
    qvl_choice2 kind_choice;
    qvl_textbutton panorama_button;
    qvl_intcontrol beamer_count{false, false};
    qvl_textbutton softedges_caption;
    qvl_choice softedges;
    qvl_slider_ext overlap;
    qvl_textbutton build_button;

    qvl_bitmask bitmask;
    qvl_intcontrol pen_size{false, false};
    qvl_intcontrol pen_weight{false, false};
    qvl_intcontrol sharpness{false, false};
    qvl_intcontrol brightness{false, false};
    qvl_textbutton clear_button;
    qvl_textbutton import_button;
    qvl_textbutton export_button;
    qvl_textbutton preview_opacity_caption;
    qvl_slider preview_opacity;
    qvl_editabletextbutton comment;
    wxArrayString tool_names;
    qvl_choice2 tool_choice;
    bool brush_cursor = false;
    bool cursor_circle = false;

    qvl_animationcontroller controller;
    // The file that a load asked for from outside reads on its thread, until
    // a later load takes its place once it has been read (its thread is
    // waited for when the editor goes).
    std::shared_ptr<qvl_keystone_file_read> file_read;
    // The surfaces a load makes aside, while it makes them.
    const std::vector<qvl_ptr<qvl_keystone2element>>* elements_being_loaded = nullptr;
    qvl_navigator navigator;
    bool bitmap_page = false;

    GLuint canvas = 0;
    int samples = 0;
    GLuint multisample_framebuffer = 0;
    GLuint multisample_colour = 0;
    GLuint multisample_depth = 0;
    std::unique_ptr<qvl_framebufferobject> keystone_framebuffer;
    // Made at the first frame the dome correction is on.
    std::unique_ptr<qvl_domecorrection> dome_pass;
    // The hashes of the key made last and of the one saved or loaded last.
    size_t last_key = 0;
    size_t saved_key = 0;
    bool restored_unsaved = false;
    bool saved_key_pending = false;
    // The layout's text or key printed a surface a part (qvl_parted_print).
    std::unique_ptr<qvl_parted_print> parted_layout(bool as_key, bool unsaved_mark);
    // The show's state's print of the layout's key and the surfaces it
    // prints.
    std::unique_ptr<qvl_parted_print> key_print;
    std::vector<qvl_ptr<qvl_keystone2element>> key_print_elements;
    // The show's state's print of the layout and the surfaces it prints.
    std::unique_ptr<qvl_parted_print> state_print;
    std::vector<qvl_ptr<qvl_keystone2element>> state_print_elements;
    size_t state_print_key = 0;
    static inline qvl_keystone2* of_editor_ = nullptr;
};
