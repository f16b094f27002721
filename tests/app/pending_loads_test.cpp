// Loads that input from outside asks for wait for the frame step, one a
// frame, the newest of each kind, all kinds in the order asked for.
#include "core/qvl_log_only_errors.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the frame steps' loads until none waits.
void run_all()
{
    while (qvl_pending_loads::run_next()) {
    }
}

} // namespace

// Requests of the kinds, in order, each load noting its name; what the
// frame steps run, one load a step.
TEST(pending_loads, a_newer_request_of_a_kind_replaces_the_one_that_waits_and_goes_behind_the_others)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> requests; // kind, load
        std::vector<std::string> run;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{"show", "a"}}, {"a"}},
        {"a flood of one kind", {{"show", "a"}, {"show", "b"}, {"show", "c"}}, {"c"}},
        {"two kinds", {{"show", "a"}, {"layer 1", "x"}}, {"a", "x"}},
        {"the newer request goes behind", {{"show", "a"}, {"layer 1", "x"}, {"show", "b"}}, {"x", "b"}},
        {"layers apart", {{"layer 1", "x"}, {"layer 2", "y"}, {"layer 1", "z"}}, {"y", "z"}},
        {"a set and a layout", {{"set", "a"}, {"layout", "k"}}, {"a", "k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> run;
        for (const auto& [kind, load] : c.requests)
            qvl_pending_loads::request(kind, [&run, load = load] { run.push_back(load); });
        EXPECT_EQ(qvl_pending_loads::waiting(), c.run.size());
        for (size_t step = 0; step < c.run.size(); ++step) {
            EXPECT_TRUE(qvl_pending_loads::run_next());
            EXPECT_EQ(run.size(), step + 1) << "one load a frame step";
        }
        EXPECT_FALSE(qvl_pending_loads::run_next());
        EXPECT_EQ(run, c.run);
    }
}

// A load that asks for others while it runs (a show-file list for its
// members) has them run where it stood, before what was asked for after it;
// one of them whose kind a later request waits in already never runs.
TEST(pending_loads, what_a_load_asks_for_while_it_runs_counts_as_asked_for_with_it)
{
    const struct {
        const char* name;
        std::vector<std::string> asked; // "list" asks for the set "s1" and the layout "k1" as it runs
        std::vector<std::string> run;
    } cases[] = {
        {"the list alone", {"list"}, {"list", "s1", "k1"}},
        {"a layout after the list", {"list", "k2"}, {"list", "s1", "k2"}},
        {"a layout before the list", {"k2", "list"}, {"k2", "list", "s1", "k1"}},
        {"a picture after the list", {"list", "p"}, {"list", "s1", "k1", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> run;
        const auto ask = [&run](const std::string& kind, const std::string& load) {
            qvl_pending_loads::request(kind, [&run, load] { run.push_back(load); });
        };
        for (const std::string& load : c.asked) {
            if (load == "list")
                qvl_pending_loads::request("list", [&] {
                    run.push_back("list");
                    ask("set", "s1");
                    ask("layout", "k1");
                });
            else
                ask(load == "p" ? "layer 1" : "layout", load);
        }
        run_all();
        EXPECT_EQ(run, c.run);
    }
}

// A load that asks for one of its own kind while it runs (a show that
// names itself again) leaves it waiting for the next frame step; the load
// runs where nobody answers a box.
TEST(pending_loads, a_request_made_while_a_load_runs_waits_for_the_next_step)
{
    int runs = 0;
    bool boxes_allowed = true;
    std::function<void()> load = [&] {
        ++runs;
        boxes_allowed = !qvl_log_only_errors::active();
        if (runs < 3)
            qvl_pending_loads::request("show", load);
    };
    qvl_pending_loads::request("show", load);
    EXPECT_TRUE(qvl_pending_loads::run_next());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(boxes_allowed);
    EXPECT_EQ(qvl_pending_loads::waiting(), 1u);
    run_all();
    EXPECT_EQ(runs, 3);

    qvl_pending_loads::request("show", [&runs] { ++runs; });
    qvl_pending_loads::clear();
    run_all();
    EXPECT_EQ(runs, 3) << "cleared loads never run";
}

// A load that asks for its next step (or a member of its own) names what
// asked for the first one, step after step, not the loads in between.
TEST(pending_loads, a_load_asked_for_by_a_load_names_what_asked_for_the_first)
{
    std::vector<std::string> causes;
    std::function<void()> load = [&] {
        causes.push_back(qvl_step_watch::current_cause().utf8_string());
        if (causes.size() < 3)
            qvl_pending_loads::request("layout", load);
    };
    {
        const qvl_step_cause cause("OSC /qvl/master/load_showfile sent by 127.0.0.1:9000");
        qvl_pending_loads::request("layout", load);
    }
    run_all();
    const std::string first = "the layout load (asked for in: OSC /qvl/master/load_showfile sent by 127.0.0.1:9000)";
    EXPECT_EQ(causes, std::vector<std::string>(3, first));
}
