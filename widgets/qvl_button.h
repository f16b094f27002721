#pragma once
// The clickable widget of the toolkit: a bevelled face in the colour its
// owner sets, a pressed and a hovered state, and the element "Button" in
// documents. Buttons never act on a click themselves: every mouse event and
// every value change goes on to the widget they are linked to (link_to), or
// the owner reads the value when it draws.
//
// The widget is a virtual base, so that classes built from several button
// kinds share one widget.
#include "widgets/qvl_widget.h"

#include <cstdint>

class qvl_button : public virtual qvl_widget {
public:
    qvl_button();
    ~qvl_button() override = default;

    // The widget's handling first; then the event goes to the link target
    // with the button's value and the event's state code; then press,
    // release, leave and move set the pressed and hovered states.
    void on_mouse(qvl_mouseevent& event) override;
    // The face, from the current colour at the top edge to one darkened by
    // the shade at the bottom edge; lighter while pressed. Records the screen
    // rectangle for hit-testing. Leaves the darker colour current.
    void draw() override;
    // Light left and top edges and dark right and bottom edges of the current
    // colour (the other way round, and closer to it, while pressed), slightly
    // in front of the face.
    void draw_outline() override;
    int get_type() const override { return qvl_kind_button; }
    // Appends a "Button" element with the value and the "InnerWidget" child.
    void save_xml(TiXmlElement& parent) override;
    // Reads a "Button" element: the value when present, then the
    // "InnerWidget" child when present.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Stores the value as the widget does and tells the link target: state 0
    // (like a press) above 0.01, else state 1 (like a release).
    void set_value(float value) override;
    // A momentary button (set_momentary) takes what peers send as clicks: a
    // message without a value, a press (a value above 0.01) and a release
    // (0.01 or less) that follows no press each reach the link target as a
    // press and a release, so that it acts once; the release that follows a
    // press does nothing more. Other buttons take it as every widget does.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;

    // The face and then the outline, both in the colour current at the call.
    void draw_framed();

    bool is_button_pressed() const { return pressed; }
    bool is_hovered() const { return hovered; }
    // The global clock when the pointer entered the button last.
    int64_t get_hover_since() const { return hover_since; }
    bool get_press_highlight() const { return press_highlight; }
    void set_press_highlight(bool highlight) { press_highlight = highlight; }
    float get_shade() const { return shade; }
    void set_shade(float steps) { shade = steps; }
    // A button that acts once a click (a transport button), not one whose
    // value is a state.
    void set_momentary(bool on) { momentary_ = on; }

protected:
    // Appends an element of the name with the value and the "InnerWidget" child.
    void save_value_element(TiXmlElement& parent, const char* name);

    int64_t hover_since = 0;
    // While set, a pressed button lights up its face and sinks its outline.
    bool press_highlight = true;
    bool hovered = false;
    // A press arrived and no release yet.
    bool pressed = false;
    // Darkening of the face's bottom edge, in 1/255 of each colour channel.
    float shade = 25.0f;

private:
    bool momentary_ = false;
    // A peer's press acted, and its release is still to come.
    bool pressed_by_peer_ = false;
};
