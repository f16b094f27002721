#pragma once
// Every number the program reads from its settings file, with its default
// and its range: what the program can hold and draw; and every network
// address or host and list of numbers it reads, with its default and its
// form. The store
// replaces a stored value beyond its range or not of its form (or no
// number) by the default, with one line in the log; the settings dialogs
// take their fields' ranges and forms from here. Values are in the units the program stores (pixels,
// milliseconds, indices of a choice, degrees, ...).
#include "core/qvl_ranged_setting.h"
#include "core/qvl_text_setting.h"

namespace qvl_ranges {

// The most tracks the mixer builds at a start, and so the most a patch of a
// set holds.
inline constexpr int most_tracks = 4;

// The main window: specified geometry, and where it was left ("last").
extern const qvl_int_setting main_x;
extern const qvl_int_setting main_y;
extern const qvl_int_setting main_width;
extern const qvl_int_setting main_height;
extern const qvl_int_setting main_last_x;
extern const qvl_int_setting main_last_y;
extern const qvl_int_setting main_last_width;
extern const qvl_int_setting main_last_height;
// The output window and the size the output is drawn at.
extern const qvl_int_setting output_x;
extern const qvl_int_setting output_y;
extern const qvl_int_setting output_width;
extern const qvl_int_setting output_height;
extern const qvl_int_setting render_width;
extern const qvl_int_setting render_height;
// Where dialogs open: "/dialog<name>/" and the file dialogs' "<name>posx".
extern const qvl_int_setting dialog_x;
extern const qvl_int_setting dialog_y;
extern const qvl_int_setting file_dialog_x;
extern const qvl_int_setting file_dialog_y;

// Start-up, layers, tracks, sets, preload and playlist.
extern const qvl_int_setting wheel_sensitivity;
extern const qvl_int_setting track_count;
extern const qvl_text_setting layer_positions;
extern const qvl_int_setting layer_fade_in;
extern const qvl_double_setting layer_fade_in_value;
extern const qvl_int_setting track_fade_in;
extern const qvl_int_setting scale_mode;
extern const qvl_int_setting repeat_mode;
extern const qvl_double_setting latitude;
extern const qvl_double_setting longitude;
extern const qvl_int_setting suntimes_offset;
extern const qvl_int_setting editor_tab;
extern const qvl_int_setting start_set;
extern const qvl_int_setting sdi_safe_area;
extern const qvl_int_setting sdi_data_format;
extern const qvl_int_setting sdi_signal_format;
extern const qvl_int_setting sdi_sync_source;
extern const qvl_int_setting sdi_sync_type;
extern const qvl_int_setting preload_rows;
extern const qvl_int_setting preload_columns;
extern const qvl_int_setting playlist_columns;
extern const qvl_int_setting playlist_rows;
extern const qvl_int_setting playlist_longest_fade;
extern const qvl_int_setting playlist_fade_step;

// Performance and stability.
extern const qvl_int_setting framerate;
extern const qvl_int_setting keystone_multisampling;
extern const qvl_int_setting frame_mode;
extern const qvl_int_setting texture_filter;
extern const qvl_int_setting video_seconds_ahead;
extern const qvl_int_setting progress_delay_ms;
extern const qvl_int_setting history_depth;
extern const qvl_int_setting luminance_queue;
extern const qvl_int_setting clip_pool_size;
extern const qvl_int_setting layer_pool_size;
extern const qvl_int_setting scene3ds_edge;
extern const qvl_double_setting system_gamma;
extern const qvl_int_setting log_level;
extern const qvl_int_setting run_count;
extern const qvl_int_setting error_repeats;
extern const qvl_int_setting errors_reported;

// Media.
extern const qvl_int_setting text_background_alpha;
extern const qvl_int_setting text_foreground_red;
extern const qvl_int_setting text_foreground_green;
extern const qvl_int_setting text_foreground_blue;
extern const qvl_int_setting text_background_red;
extern const qvl_int_setting text_background_green;
extern const qvl_int_setting text_background_blue;
extern const qvl_int_setting text_horizontal_alignment;
extern const qvl_int_setting text_vertical_alignment;
extern const qvl_int_setting text_offset_horizontal;
extern const qvl_int_setting text_offset_vertical;
extern const qvl_int_setting text_layer;
extern const qvl_int_setting text_track;
extern const qvl_int_setting picture_texture_bytes;
extern const qvl_int_setting picture_shrink;
extern const qvl_int_setting picture_largest_edge;
extern const qvl_int_setting sequence_shrink;
extern const qvl_int_setting sequence_largest_edge;
extern const qvl_int_setting swf_frame_limit;
extern const qvl_int_setting swf_player;
extern const qvl_int_setting jitter_bridges;
extern const qvl_int_setting preloaded_decoders;
extern const qvl_int_setting live_frame_queue;
extern const qvl_int_setting live_fps;
extern const qvl_int_setting live_width;
extern const qvl_int_setting live_height;
extern const qvl_int_setting compression_quality;
extern const qvl_int_setting compression_fps;
extern const qvl_int_setting cache_mode;
extern const qvl_int_setting memory_fixed_mb;
extern const qvl_int_setting memory_relative_percent;

// Input and output devices.
extern const qvl_int_setting osc_receive_port;
extern const qvl_int_setting osc_send_port;
extern const qvl_int_setting osc_reply_port;
extern const qvl_int_setting osc_serial_port;
extern const qvl_text_setting osc_listen_address;
extern const qvl_text_setting osc_send_host;
extern const qvl_text_setting osc_reply_host;
extern const qvl_text_setting osc_broadcast_host;
extern const qvl_text_setting artnet_interface;
extern const qvl_int_setting artnet_port;
extern const qvl_int_setting artnet_subnet;
extern const qvl_int_setting artnet_verbose;
extern const qvl_int_setting dmx_merge_mode;
extern const qvl_int_setting dmx_patch_delay_ms;
extern const qvl_int_setting midi_input_buffer;
extern const qvl_int_setting tuio_taps;
extern const qvl_int_setting script_time_limit_ms;
extern const qvl_int_setting script_memory_limit_mb;
extern const qvl_text_setting uvra_host;
extern const qvl_int_setting uvra_port;
extern const qvl_int_setting rtp_base_port;
extern const qvl_int_setting io_dialog_device;
extern const qvl_int_setting io_dialog_line;
extern const qvl_int_setting mapping_config;
extern const qvl_int_setting time_warp_start;
extern const qvl_int_setting time_warp_step;
extern const qvl_int_setting audio_bands;
extern const qvl_double_setting audio_damping;
extern const qvl_int_setting beat_source;
extern const qvl_int_setting audio_output_device;
extern const qvl_int_setting audio_input_device;
extern const qvl_int_setting audio_sample_rate;
extern const qvl_double_setting audio_latency;
extern const qvl_int_setting audio_sync;
extern const qvl_double_setting audio_skew_seconds;
extern const qvl_text_setting update_server;
extern const qvl_int_setting update_attempts;
extern const qvl_int_setting update_pause_ms;

} // namespace qvl_ranges
