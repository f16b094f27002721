#pragma once
// A program run on one machine of a network-namespace pair, optionally as
// another user; ended with SIGINT (SIGKILL after ten seconds) when the object
// goes or stop is called.
#include "tests/support/qvl_netns.h"

#include <string>
#include <sys/types.h>
#include <vector>

class qvl_namespace_process {
public:
    qvl_namespace_process(const qvl_netns_pair& machines, qvl_netns_pair::machine which,
                          const std::vector<std::string>& arguments, const char* user = nullptr);
    ~qvl_namespace_process() { stop(); }
    qvl_namespace_process(const qvl_namespace_process&) = delete;
    qvl_namespace_process& operator=(const qvl_namespace_process&) = delete;

    void stop();

private:
    pid_t pid_ = -1;
};
