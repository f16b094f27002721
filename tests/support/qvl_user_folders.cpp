#include "tests/support/qvl_user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode of the system's temporary folder: everyone writes, only the owner
// of an entry removes it.
const mode_t shared_temporary_mode = 01777;

const std::pair<const char*, const char*> variables[] = {
    {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"}};

// A temporary folder that the process which made it removes at its end.
class process_folder {
public:
    explicit process_folder(std::string pattern)
    {
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~process_folder()
    {
        // Children that end through exit() leave the folder to the process
        // that made it.
        if (getpid() != owner_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    pid_t owner_ = getpid();
};

} // namespace

qvl_user_folders::qvl_user_folders(const std::string& root) : root_(root)
{
    for (const auto& [name, below] : variables) {
        const char* earlier = std::getenv(name);
        saved_.emplace_back(name, earlier ? std::optional<std::string>(earlier) : std::nullopt);
        setenv(name, (root_ + below).c_str(), 1);
    }
}

qvl_user_folders::~qvl_user_folders()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void qvl_use_private_user_folders()
{
    static const process_folder folder("/tmp/qvl-user-XXXXXX");
    static const qvl_user_folders folders(folder.path());
    // Open to every user as the system's temporary folder is (the tests run
    // peers under other users).
    static const process_folder temporary("/tmp/qvl-tmp-XXXXXX");
    chmod(temporary.path().c_str(), shared_temporary_mode);
    setenv("TMPDIR", temporary.path().c_str(), 1);
}
