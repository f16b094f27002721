#pragma once
// The computer keyboard as an input device (mapping name
// "keyboardmappings"). Every key press and release that reaches the main
// canvas becomes an event (modifiers, key code) with the value 1 for a press
// and 0 for a release: the modifiers are 1 for Shift plus 2 for Control (Alt
// is not one of them), the key code is the windowing library's, letters
// lower-cased by the canvas. Shift and Control alone post nothing.
//
// A held key is one press: its auto-repeat posts nothing more, whatever
// modifiers change meanwhile, and its release ends the event its press
// began, under the modifiers it went down with. Keys still held when the
// canvas loses the keyboard focus are released then.
//
// Main thread only.
#include "io/qvl_iobase.h"

#include <map>

class wxKeyEvent;

class qvl_iokeyboard : public qvl_iobase {
public:
    // The modifier bits of the first key.
    enum modifier : int {
        modifier_shift = qvl_iolistener::modifier_shift,
        modifier_control = qvl_iolistener::modifier_control,
    };

    qvl_iokeyboard();

    // A key of the main canvas went down (down true) or up. Nothing in kiosk
    // mode or while a spin control holds the keyboard focus.
    void on_key_event(const wxKeyEvent& event, bool down);
    // The press and release as on_key_event takes them.
    void on_key(int key_code, int modifiers, bool down);
    // Releases every key that is held.
    void release_held_keys();

    wxString device_name() const override { return "Keyboard"; }
    // "(shift+)", then "(ctrl+)", then the key's name or its character;
    // "--/--" for no key.
    wxString key_to_text(int key_a, int key_b) const override;
    // The prefixes in the order key_to_text writes them, then a key name or
    // the first character of the rest; "--/--" is no key.
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
    // The key names, in their order.
    wxArrayString event_suggestions() const override;

private:
    void fill_key_names();

    // Key names ("(return)", "(f1)", ...) and their codes, both ways.
    std::map<wxString, int> key_names_;
    std::map<int, wxString> code_names_;
    // The held keys: key code -> the modifiers it went down with.
    std::map<int, int> held_;
};

// The keyboard device of the object graph; none while it does not exist.
extern qvl_iokeyboard* the_keyboard_device;
