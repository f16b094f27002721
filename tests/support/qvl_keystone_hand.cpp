/*
 * Reaches one corner pivot through the running editor, reads its offset, and moves it by a drag of
 * the real pointer.
 */
#include "tests/support/qvl_keystone_hand.h"

#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2pivot.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_real_pointer.h"

#include <gtest/gtest.h>

qvl_keystone2pivot& qvl_layout_corner()
{
    return *qvl_editor::instance()->keystone().elements().at(0)->pivot(3);
}

wxRealPoint qvl_layout_corner_place()
{
    const qvl_keystone2pivot& corner = qvl_layout_corner();
    return {corner.trans_x, corner.trans_y};
}

wxRealPoint qvl_drag_layout_corner(const wxPoint& by)
{
    qvl_editor& editor = *qvl_editor::instance();
    for (int i = 0; i < editor.tab_count(); ++i) {
        if (editor.tab_kind(i) == qvl_editor::tab_keystone)
            editor.show_tab(i);
    }
    // The frames run with the tab shown before the pivot's screen point is asked for, as the drag
    // starts from that point.
    EXPECT_TRUE(qvl_run_frames(2));
    const wxPoint from = qvl_screen_point_of(qvl_layout_corner());
    // From (400, 300), a move by (10, 0) ends at (410, 300).
    qvl_pointer_drag(from, from + by);
    return qvl_layout_corner_place();
}
