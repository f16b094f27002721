// A video bridge opened from a description of any content while another
// program's region of any content lies under the name it asks for: the input
// is the Bridge element's attributes (up to the first line end) and then the
// region's bytes. The region names are this process's own and are removed
// after each input.
#include "core/qvl_bufferpool.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "video/qvl_videobridge.h"

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

const std::string& region_type()
{
    static const std::string type = "fz" + std::to_string(getpid());
    return type;
}

void plant_region(const std::string& bytes)
{
    const std::string path = "/tmp/" + region_type() + "0";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (write(fd, bytes.data(), bytes.size()) < 0)
        unlink(path.c_str());
    close(fd);
}

// Every region of this process's type, with its semaphore.
void remove_regions()
{
    DIR* folder = opendir("/tmp");
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(region_type(), 0) == 0) {
            unlink(("/tmp/" + name).c_str());
            sem_unlink(name.c_str());
        }
    }
    closedir(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line_end = input.find('\n');
    const std::string attributes = input.substr(0, line_end);
    if (line_end != std::string::npos && line_end + 1 < input.size())
        plant_region(input.substr(line_end + 1));
    const std::string file = qvl_fuzz_environment() + "/input.qvlbridge";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<QuorvelleBridge><Bridge type=\"" << region_type() << "\" " << attributes << "/></QuorvelleBridge>";
    static qvl_use<qvl_bufferpool> pool; // held for the run, as the program does
    qvl_fuzz_make_gl_current();
    {
        qvl_videobridge medium;
        if (medium.open(wxString::FromUTF8(file))) {
            GLuint texture = 0;
            medium.get_texture(texture, nullptr, 0);
        }
    }
    remove_regions();
    return 0;
}
