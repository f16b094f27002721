// The shared memory regions through which other programs hand frames over:
// files and semaphores are this user's own, made private, never followed
// through a link, and a region never maps past the end of its file.
#include "platform/qvl_ipcmemory.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Opens IPCMemory regions under names of its own and checks the three things behind each one: the
// file in /tmp, the named semaphore and the mapped bytes. The fixture hands out the names and
// removes what was made under them when a test ends. Some tests put a file, link, folder or
// semaphore in place first, and then check both what the region reports and what it left
// untouched.
constexpr uid_t ipc_test_other_user = 65534;
constexpr int32_t ipc_test_size = 4096;

class ipcmemory_test : public ::testing::Test {
protected:
    ~ipcmemory_test() override
    {
        // The path may hold a file, a link or a folder. unlink does not remove a folder and rmdir
        // removes nothing else, so both are tried and their failures ignored.
        for (const std::string& name : names) {
            unlink(file(name).c_str());
            rmdir(file(name).c_str());
            unlink((file(name) + "-target").c_str());
            sem_unlink(name.c_str());
        }
    }

    // A name of this test process, removed with its semaphore at the end.
    std::string name(const std::string& what)
    {
        // The process number keeps test runs at the same time apart. The name is recorded before
        // anything is made under it, so a test that stops early is cleaned up too.
        names.push_back("qvl-ipc-" + std::to_string(getpid()) + "-" + what);
        return names.back();
    }

    static std::string file(const std::string& region) { return std::string("/tmp/") + region; }
    // glibc on Linux keeps a named semaphore as a file of this name, which lets the tests read its
    // mode and change its owner.
    static std::string semaphore_file(const std::string& region) { return "/dev/shm/sem." + region; }

