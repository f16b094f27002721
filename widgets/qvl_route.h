#pragma once
// A live link from one widget (the source) to another (the target): every
// frame the source's update evaluates the route's formula of the source's
// value and sets the target's value to the result, clamped to 0..1. The
// formula is a muParser expression over x (the source's value), millis (the
// global clock) and delta (the accumulated rise of x), with the functions
// ceil, mod, clamp and the last values of the MIDI, keyboard and DMX inputs;
// a "//" starts a comment. Routes are saved as "Route" elements inside the
// "InnerWidget" element of their source (and of their target when the source
// has a registry name).
//
// A route is itself a button: while one of its ends is toggled it shows a
// small label box joined to both ends by dashed yellow lines, with pause,
// maximise (edit), minimise (hide) and delete buttons; the box can be dragged,
// and dropped on the beat panel it deletes the route. A double click opens
// the expression editor.
//
// A route made from a file id finds its target in the registry's load table
// at its first evaluation, within the document load it was read from.
#include "widgets/qvl_button.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_maximizebutton.h"
#include "widgets/qvl_minimizebutton.h"
#include "widgets/qvl_pausebutton.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace mu {
class Parser;
}
class TiXmlElement;

class qvl_route : public qvl_button {
public:
    static constexpr const char* default_expression = "1.0 * x";
    // Link ids of the small buttons.
    enum { delete_link = 0, minimize_link = 1, maximize_link = 2 };

    qvl_route(const qvl_ptr<qvl_widget>& source, const qvl_ptr<qvl_widget>& target);
    // A route to the widget that target_id names within the document load.
    qvl_route(const qvl_ptr<qvl_widget>& source, int32_t target_id, int64_t load_offset);
    ~qvl_route() override;

    // Press, drag and release move the label box; a drag over the beat panel
    // removes the route; a double click opens the expression editor.
    void on_mouse(qvl_mouseevent& event) override;
    // The label box and its lines, while an end is toggled and both ends are
    // on screen on the live editor tab.
    void draw() override;
    // Owners that outline their children leave routes alone.
    void draw_outline() override {}
    int get_type() const override { return qvl_kind_route; }
    // Appends one "Route" element: Function, from_id and to_id.
    void save_xml(TiXmlElement& parent) override;
    // Releases of the small buttons: delete, hide (clear both ends' toggled
    // flags), edit.
    void on_linked_value(const qvl_linkmessage& message) override;

    // The functions that route formulas may call, defined on a parser.
    static void define_functions(mu::Parser& parser);
    // Compiles the text (without its comment) into the parser with this
    // route's variables bound and evaluates it once; throws the parser's
    // error.
    void compile_expression(const wxString& text, mu::Parser& parser);
    // Stores the text when it compiles; otherwise tells the user and falls
    // back to the default expression.
    bool set_expression(const wxString& text);
    const wxString& get_expression() const { return expression_; }
    // Opens the expression editor (nothing while none is registered).
    void edit_expression();

    // What routes take from the layers above the widgets, registered at
    // start-up: the last input values that formulas read (0 while no reader
    // is registered), the expression editor, and where routes are shown (the
    // editor's live tab; nowhere while nothing is registered).
    enum input_device { input_midi, input_keyboard, input_dmx };
    using input_reader = std::function<float(input_device device, int key_a, int key_b)>;
    using expression_editor = std::function<void(qvl_route& route)>;
    using shown_check = std::function<bool()>;
    static void set_input_reader(input_reader reader);
    static void set_expression_editor(expression_editor editor);
    static void set_shown_check(shown_check check);

    // The per-frame step, called by the source's update.
    void evaluate();
    // Off both ends' lists and into the registry's deletion queue; throws
    // "Null pointer" when an end is gone.
    void remove();
    void detach_from_target();
    void detach_from_source();

    const qvl_ptr<qvl_widget>& get_source() const { return source_; }
    const qvl_ptr<qvl_widget>& get_target() const { return target_; }
    double get_delta() const { return delta_; }
    qvl_pausebutton& pause_button() { return pause_; }
    qvl_deletebutton& delete_button() { return delete_; }
    qvl_minimizebutton& minimize_button() { return minimize_; }

    // Loads the "Route" children of the owner's "InnerWidget" element.
    static void load_routes(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset);

private:
    void init();
    void queue_for_deletion();
    bool is_shown() const;
    bool ends_on_screen() const;
    void place_label_box();
    void draw_lines() const;
    void draw_small_buttons();

    // What the per-frame evaluation reads and writes, kept together.
    qvl_ptr<qvl_widget> source_;
    qvl_ptr<qvl_widget> target_;
    double x_ = 0;
    double millis_ = 0;
    double delta_ = 0;
    double last_x_ = 0;
    std::unique_ptr<mu::Parser> parser_;
    int32_t target_id_ = 0;
    int64_t target_load_offset_ = 0;
    wxString expression_;
    float grab_x_ = 0;
    float grab_y_ = 0;
    float offset_x_ = 0;
    float offset_y_ = 0;
    float drag_x_ = 0;
    float drag_y_ = 0;
    qvl_pausebutton pause_;
    qvl_deletebutton delete_;
    qvl_minimizebutton minimize_;
    qvl_maximizebutton maximize_;
};
