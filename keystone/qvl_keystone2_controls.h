#pragma once
// Setting up the controls of the keystone pages in one call each.
#include "widgets/qvl_ptr.h"

#include <wx/string.h>

struct qvl_color;
struct qvl_floatrect;
class qvl_intcontrol;
class qvl_textbutton;
class qvl_widget;

// Label (also shown in the caption), range with step 1, value (limited to
// the range) and the link to the owner (a link id below 0: none).
void set_up_int_control(qvl_intcontrol& control, const wxString& label, int lowest, int highest, int value,
                        const qvl_ptr<qvl_widget>& owner, int link_id);

// Caption, right edge and the link to the owner (a link id below 0: none).
void set_up_text_button(qvl_textbutton& button, const wxString& caption, float right_edge,
                        const qvl_ptr<qvl_widget>& owner, int link_id);

// The box of a side page: filled with the face colour, then one depth step
// nearer outlined in the edge colour (the matrix stays one step nearer).
void draw_page_box(const qvl_floatrect& box, const qvl_color& face, const qvl_color& edge);
