#include "media/qvl_mediamanager.h"

#include "app/qvl_settings.h"

#include <fstream>
#include <string>

qvl_mediamanager* the_media_manager = nullptr;

namespace {

const int memory_level_max = 4;

// The memory the system can give without swapping (MemAvailable), in bytes;
// 0 when it cannot be read.
int64_t free_system_memory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        meminfo.ignore(256, '\n');
    }
    return 0;
}

void make_black_texture()
{
    black_texture = acquire_texture(1, 1, texture_tag_kept, texture_kind_plain, GL_RGB);
    const unsigned char black[3] = {0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, black_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, black);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

} // namespace

qvl_mediamanager::qvl_mediamanager() : free_memory_at_start(free_system_memory())
{
    the_media_manager = this;
    free_all_textures();
    make_black_texture();
}

qvl_mediamanager::~qvl_mediamanager()
{
    free_all_textures();
    black_texture = 0;
    the_media_manager = nullptr;
}

qvl_cached_media* qvl_mediamanager::open_media(const wxString&, bool, bool)
{
    return nullptr;
}

void qvl_mediamanager::update()
{
    int level = 0;
    double budget = 0;
    int64_t total = 0;
    memory_level(level, budget, total);
    if (level >= 2)
        purge_free_textures();
    recycle_textures_with_tag(texture_tag_frame);
}

void qvl_mediamanager::memory_level(int& level, double& budget, int64_t& total) const
{
    qvl_use<qvl_settings> settings;
    if (settings->get_string("/memory/", "scheme", "fixed") == "fixed")
        budget = double(settings->get_int("/memory/fixed/", "amount", 512)) * (1 << 20);
    else
        budget = double(free_memory_at_start) *
                 (settings->get_int("/memory/relative/", "amount", 75) / 100.0);
    total = texture_bytes;
    const double ratio = 2.0 * double(total) / budget;
    level = ratio > memory_level_max ? memory_level_max : !(ratio >= 0) ? 0 : int(ratio);
}
