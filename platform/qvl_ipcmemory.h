#pragma once
// A named block of memory that two processes share: the file /tmp/<name> of
// a fixed size, mapped readable, writable and shared, and the POSIX named
// semaphore <name>, which the users of the block take and post by their own
// protocol. Every opening posts the semaphore once.
//
// Files and semaphores are the user's own: a missing file is made 0600
// without following links, an existing one is used only when it is a regular
// file of this user (a shorter one is extended to the size asked for), and a
// semaphore is refused when another user owns it. Destruction unmaps the
// view and closes the semaphore; the file and the semaphore stay for the
// next process that opens the name.
//
// The same class serves the writer (narrow names; a semaphore that cannot be
// opened is reported on the error stream and to on_semaphore_refused) and
// the program (wide names in the locale's encoding; no report).
#include <semaphore.h>

#include <cstdint>
#include <string>

class IPCMemory {
public:
    IPCMemory(const std::string& name, int32_t size, int32_t key);
    IPCMemory(const std::wstring& name, int32_t size, int32_t key);
    ~IPCMemory();
    IPCMemory(const IPCMemory&) = delete;
    IPCMemory& operator=(const IPCMemory&) = delete;

    // 1 when the semaphore was opened, else 0 (the region is then released).
    int Create(const std::string& name, int32_t size, int32_t key);
    int Create(const std::wstring& name, int32_t size, int32_t key);

    // Maps size bytes of the region's file instead of the current view;
    // false (the view kept) when the file is shorter or no longer ours.
    bool remap(int32_t size);
    // A non-blocking wait on the semaphore; false when it is busy or closed.
    bool try_take();
    void post();

    std::string mPath;
    bool mExisted = false;
    bool mReady = false;
    int32_t mSize = 0;
    int32_t mKey = 0;
    void* mMemory = nullptr;
    sem_t* mSemaphoreID = nullptr;

    // The file's folder.
    static const char* const folder;
    // Called, when set, each time a semaphore of a narrow name could not be
    // opened, after the line on the error stream.
    static void (*on_semaphore_refused)();

protected:
    // Nothing opened: a user that opens the region itself calls Create.
    IPCMemory() = default;

private:
    // How a failed semaphore opening is reported.
    enum class reporting { silent, error_stream };

    int create(const std::string& name, int32_t size, int32_t key, reporting report);
    int open_file();
    void map_file(int fd);
    bool open_semaphore(const std::string& name);
    void release_view();

    std::string name_;
};
