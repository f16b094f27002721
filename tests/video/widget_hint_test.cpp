// The widgets' hints on the beat panel.
#include "tests/widgets/qvl_test_widget.h"
#include "tests/widgets/qvl_widget_test.h"
#include "video/qvl_linksunten.h"

#include <gtest/gtest.h>

TEST_F(widget_test, moves_show_the_label_in_the_beat_panels_hint)
{
    qvl_test_widget widget;
    widget.set_label("opacity");
    qvl_mouseevent move = move_at(150, 100);
    widget.on_mouse(move); // no panel yet: nothing to show it in
    {
        qvl_linksunten panel;
        widget.on_mouse(move);
        EXPECT_EQ(panel.hint_text(), "[ opacity ]");
        EXPECT_EQ(qvl_linksunten::instance(), &panel);
    }
    EXPECT_EQ(qvl_linksunten::instance(), nullptr);
}
