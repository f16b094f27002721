#pragma once
// The commands of the settings menu, each in the common frame of the
// settings dialogs; the menu's password gate has passed before any runs.

void qvl_run_io_settings();
void qvl_run_stability_settings();
void qvl_run_filecache_settings();
void qvl_run_about_box();
void qvl_run_media_settings();
void qvl_run_window_settings();
void qvl_run_shader_settings();
