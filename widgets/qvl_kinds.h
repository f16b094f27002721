#pragma once
// The kind codes that qvl_widget::get_type returns, one table for every
// widget class of the program. A new widget class takes the code of its group
// here (or a new one); the widget base only reads the codes through the
// properties at the end.

enum qvl_kind : int {
    // qvl_button and the plain buttons: qvl_maximizebutton, qvl_minimizebutton,
    // qvl_deletebutton, qvl_addbutton, qvl_subtractbutton, qvl_playbutton,
    // qvl_arrowbutton, qvl_skiptonextbutton, qvl_stepnextbutton,
    // qvl_stepprevbutton, qvl_stepfirstbutton, qvl_pausebutton, qvl_textbutton,
    // qvl_filenamebutton, qvl_editabletextbutton, qvl_texturedbutton,
    // qvl_playlistrowcomment, qvl_internalvalueforwarding_textbutton
    qvl_kind_button = 1,
    // qvl_slider, qvl_layerslider, qvl_slider_ext
    qvl_kind_slider = 3,
    // qvl_linksunten (the audio and beat panel)
    qvl_kind_linksunten = 4,
    qvl_kind_layermanager = 5,
    qvl_kind_layer = 6,
    qvl_kind_render = 7,
    // qvl_patch, qvl_recastpatch
    qvl_kind_patch = 8,
    qvl_kind_set = 9,
    qvl_kind_editor = 10,
    qvl_kind_track = 11,
    // qvl_choice, qvl_openpanelchoice, qvl_toggleabletextbutton,
    // qvl_mousesensitive_texture_button
    qvl_kind_choice = 12,
    qvl_kind_trackmanager = 13,
    qvl_kind_preloadclip = 14,
    qvl_kind_preloadbutton = 15,
    qvl_kind_layerpreviewbutton = 16,
    qvl_kind_programmablemap = 17,
    qvl_kind_mapfacet = 19,
    qvl_kind_spinctrl = 20,
    qvl_kind_choice2 = 21,
    qvl_kind_scrollbar = 22,
    // qvl_panel, qvl_notebookpanel<qvl_keystone2>
    qvl_kind_panel = 23,
    qvl_kind_playlist = 24,
    qvl_kind_playlistcontainer = 26,
    qvl_kind_playlistitem = 27,
    qvl_kind_intcontrol = 28,
    qvl_kind_compressionprogress = 29,
    qvl_kind_keystone2 = 30,
    qvl_kind_keystone2pivot = 31,
    qvl_kind_keystone2pivotcontrol = 32,
    // qvl_keystone2element and the grabbers qvl_keystone2grabber,
    // qvl_keystone2grabber_ipsink, qvl_keystone2grabber_uvra
    qvl_kind_keystone2element = 33,
    // qvl_keystone2elementcontrol, qvl_keystone2grabbercontrol_dmx,
    // qvl_keystone2grabbercontrol_ip, qvl_keystone2grabbercontrol_uvra
    qvl_kind_keystone2elementcontrol = 34,
    qvl_kind_colorpicker = 35,
    qvl_kind_colormatrix_control = 36,
    qvl_kind_bitmask = 37,
    // qvl_commandreceiver, qvl_commandreceiver_delayed, qvl_valueforwarder<qvl_pivot>
    qvl_kind_commandreceiver = 38,
    qvl_kind_navigator = 39,
    qvl_kind_animationcontroller = 40,
    qvl_kind_splinecontrol = 41,
    qvl_kind_preloadbank = 42,
    // qvl_preloadspacebase, qvl_animatedpreloadplace
    qvl_kind_preloadspace = 43,
    qvl_kind_zoompanctrl = 44,
    qvl_kind_sequencer = 45,
    qvl_kind_timeline = 46,
    qvl_kind_timelinesection = 47,
    qvl_kind_timeline_navigator = 48,
    qvl_kind_patchreceiving_textbutton = 49,
    qvl_kind_sequence_container = 50,
    qvl_kind_sequence = 51,
    // qvl_pivot, qvl_panelresizerpivot, qvl_selectablepivot<qvl_keystone2element>,
    // qvl_selectablepivot<qvl_keystone2pivot>
    qvl_kind_pivot = 53,
    qvl_kind_route = 54,
    qvl_kind_clip = 55,
};

// Pivots, routes and clips move with the pointer while dragged, so the widget
// under the pointer is looked for behind them.
inline bool kind_moves_with_pointer(int kind)
{
    return kind > qvl_kind_sequence;
}

// Buttons, sliders and choices show their labels as given, untranslated.
inline bool kind_keeps_label_untranslated(int kind)
{
    return kind == 1 || kind == 2 || kind == qvl_kind_slider || kind == qvl_kind_choice;
}

// Kinds that show the drag marker at the pointer while they are dragged away.
inline bool kind_shows_drag_marker(int kind)
{
    switch (kind) {
    case qvl_kind_button:
    case qvl_kind_slider:
    case qvl_kind_layer:
    case qvl_kind_patch:
    case qvl_kind_preloadclip:
    case qvl_kind_layerpreviewbutton:
    case qvl_kind_mapfacet:
    case 25:
    case qvl_kind_playlistitem:
        return true;
    default:
        return false;
    }
}

// Kinds whose drag draws a line to a slider under the pointer while Shift is
// held (the start of a route).
inline bool kind_draws_route_line(int kind)
{
    return kind == qvl_kind_slider || kind == qvl_kind_mapfacet;
}
