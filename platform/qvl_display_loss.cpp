#include "platform/qvl_display_loss.h"

#include <X11/Xlib.h>

#include <unistd.h>

namespace {

// The status of a process that lost its display, as the toolkit ends it.
const int display_lost_status = 1;

qvl_display_loss_handler loss_handler = nullptr;

int on_input_output_error(Display*)
{
    if (loss_handler)
        loss_handler();
    _exit(display_lost_status);
}

} // namespace

void on_display_loss(qvl_display_loss_handler handler)
{
    loss_handler = handler;
    XSetIOErrorHandler(on_input_output_error);
}
