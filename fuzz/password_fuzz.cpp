// The password file of any content, checked against a typed text: its first
// line is a hash of any form, an older plain password or nothing.
#include "app/qvl_password_protector.h"
#include "fuzz/qvl_fuzz_environment.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    std::ofstream(qvl_password_protector::file_name().utf8_string(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qvl_password_protector::accepts("typed");
    return 0;
}
