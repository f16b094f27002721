#include "app/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include <gtest/gtest.h>

TEST(settings, first_start_creates_folder_and_writes_defaults)
{
    qvl_temp_resources resources;
    {
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(settings->get_int("/performance/", "framerate", 25), 25);
    }
    const std::string text = resources.read("config/config.xml");
    EXPECT_NE(text.find("<QuorvelleConfiguration20>"), std::string::npos) << text;
    EXPECT_NE(text.find("framerate=\"25\""), std::string::npos) << text;
}
