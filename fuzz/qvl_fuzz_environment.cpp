/*
 * Starts the windowing library once per process and points the program at a new temporary folder.
 * The first call to the accessor builds one static object, whose constructor checks for a display,
 * starts the library, registers the modal hook and then creates the folder; later calls only
 * return its path. At normal exit the destructor removes the folder with its contents.
 */
#include "fuzz/qvl_fuzz_environment.h"

#include "core/qvl_resources.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <stdlib.h>

namespace {

class fuzz_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Every modal box returns OK without showing itself.
class answer_every_box : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

class fuzz_environment {
public:
    fuzz_environment()
    {
        if (!std::getenv("DISPLAY")) {
            std::fputs("fuzz targets need an X display (scripts/with-display.sh)\n", stderr);
            std::exit(2);
        }
        // Static, since the library may keep these pointers after the constructor returns.
        static int argc = 1;
        static char name[] = "quorvelle-fuzz";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new fuzz_app);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            throw std::runtime_error("the windowing library did not start");
        wxLog::EnableLogging(false);
        boxes_.Register();

        char pattern[] = "/tmp/qvl-fuzz-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        folder_ = pattern;
        set_resources_folder(wxString::FromUTF8(folder_));
        // The settings and the user's files go to the same folder.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(variable, folder_.c_str(), 1);
    }

    ~fuzz_environment()
    {
        // Given an error code, remove_all stores a file system failure there instead of throwing
        // from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& folder() const { return folder_; }

private:
    answer_every_box boxes_;
    std::string folder_;
};

} // namespace

const std::string& qvl_fuzz_environment()
{
    static fuzz_environment environment;
    return environment.folder();
}
