#pragma once
// Tests of dialogs and boxes: the windowing library started and a temporary
// resources folder for each test.
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

class qvl_gui_resources_test : public ::testing::Test {
protected:
    void SetUp() override { qvl_test_gui(); }
    qvl_temp_resources resources;
};
