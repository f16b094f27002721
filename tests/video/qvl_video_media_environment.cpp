// The media manager of every test of a program that links the video engine
// opens the engine's media kinds, as the program's own does.
#include "video/qvl_video_media_kinds.h"

#include <gtest/gtest.h>

namespace {

class video_media_environment : public ::testing::Environment {
public:
    void SetUp() override { qvl_video_media_kinds::register_kinds(); }
};

::testing::Environment* const video_media = ::testing::AddGlobalTestEnvironment(new video_media_environment);

} // namespace