    static void write_file(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static int count(const IPCMemory& region)
    {
        int value = -1;
        // Reads the count without taking from it, so a check does not disturb the takes that
        // follow.
        EXPECT_EQ(sem_getvalue(region.mSemaphoreID, &value), 0);
        return value;
    }

    static mode_t mode(const std::string& path)
    {
        struct stat info {};
        // lstat describes a link itself and not its target. A missing path gives 0, which cannot
        // pass for the expected 0600.
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    std::vector<std::string> names;
};

} // namespace

TEST_F(ipcmemory_test, a_new_region_is_a_private_file_of_zeros_and_a_private_semaphore_counting_two)
{
    const std::string region = name("new");
    const IPCMemory memory(region, ipc_test_size, -1);
    ASSERT_TRUE(memory.mReady);
    ASSERT_NE(memory.mMemory, nullptr);
    EXPECT_FALSE(memory.mExisted);
    EXPECT_EQ(memory.mPath, file(region));
    EXPECT_EQ(qvl_read_file(file(region)), std::string(ipc_test_size, '\0'));
    EXPECT_EQ(mode(file(region)), 0600u);
    EXPECT_EQ(mode(semaphore_file(region)), 0600u);
    EXPECT_EQ(count(memory), 2);
}

TEST_F(ipcmemory_test, a_second_opening_shares_the_bytes_keeps_the_file_and_posts_once_more)
{
    const std::string region = name("shared");
    // Opened by a wide string here and by a narrow one below; both must lead to the same region.
    IPCMemory first(std::wstring(region.begin(), region.end()), ipc_test_size, -1);
    ASSERT_NE(first.mMemory, nullptr);
    std::memcpy(first.mMemory, "frame", 5);
    IPCMemory second(region, ipc_test_size, -1);
    ASSERT_NE(second.mMemory, nullptr);
    EXPECT_TRUE(second.mExisted);
    EXPECT_EQ(std::memcmp(second.mMemory, "frame", 5), 0);
    // A new semaphore counts 2 and the second opening posts once more, which makes 3. The three
    // takes below use these up through either object, and the fourth finds 0 and returns without
    // waiting.
    EXPECT_EQ(count(second), 3);
    EXPECT_TRUE(second.try_take());
    EXPECT_TRUE(first.try_take());
    EXPECT_TRUE(second.try_take());
    EXPECT_FALSE(first.try_take()) << "a busy semaphore is refused at once";
}

TEST_F(ipcmemory_test, a_file_shorter_than_the_region_is_extended_and_keeps_its_bytes)
{
    const std::string region = name("short");
    write_file(file(region), "head");
    // The mode of a file just written depends on the umask, so it is set to the private one here.
    ASSERT_EQ(chmod(file(region).c_str(), 0600), 0);
    IPCMemory memory(region, ipc_test_size, -1);
    ASSERT_NE(memory.mMemory, nullptr);
    EXPECT_TRUE(memory.mExisted);
    static_cast<uint8_t*>(memory.mMemory)[ipc_test_size - 1] = 7; // past the old end: no bus error
    // Read back through the file and not the mapping, which shows that the written byte reached
    // the shared file.
    const std::string bytes = qvl_read_file(file(region));
    ASSERT_EQ(bytes.size(), static_cast<size_t>(ipc_test_size));
    EXPECT_EQ(bytes.substr(0, 4), "head");
    EXPECT_EQ(bytes.back(), '\7');
}

TEST_F(ipcmemory_test, a_planted_file_is_neither_followed_nor_mapped)
{
    struct planted_case {
        const char* what;
        void (*plant)(const std::string& path);
        // Whether the semaphore is still usable. The memory is refused in each case, so mReady
        // alone does not mean that there are bytes to read.
        bool ready;
    };
    const planted_case cases[] = {
        {"a link to a file of ours",
         [](const std::string& path) {
             // The target has the region's full size, so a link that was followed could be mapped
             // without trouble and would show up as a failure here.
             write_file(path + "-target", std::string(ipc_test_size, 'x'));
             ASSERT_EQ(symlink((path + "-target").c_str(), path.c_str()), 0);
         },
         true},
        {"a dangling link",
         [](const std::string& path) { ASSERT_EQ(symlink((path + "-target").c_str(), path.c_str()), 0); }, true},
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, true},
        {"another user's file",
         [](const std::string& path) {
             write_file(path, std::string(ipc_test_size, 'x'));
             // Giving a file to another user needs root rights on Linux, so this case and the next
             // cannot be set up without them.
             ASSERT_EQ(chown(path.c_str(), ipc_test_other_user, ipc_test_other_user), 0);
         },
         true},
        {"another user's semaphore",
         [](const std::string& path) {
             // The cases receive only the file's path, so the region's name is got back by cutting
             // off the leading folder.
             const std::string region = path.substr(std::strlen("/tmp/"));
             sem_t* semaphore = sem_open(region.c_str(), O_CREAT, 0600, 1);
             ASSERT_NE(semaphore, SEM_FAILED);
             // Closing ends only this handle; the named semaphore stays for the region to find.
             sem_close(semaphore);
             ASSERT_EQ(chown(semaphore_file(region).c_str(), ipc_test_other_user, ipc_test_other_user), 0);
         },
         false},
    };
    int n = 0;
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string region = name("planted" + std::to_string(n++));
        c.plant(file(region));
        // Empty in the cases that make no target, which the check at the end of the loop relies
        // on.
        const std::string before = qvl_read_file(file(region) + "-target");
        const IPCMemory memory(region, ipc_test_size, -1);
        EXPECT_EQ(memory.mReady, c.ready);
        if (c.ready)
            EXPECT_EQ(mode(semaphore_file(region)), 0600u);
        else
            EXPECT_EQ(memory.mSemaphoreID, nullptr);
        EXPECT_EQ(memory.mMemory, nullptr);
        EXPECT_EQ(qvl_read_file(file(region) + "-target"), before) << "a link's target is left alone";
        // For the dangling link this shows that opening did not create the file it points to.
        if (before.empty()) {
            EXPECT_NE(access((file(region) + "-target").c_str(), F_OK), 0) << "nothing is made through a link";
        }
    }
}
