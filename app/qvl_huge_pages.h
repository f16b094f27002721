#pragma once
// The memory of large blocks (the renderer's textures, frames and pictures
// of many megabytes) on huge pages: the C library's allocator asks the
// kernel for them only when its tunable says so, and reads the tunable once,
// as the process starts. Faulting in a texture of 8192 x 8192 pixels page by
// page takes the main thread four to five times as long.
class qvl_huge_pages {
public:
    // The first call of main: starts the program again in the same process
    // with the tunable set, unless it is set already (or the start again
    // fails, when the program runs on as it is). SIGTERM, SIGINT and SIGHUP
    // are held back meanwhile; a stop that comes then waits for the signals
    // to be taken. The process keeps the name it was started by (ps, pgrep and
    // killall find it by it).
    static void ask_for_them(char** argv);

    static constexpr const char* tunables_variable = "GLIBC_TUNABLES";
    static constexpr const char* tunable = "glibc.malloc.hugetlb=1";
};
