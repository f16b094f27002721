#pragma once
// The display lost: the X server went away, or it closed the program's
// connection (xkill, a desktop's force quit). The toolkit's own answer ends
// the process at once, writing nothing. The handler given here runs in its
// place, on the thread that met the loss, while no further request reaches
// the display; it ends the process itself (should it return, the process
// ends with status 1).
using qvl_display_loss_handler = void (*)();

// Call once the toolkit has opened its display.
void on_display_loss(qvl_display_loss_handler handler);
