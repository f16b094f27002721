#pragma once
// A slider drawn as a rounded trough with a thumb whose length shows the
// visible part of a list (set_page). A drag moves the thumb from where it was
// grabbed; the mouse wheel steps the scroll bar that the pointer last moved
// over or released on, by a tenth.
#include "core/qvl_color.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_slider.h"

#include <wx/event.h>

class qvl_scrollbar : public qvl_slider, public qvl_eventreceiver<wxMouseEvent> {
public:
    qvl_scrollbar();
    ~qvl_scrollbar() override;

    int get_type() const override { return qvl_kind_scrollbar; }
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // Maps the value relative to the grab point while a page is set.
    void set_value(float value) override;
    virtual void on_wheel(const wxMouseEvent& event);
    void receive(wxMouseEvent event) override { on_wheel(event); }

    // visible of total items; ignored unless both are above 0.
    void set_page(int visible, int total);
    float get_thumb() const { return thumb; }
    void set_grab(float fraction) { grab = fraction; }
    // The scroll bar that the wheel moves, if any.
    static qvl_scrollbar* wheel_target();

private:
    void draw_trough_and_thumb(const qvl_color& trough_colour, const qvl_color& thumb_colour);

    float visible = 0;
    float total = 0;
    float thumb = 1;
    float grab = 1;
};
