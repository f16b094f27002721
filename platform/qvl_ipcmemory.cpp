/*
 * Opens a block of memory shared by name: a file under /tmp mapped into the process, and a named
 * semaphore beside it. The public ways to open it end in one private create, which maps the file
 * first, then opens the semaphore, and drops the view again if that fails. Later calls can swap
 * the view for one of another size and take or post the semaphore. mSize must stay the length of
 * the view in mMemory, because unmapping uses it.
 */
#include "platform/qvl_ipcmemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const IPCMemory::folder = "/tmp/";
void (*IPCMemory::on_semaphore_refused)() = nullptr;

namespace {

// Where the C library keeps named semaphores.
const char* const semaphore_prefix = "/dev/shm/sem.";
// Names longer than this do not fit a semaphore's file name.
const size_t longest_name = 200;
// O_NONBLOCK keeps open from waiting on a special file under that name before ours can refuse it.
const int open_flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
const mode_t owner_only = 0600;

// A name is one file name in the folder: no separators, no "." or "..".
bool usable_name(const std::string& name)
{
    return !name.empty() && name.size() <= longest_name && name.find('/') == std::string::npos && name != "." &&
           name != "..";
}

// The name in the multibyte encoding of the locale; empty when it has none.
std::string narrow(const std::wstring& name)
{
    const size_t length = std::wcstombs(nullptr, name.c_str(), 0);
    if (length == static_cast<size_t>(-1))
        return std::string();
    std::vector<char> bytes(length + 1);
    std::wcstombs(bytes.data(), name.c_str(), bytes.size());
    return std::string(bytes.data(), length);
}

// Whether the open file is a regular file of this user.
bool ours(int fd, struct stat& info)
{
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

IPCMemory::IPCMemory(const std::string& name, int32_t size, int32_t key)
{
    create(name, size, key, reporting::error_stream);
}

IPCMemory::IPCMemory(const std::wstring& name, int32_t size, int32_t key)
{
    Create(name, size, key);
}

IPCMemory::~IPCMemory()
{
    release_view();
    if (mSemaphoreID)
        sem_close(mSemaphoreID);
}

int IPCMemory::Create(const std::string& name, int32_t size, int32_t key)
{
    return create(name, size, key, reporting::error_stream);
}

int IPCMemory::Create(const std::wstring& name, int32_t size, int32_t key)
{
    return create(narrow(name), size, key, reporting::silent);
}

// A result of 1 vouches for the semaphore only: when the file cannot be opened or mapped the call
// still succeeds without a view, so a user of the block must test mMemory as well.
int IPCMemory::create(const std::string& name, int32_t size, int32_t key, reporting report)
{
    mSize = size;
    mKey = key;
    mPath = folder + name;
    name_ = name;
    if (!usable_name(name) || size <= 0)
        return 0;
    const int fd = open_file();
    if (fd >= 0) {
        map_file(fd);
        close(fd);
    }
    if (!open_semaphore(name)) {
        if (report == reporting::error_stream) {
            std::fprintf(stderr, "Entering carbonFatalDialog: %s\n", "no mSemaphoreID");
            if (on_semaphore_refused)
                on_semaphore_refused();
        }
        release_view();
        return 0;
    }
    // A semaphore made here starts at 1, so the first opening leaves it at 2 if nobody takes it,
    // and each further opening adds one.
    post();
    mReady = true;
    return 1;
}

// The region's file, made when missing; -1 when it cannot be used. A
// regular file that is there counts as existing even when it is not ours
// (and is then not used).
int IPCMemory::open_file()
{
    struct stat info {};
    mExisted = lstat(mPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    int fd = open(mPath.c_str(), open_flags);
    // Only a missing file is made. Should another process make it between the two opens, O_EXCL
    // fails with EEXIST and that file is opened instead; mExisted is then true.
    if (fd < 0 && errno == ENOENT) {
        fd = open(mPath.c_str(), open_flags | O_CREAT | O_EXCL, owner_only);
        if (fd >= 0) {
            mExisted = false;
            if (ftruncate(fd, mSize) == 0)
                return fd;
            close(fd);
            return -1;
        }
        if (errno == EEXIST)
            fd = open(mPath.c_str(), open_flags);
    }
    if (fd < 0)
        return -1;
    // With 4096 bytes asked for, a file of 1000 is extended with zeros, while one of 8192 keeps
    // its length and has only its first 4096 bytes mapped.
    if (!ours(fd, info) || (info.st_size < mSize && ftruncate(fd, mSize) != 0)) {
        close(fd);
        return -1;
    }
    mExisted = true;
    return fd;
}

void IPCMemory::map_file(int fd)
{
    void* memory = mmap(nullptr, static_cast<size_t>(mSize), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    mMemory = memory == MAP_FAILED ? nullptr : memory;
}

bool IPCMemory::open_semaphore(const std::string& name)
{
    struct stat info {};
    const std::string file = semaphore_prefix + name;
    // A semaphore that is not there yet passes, and sem_open then makes it; for one that exists,
    // the mode and the start value 1 are ignored.
    if (lstat(file.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_uid != geteuid()))
        return false;
    sem_t* semaphore = sem_open(name.c_str(), O_CREAT, owner_only, 1);
    if (semaphore == SEM_FAILED)
        return false;
    mSemaphoreID = semaphore;
    return true;
}

bool IPCMemory::remap(int32_t size)
{
    if (size <= 0 || !mReady)
        return false;
    const int fd = open(mPath.c_str(), open_flags);
    if (fd < 0)
        return false;
    struct stat info {};
    void* memory = MAP_FAILED;
    // Access to pages past the file's end would raise SIGBUS, so a shorter file is refused here
    // rather than extended.
    if (ours(fd, info) && info.st_size >= size)
        memory = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED)
        return false;
    // The old view goes only once the new one stands, so a failure leaves it usable; mSize changes
    // after the unmapping, which needs the old length.
    release_view();
    mMemory = memory;
    mSize = size;
    return true;
}

bool IPCMemory::try_take()
{
    return mSemaphoreID && sem_trywait(mSemaphoreID) == 0;
}

void IPCMemory::post()
{
    if (mSemaphoreID)
        sem_post(mSemaphoreID);
}

void IPCMemory::release_view()
{
    if (mMemory)
        munmap(mMemory, static_cast<size_t>(mSize));
    mMemory = nullptr;
}
