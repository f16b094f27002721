#pragma once
// The host as a program drives it: loads a plug-in and runs its "main",
// places boxes of the plug-in's class with typed arguments, hands them
// matrices and removes them; keeps what the plug-in posted (errors, stop
// alerts, also written to the error stream) and lets the program see, or
// refuse, every object and box that the host allocates for a plug-in.
// One thread.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <functional>
#include <string>
#include <vector>

class qvl_patchhost {
public:
    struct alert {
        std::string message;
        std::string explanation;
        std::string button;
    };
    // Posts past this many push out the oldest.
    static constexpr size_t most_kept = 1000;

    // Loads the plug-in at the path and runs its "main"; false, with the
    // reason in problem, when it cannot be loaded or has no "main". The
    // plug-in's box class is named after its file, less ".so".
    static bool load(const std::string& path, int& main_result, std::string& problem);
    // A box of the class with the words as its arguments; null when the
    // class is unknown or its box could not be made.
    static void* place(const std::string& box_class, const std::vector<std::string>& words);
    // Deletes the box as the patch does.
    static void remove(void* box);
    // Hands the matrix to the box's object, as its operator does for each
    // frame: the result of the object's "matrix_calc"; EROR when it has
    // none.
    static qvl_patch_error send(void* box, void* matrix);

    static const std::vector<std::string>& errors();
    static const std::vector<alert>& alerts();

    // Called with the class name before each allocation for a plug-in; a
    // false answer refuses it. An empty hook allows all.
    using allocation_hook = std::function<bool(const std::string& class_name)>;
    static void set_allocation_hook(allocation_hook hook);
    static bool may_allocate(const std::string& class_name);

    // The name of the plug-in being loaded (its box class's name).
    static const std::string& loading_name();
};
