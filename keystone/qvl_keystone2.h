#pragma once
// The keystone editor of the editor's keystone tab, a document of its own
// ("*.qvlkeystone2"). Its surfaces, pivots, panels and file format are still
// to come: until then it has no elements, its output is the composite
// unwarped, and it reads and writes no keystone file: a load or save is
// reported and fails, changing nothing. A packed show therefore holds no
// keystone entry. Main thread only.
#include "app/qvl_filesaveable.h"
#include "io/qvl_iolistener.h"
#include "widgets/qvl_ptr.h"
#include "widgets/qvl_widget.h"

class qvl_keystone2element;

class qvl_keystone2 : public qvl_widget, public qvl_filesaveable, public qvl_iolistener {
public:
    qvl_keystone2();

    // The keyboard while the keystone tab is shown: the key code and value
    // go to on_key; always handled.
    bool on_io_event(int key_a, int key_b, qvl_iovalue value, int source) override;
    // On the release of an arrow key the pivots being dragged move by one
    // pixel of the render size that way (ten with Shift held); Control with
    // an arrow steps through an element's pivots, of which there are none
    // yet. Presses do nothing.
    void on_key(int key_code, float value);

    int get_type() const override { return qvl_kind_keystone2; }

    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;

    // The element of the kind ("element", "softedge" or "grabber") with the
    // index (from 0) among the elements of that kind; empty when there is
    // none.
    qvl_ptr<qvl_keystone2element> find_element(const wxString& kind, int index) const;

    // Draws the keystone output of the composite bound on texture unit 0
    // (its used part u x v) into the bound render target, over the unit
    // square: with no elements, the composite as it is.
    static void render_output(float u, float v);

    // The side panels of the keystone tab; none exists yet.
    void show_uvra_grabber_panel() {}
    void show_network_grabber_panel() {}
    void show_dmx_grabber_panel() {}
    void show_element_panel() {}
    void show_pivot_panel() {}

    // Element editing; there are no elements to edit yet.
    void delete_element(const qvl_ptr<qvl_keystone2element>&) {}
    void duplicate_selected_element() {}
    void move_selected_elements(int) {}
};
