// The end of a process that ran scripts: whatever devices still hold scripts
// when the process exits, it ends with status 0 (and, in the sanitizer
// build, without a leak report).
#include "io/qvl_iokeyboard.h"
#include "tests/io/qvl_io_test.h"
#include "widgets/qvl_slider.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

class script_exit_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        qvl_test_gui();
        slider_.set_name("/qvl/exit");
    }

    // Gives the device a line whose script keeps a widget object and reads
    // it every frame, and runs one frame.
    static void run_a_script_on(qvl_iokeyboard& device)
    {
        qvl_iomapline line = qvl_line(1, 2, "/qvl/exit");
        line.script = "var w = new widget('/qvl/exit'); var seen = 0;\n"
                      "function on_always() { seen = w.getValue(); }";
        device.replace_mapping(qvl_lines({line}));
        qvl_iobase::process_io_events();
    }

    qvl_slider slider_;
};

TEST_F(script_exit_test, the_process_ends_cleanly_whenever_its_devices_with_scripts_go)
{
    // Each case runs in a process of its own, started afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* devices;
        std::function<void()> run_and_exit;
    } cases[] = {
        {"a device that goes before the exit",
         [] {
             {
                 qvl_iokeyboard device;
                 run_a_script_on(device);
             }
             std::exit(0);
         }},
        {"a device that lives as long as the process",
         [] {
             static qvl_iokeyboard* kept = new qvl_iokeyboard;
             run_a_script_on(*kept);
             std::exit(0);
         }},
        {"a device that goes only after the script engine shut down",
         [] {
             // Made before the engine starts, so it is destroyed after.
             static std::unique_ptr<qvl_iokeyboard> late;
             late = std::make_unique<qvl_iokeyboard>();
             run_a_script_on(*late);
             std::exit(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        EXPECT_EXIT(c.run_and_exit(), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
