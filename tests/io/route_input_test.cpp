// Route formulas read the last values of the input devices.
#include "io/qvl_iomidi.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_route_test.h"

#include <gtest/gtest.h>

TEST_F(route_test, input_functions_read_nothing_without_a_device_or_a_value)
{
    qvl_route& route = connect();
    source_.set_value(0.5f);
    const char* formulas[] = {"midi(0, 7) + x", "keyboard(1, 65) + x", "dmx(3) + x", "wii(1, 2) + x"};
    qvl_temp_resources resources; // the device reads its mapping set from the settings
    qvl_iomidi midi;
    for (qvl_iomidi* device : {static_cast<qvl_iomidi*>(nullptr), &midi}) {
        the_midi_device = device;
        for (const char* formula : formulas) {
            ASSERT_TRUE(route.set_expression(formula));
            target_.set_value(0);
            registry().update_widgets();
            EXPECT_FLOAT_EQ(target_.get_value(), 0.5f) << formula;
        }
    }
    the_midi_device = nullptr;
}
