#pragma once
// A playing SWF movie: its display list at the current frame, its clock,
// the mouse state and a plain table of variables. Draws with OpenGL into the
// current target.
#include "platform/qvl_swfdefinition.h"

#include <map>
#include <memory>
#include <string>

class qvl_swfinstance {
public:
    explicit qvl_swfinstance(std::shared_ptr<qvl_swfdefinition> movie);

    // Shows frame (from 0; past the end: the last frame).
    void goto_frame(int frame);
    // Moves on by the movie's frame rate; passing the last frame loops.
    void advance(float seconds);
    bool has_looped() const { return looped; }
    void restart();
    int current_frame() const { return frame; }

    void set_display_viewport(int x, int y, int width, int height);
    // Draws the background and the display list (stencil buffer needed),
    // movie top at the viewport's top edge.
    void display();

    void notify_mouse_state(int x, int y, int buttons);
    void set_variable(const std::string& path, const std::string& value);
    std::string get_variable(const std::string& path) const;

    int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;

private:
    struct placed {
        uint16_t character = 0;
        qvl_swfmatrix matrix;
        qvl_swfcxform cxform;
    };

    void apply(const qvl_swfplace& change);
    void draw_shape(const qvl_swfshape& shape, const qvl_swfcxform& cxform) const;

    std::shared_ptr<qvl_swfdefinition> movie;
    std::map<uint16_t, placed> display_list; // by depth
    std::map<std::string, std::string> variables;
    int frame = -1;
    float time_in_frame = 0;
    bool looped = false;
    int viewport[4] = {0, 0, 1, 1};
};
