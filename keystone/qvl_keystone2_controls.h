#pragma once
// Setting up the controls of the keystone pages in one call each.
#include "widgets/qvl_ptr.h"

#include <wx/string.h>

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

// The face of a grabber's side page: the box filled in dark grey and, a
// depth step nearer, outlined in light grey; the matrix is left a depth step
// nearer than the face.
void draw_grabber_page_face(const qvl_floatrect& box);
