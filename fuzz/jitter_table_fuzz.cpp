// The jitter bridge's table of any content, as any program of the user may
// write it: each channel is opened from it and, when it opens, its frame is
// taken. The bridge's regions are removed after each input.
#include "core/qvl_bufferpool.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "platform/qvl_jitterbridge_layout.h"
#include "video/qvl_mediaclassjitter.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string control_path = std::string("/tmp/") + qvl_jitterbridge_layout::control_name;

void write_table(const uint8_t* data, size_t size)
{
    const int fd = open(control_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const size_t length =
        size < size_t(qvl_jitterbridge_layout::control_size) ? size : qvl_jitterbridge_layout::control_size;
    if (write(fd, data, length) < 0)
        unlink(control_path.c_str());
    close(fd);
}

void remove_bridge()
{
    for (int64_t i = -1; i < qvl_jitterbridge_layout::channel_count; ++i) {
        const std::string name = qvl_jitterbridge_layout::control_name + (i < 0 ? std::string() : std::to_string(i));
        unlink(("/tmp/" + name).c_str());
        sem_unlink(name.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_use<qvl_bufferpool> pool; // held for the run, as the program does
    qvl_fuzz_make_gl_current();
    write_table(data, size);
    for (int64_t channel = 0; channel < qvl_jitterbridge_layout::channel_count; ++channel) {
        qvl_mediaclassjitter medium;
        if (medium.open(wxString::Format("%lld", static_cast<long long>(channel)))) {
            GLuint texture = 0;
            medium.get_texture(texture, nullptr, 0);
        }
    }
    remove_bridge();
    return 0;
}
