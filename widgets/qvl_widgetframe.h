#pragma once
// The widget toolkit's entry points for the main canvas: the GUI step of
// every frame and the canvas's mouse events.

// Idle timers, the registry's frame pass (deletions, updates, drawing with
// the recording of hit rectangles), frame statistics, the frame-rate overlay
// and the drag feedback of the captured widget. Called once per frame with
// the GUI projection loaded, after the hit list was emptied.
void run_widget_frame();

// button 0 left, 1 middle, 2 right, -1 for moves and drags; state code of
// qvl_mouseevent; x, y in canvas pixels from the top left. Nothing happens
// while there is no widget registry.
void dispatch_mouse_event(int button, int state, int x, int y);
