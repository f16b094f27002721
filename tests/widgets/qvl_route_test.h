#pragma once
// Routes between two test widgets of a registry.
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_route.h"

class route_test : public qvl_registry_test {
protected:
    // The route from a new source to a new target.
    qvl_route& connect()
    {
        source_.add_route_to(qvl_ptr<qvl_widget>(&target_));
        return *source_.get_route_out(0);
    }

    qvl_test_widget source_;
    qvl_test_widget target_;
};
