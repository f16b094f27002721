#pragma once
// What the shell calls in the widget toolkit while it builds the object
// graph, hands on the main canvas's events and tears the graph down.
class wxKeyEvent;
class wxMouseEvent;

// Object graph.
void create_gl_text();            // the GL text renderer
void acquire_receiver_registry(); // the mouse-event receivers
void create_skin();
void destroy_skin();
void destroy_gl_text();
void release_receiver_registry();

// Main canvas.
void dispatch_to_receivers(wxMouseEvent& event);
void store_all_screen_rects();   // panels
void clear_focused_spinctrl();
void give_key_to_spinctrl(wxKeyEvent& event);
