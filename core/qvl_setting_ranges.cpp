/*
 * Defines the settings that the store checks its file against: a path and key to find the value,
 * the default, and either a numeric range or, for texts, a function that judges the form and the
 * words that name it. A reader passes one of these objects to qvl_settings::get, which returns the
 * stored value when it fits and otherwise writes the default in its place. Limits shared by
 * several entries are the constants at the top. The extern declarations in the header give these
 * const objects external linkage; without them other files could not link to them.
 */
#include "core/qvl_setting_ranges.h"

#include "core/qvl_text_forms.h"

#include <climits>

namespace {

// A window's place on the X screen: the protocol's 16-bit coordinates.
const int least_coordinate = -32768;
const int most_coordinate = 32767;
// A side of a window or of the drawn output: the textures and read-back
// buffers of the output have its size, and a side beyond this takes more
// memory than the program can hold.
const int most_side = 8192;
// A fade or a delay in milliseconds: a day.
const int most_milliseconds = 86400000;
// Network ports.
const int least_user_port = 1024;
// The largest 16-bit port number. Ports below least_user_port need special rights on Unix-like
// systems.
const int most_port = 65535;
// A colour channel or an opacity of 8 bits.
const int most_channel = 255;
// A counter the program keeps.
const int most_count = INT_MAX;
// Degrees of a place on the earth.
const double most_latitude = 90;
// Used with both signs, so the ranges run from -90 to 90 and from -180 to 180.
const double most_longitude = 180;

// The forms of texts in words, as the log and the dialogs name them.
const char* const ipv4_address = "an IPv4 address a.b.c.d";
// These words follow "not" in the store's log line (holds "x", not a host name ...), so a new form
// has to read well in that place.
const char* const host = "a host name or an IPv4 address a.b.c.d";

} // namespace

namespace qvl_ranges {

// The values go by position: path, key, default, least, most. The last three are all numbers, so
// two of them swapped would still compile. The default has to lie within the range, or the store
// would write a value that it refuses at the next reading.
const qvl_int_setting main_x{"/windows/main/", "posX", 100, least_coordinate, most_coordinate};
const qvl_int_setting main_y{"/windows/main/", "posY", 100, least_coordinate, most_coordinate};
const qvl_int_setting main_width{"/windows/main/", "sizeX", 1024, 10, most_side};
const qvl_int_setting main_height{"/windows/main/", "sizeY", 650, 10, most_side};
// The place where the window was left has its own keys beside the specified one, so storing one
// does not overwrite the other.
const qvl_int_setting main_last_x{"/windows/main/", "lastposX", 100, least_coordinate, most_coordinate};
const qvl_int_setting main_last_y{"/windows/main/", "lastposY", 100, least_coordinate, most_coordinate};
const qvl_int_setting main_last_width{"/windows/main/", "lastsizeX", 1024, 10, most_side};
const qvl_int_setting main_last_height{"/windows/main/", "lastsizeY", 650, 10, most_side};
const qvl_int_setting output_x{"/windows/out/", "posX", 50, least_coordinate, most_coordinate};
const qvl_int_setting output_y{"/windows/out/", "posY", 50, least_coordinate, most_coordinate};
const qvl_int_setting output_width{"/windows/out/", "sizeX", 320, 1, most_side};
const qvl_int_setting output_height{"/windows/out/", "sizeY", 240, 1, most_side};
// The drawn size starts out equal to the output window's size but has its own keys, so either can
// change without the other.
const qvl_int_setting render_width{"/windows/out/", "rendersizeX", 320, 1, most_side};
const qvl_int_setting render_height{"/windows/out/", "rendersizeY", 240, 1, most_side};
// The name given to get takes the place of the "*": with the name "colour" the path becomes
// "/dialogcolour/", and one entry serves all dialogs.
const qvl_int_setting dialog_x{"/dialog*/", "posx", 50, least_coordinate, most_coordinate};
const qvl_int_setting dialog_y{"/dialog*/", "posy", 50, least_coordinate, most_coordinate};
// Here the mark is in the key, so the name "open" gives "openposx". All the file dialogs share one
// element. The path has no slashes, which makes no difference to the store, as it splits the path
// at slashes and skips empty parts.
const qvl_int_setting file_dialog_x{"filedialogproperties", "*posx", 10, least_coordinate, most_coordinate};
const qvl_int_setting file_dialog_y{"filedialogproperties", "*posy", 10, least_coordinate, most_coordinate};

const qvl_int_setting wheel_sensitivity{"/windows/misc/", "fadersensivity", 50, 1, 1000};
// The upper limit comes from the header's most_tracks, so a change there widens or narrows this
// range with it.
const qvl_int_setting track_count{"/windows/misc/", "track_count", 2, 1, most_tracks};
// The position presets of a layer's scale modes.
const qvl_text_setting layer_positions{"/windows/misc/", "layer_default_layerpos",
                                       "0,0,1024,768/XGA 1\n1024,0,1024,768/XGA 2\n2048,0,1024,768/XGA 3",
                                       qvl_is_position_list,
                                       "lines of four whole numbers x,y,width,height, each with /name after it or "
                                       "not"};
const qvl_int_setting layer_fade_in{"/windows/misc/", "layer_default_fadein", 500, 0, 100000};
const qvl_double_setting layer_fade_in_value{"/windows/misc/", "layer_default_fadein_value", 1, 0, 1};
const qvl_int_setting track_fade_in{"/windows/misc/", "track_default_fadein", 2000, 0, 30000};
// An index of a choice, here 0 to 3. When a choice is added, the most has to rise too, or the
// store replaces the new index by the default. The same holds for the other indices below.
const qvl_int_setting scale_mode{"/windows/misc/", "scalemode", 0, 0, 3};
const qvl_int_setting repeat_mode{"/windows/misc/", "repeatmode", 0, 0, 3};
// The negated constants make both ranges symmetric around 0, and both ends belong to them.
const qvl_double_setting latitude{"/windows/misc/", "latitude", 52.5, -most_latitude, most_latitude};
const qvl_double_setting longitude{"/windows/misc/", "longitude", 13.5, -most_longitude, most_longitude};
const qvl_int_setting suntimes_offset{"/windows/misc/", "suntimes_trigger_offset", 0, -180, 180};
const qvl_int_setting editor_tab{"/windows/misc/editor", "last_active_tab", 0, 0, 4};
const qvl_int_setting start_set{"/windows/defaultset/", "type", 1, 0, 2};
const qvl_int_setting sdi_safe_area{"/windows/sdi/", "safe_area", 0, 0, 2};
const qvl_int_setting sdi_data_format{"/windows/sdi/", "dataformat", 0, 0, 14};
const qvl_int_setting sdi_signal_format{"/windows/sdi/", "signal_format", 0, 0, 28};
const qvl_int_setting sdi_sync_source{"/windows/sdi/", "sync_source", 0, 0, 2};
const qvl_int_setting sdi_sync_type{"/windows/sdi/", "sync_type", 0, 0, 2};
const qvl_int_setting preload_rows{"/windows/misc/preload", "rows", 5, 1, 100};
const qvl_int_setting preload_columns{"/windows/misc/preload", "cols", 3, 1, 10};
const qvl_int_setting playlist_columns{"/windows/misc/playlistgrid", "cols", 3, 1, 10};
const qvl_int_setting playlist_rows{"/windows/misc/playlistgrid", "rows", 20, 1, 1000};
// The default is 100000 ms, or 100 seconds, and the most is a day. The least is 1, so a stored 0
// is replaced by the default.
const qvl_int_setting playlist_longest_fade{"/windows/misc/playlistgrid", "max_fade_time", 100000, 1,
                                            most_milliseconds};
const qvl_int_setting playlist_fade_step{"/windows/misc/playlistgrid", "max_fade_time_step", 250, 1,
                                         most_milliseconds};

const qvl_int_setting framerate{"/performance/", "framerate", 25, 1, 100};
const qvl_int_setting keystone_multisampling{"/performance/", "keystone_multisampling_size", 0, 0, 16};
const qvl_int_setting frame_mode{"/performance/", "perf_vj_or_mediaserver_mode", 0, 0, 1};
const qvl_int_setting texture_filter{"/performance/", "perf_render_nearest_or_linear", 0, 0, 1};
const qvl_int_setting video_seconds_ahead{"/performance/", "video_disk_seconds_loadahead", 8, 0, 10};
const qvl_int_setting progress_delay_ms{"/performance/", "millis_before_progress_dialog_showing_up", 0, 0,
                                        60000};
const qvl_int_setting history_depth{"/performance/engine/", "max_history_depth", 25, 0, 250};
const qvl_int_setting luminance_queue{"/performance/engine/", "output_luminance_averageing_queue", 5, 1, 1000};
const qvl_int_setting clip_pool_size{"/performance/clips/", "clip_pool_size", 10, 0, 100};
const qvl_int_setting layer_pool_size{"/performance/layer/", "layer_pool_size", 10, 0, 100};
const qvl_int_setting scene3ds_edge{"/performance/", "keystone_3ds_fbo_edgesize", 1024, 1, most_side};
// The range starts at 0.1, so a reader gets neither zero nor a negative gamma. With the default of
// 1 a power function leaves values as they are.
const qvl_double_setting system_gamma{"/performance/constants/", "system_gamma", 1, 0.1, 10};
const qvl_int_setting log_level{"/stability/", "loglevel", 1, 0, 3};
// The counters may use the whole positive range of int. The store reads numbers in 64 bits, so a
// stored 2147483648, one beyond INT_MAX, is recognised as too large and becomes 0 instead of
// wrapping to a negative count.
const qvl_int_setting run_count{"/stability/", "runcount", 0, 0, most_count};
const qvl_int_setting error_repeats{"/stability/", "lasterrcount", 0, 0, most_count};
const qvl_int_setting errors_reported{"/stability/", "allerrcount", 0, 0, most_count};

const qvl_int_setting text_background_alpha{"/media/text/", "text_bg_alpha", 255, 0, most_channel};
// The defaults give white text (255, 255, 255) on a black ground (0, 0, 0). The key names are the
// same for both colours; the path tells them apart.
const qvl_int_setting text_foreground_red{"/media/text/textFG", "col_r", 255, 0, most_channel};
const qvl_int_setting text_foreground_green{"/media/text/textFG", "col_g", 255, 0, most_channel};
const qvl_int_setting text_foreground_blue{"/media/text/textFG", "col_b", 255, 0, most_channel};
const qvl_int_setting text_background_red{"/media/text/textBG", "col_r", 0, 0, most_channel};
const qvl_int_setting text_background_green{"/media/text/textBG", "col_g", 0, 0, most_channel};
const qvl_int_setting text_background_blue{"/media/text/textBG", "col_b", 0, 0, most_channel};
const qvl_int_setting text_horizontal_alignment{"/media/text/", "text_Halignment", 1, 0, 2};
// Two choices here against three for the horizontal alignment, so an index of 2 is refused.
const qvl_int_setting text_vertical_alignment{"/media/text/", "text_Valignment", 1, 0, 1};
const qvl_int_setting text_offset_horizontal{"/media/text/", "text_anchorH", 0, 0, most_side};
const qvl_int_setting text_offset_vertical{"/media/text/", "text_anchorV", 20, 0, most_side};
// Indices from 0: the default 7 is the last of eight layers.
const qvl_int_setting text_layer{"/media/text/", "text_layer_pos", 7, 0, 7};
// Indices 0 to 3 fit the four tracks of most_tracks, but the 3 is written out here and does not
// follow a change of that constant.
const qvl_int_setting text_track{"/media/text/", "text_track_pos", 0, 0, 3};
// At four bytes a pixel the default 67108864 is a picture of 4096 x 4096. The most is 8192 * 8192
// * 4 = 268435456, which still fits an int; a larger most_side has to keep this product below
// INT_MAX.
const qvl_int_setting picture_texture_bytes{"/media/images/", "image_maxbytes_for_static_texture", 67108864, 1,
                                            most_side * most_side * 4};
const qvl_int_setting picture_shrink{"/media/images/", "shrink", 0, 0, 1};
const qvl_int_setting picture_largest_edge{"/media/images/", "maxedge", 1024, 64, 4096};
const qvl_int_setting sequence_shrink{"/media/imagesequences/", "shrink", 0, 0, 1};
const qvl_int_setting sequence_largest_edge{"/media/imagesequences/", "maxedge", 1024, 64, 4096};
const qvl_int_setting swf_frame_limit{"/media/swf/", "ASlimit", 10, 0, 100};
const qvl_int_setting swf_player{"/media/swf/", "handler", 0, 0, 1};
const qvl_int_setting jitter_bridges{"/media/jitter_bridges/", "open", 0, 0, 4};
const qvl_int_setting preloaded_decoders{"/media/ffmpeg/", "preloaded_decoders", 0, 0, 2};
const qvl_int_setting live_frame_queue{"/media/live/", "max_frame_queue", 5, 0, 100};
// 0 leaves the size or rate to the device.
const qvl_int_setting live_fps{"/media/live/*", "fps", 25, 0, 240};
// As with the rate, the "*" in the path takes the name given to get, so each name keeps its own
// size.
const qvl_int_setting live_width{"/media/live/*", "size_w", 640, 0, most_side};
const qvl_int_setting live_height{"/media/live/*", "size_h", 480, 0, most_side};
const qvl_int_setting compression_quality{"/compression/", "quality", 0, 0, 3};
const qvl_int_setting compression_fps{"/compression/", "framespersecond", 0, 0, 5};
const qvl_int_setting cache_mode{"/filecache/", "usecache", 2, 0, 2};
// In megabytes: the most, 1048576, is 1024 * 1024 MB, a terabyte.
const qvl_int_setting memory_fixed_mb{"/memory/fixed/", "amount", 512, 0, 1048576};
const qvl_int_setting memory_relative_percent{"/memory/relative/", "amount", 75, 1, 100};

// The three default ports differ from each other. A stored port below 1024 is refused and replaced
// by the default.
const qvl_int_setting osc_receive_port{"/osc/receiving/", "port", 7000, least_user_port, most_port};
const qvl_int_setting osc_send_port{"/osc/sending/", "port", 7001, least_user_port, most_port};
const qvl_int_setting osc_reply_port{"/osc/sendingreply/", "port", 7003, least_user_port, most_port};
const qvl_int_setting osc_serial_port{"/osc/rs232/", "comport_number", 1, 1, 64};
// Kept as a text and not as a number, because the accepted forms include a dotted address as well
// as -1 and a plain number.
const qvl_text_setting osc_listen_address{"/osc/receiving/", "address", "-1", qvl_is_listen_address,
                                          "-1 (every interface), an IPv4 address a.b.c.d or the address as a number"};
// The host may be followed by a subnet mask or a description (qvl_host_of).
const qvl_text_setting osc_send_host{"/osc/sending/", "address", "10.0.0.2", qvl_names_host, host};
const qvl_text_setting osc_reply_host{"/osc/sendingreply/", "address", "10.0.0.2", qvl_names_host, host};
const qvl_text_setting osc_broadcast_host{"/osc/broadcast/", "address", "10.0.0.2", qvl_names_host, host};
const qvl_text_setting artnet_interface{"/io/dmx/artnet/", "networkinterface", "2.0.0.2", qvl_is_ipv4_address,
                                        ipv4_address};
// The node's port is 8 bits: the universe within its sub-net and, beyond the
// first sixteen, the sub-nets above it.
const qvl_int_setting artnet_port{"/io/dmx/artnet/", "port", 0, 0, 255};
// Sixteen sub-nets of sixteen universes each. A port of 35 is 2 * 16 + 3: universe 3, two sub-nets
// above this one.
const qvl_int_setting artnet_subnet{"/io/dmx/artnet/", "subnet", 0, 0, 15};
const qvl_int_setting artnet_verbose{"/io/dmx/artnet/", "verbose", 0, 0, 1};
const qvl_int_setting dmx_merge_mode{"/io/dmx/", "dmx_merge_mode", 0, 0, 4};
const qvl_int_setting dmx_patch_delay_ms{"/io/dmx/", "patchloadingdelay", 50, 0, 60000};
const qvl_int_setting midi_input_buffer{"/io/midi/devices/", "inputbuffersize", 4096, 1, 1048576};
const qvl_int_setting tuio_taps{"/io/tuio", "max_tap_count", 5, 1, 100};
const qvl_int_setting script_time_limit_ms{"/io/script/", "time_limit_ms", 50, 1, most_milliseconds};
// The most, 4095 MB, is 4293918720 bytes, which still fits an unsigned 32-bit number; 4096 MB
// would not.
const qvl_int_setting script_memory_limit_mb{"/io/script/", "memory_limit_mb", 64, 8, 4095};
const qvl_text_setting uvra_host{"/io/uvra/", "server_host", "localhost", qvl_is_host, host};
// The range starts at 1 and not at least_user_port, so ports below 1024 are accepted here.
const qvl_int_setting uvra_port{"/io/uvra/", "server_port", 9321, 1, most_port};
// The most is 65534, so that the port after the base port still exists; RTP by convention uses the
// next port for its control packets.
const qvl_int_setting rtp_base_port{"/io/rtp", "base_port", 8888, 1, most_port - 1};
const qvl_int_setting io_dialog_device{"/io/dialogsettings/", "lastopen", 0, 0, 5};
const qvl_int_setting io_dialog_line{"/io/dialogsettings/", "lastselected", 0, 0, most_count};
// The whole path is the name given to get, so each name has its own current configuration.
const qvl_int_setting mapping_config{"/*/", "currentconfig", 0, 0, 1000};
const qvl_int_setting time_warp_start{"/io/dialog_timewarp/", "starttimetype", 0, 0, 1};
const qvl_int_setting time_warp_step{"/io/dialog_timewarp/", "steptype", 0, 0, 2};
const qvl_int_setting audio_bands{"/generators/", "audiocontrols", 16, 2, 256};
const qvl_double_setting audio_damping{"/generators/", "dampvalue", 0.5, 0, 1};
const qvl_int_setting beat_source{"/generators/", "beatdetectiontype", 0, 0, 2};
// -1 is both the default and the least, so it passes as a stored value beside the indices from 0.
const qvl_int_setting audio_output_device{"/audiomanager/out/", "device", -1, -1, 1024};
const qvl_int_setting audio_input_device{"/audiomanager/in/", "device", -1, -1, 1024};
const qvl_int_setting audio_sample_rate{"/audiomanager/out/", "samplerate", 0, 0, 384000};
const qvl_double_setting audio_latency{"/audiomanager/out/", "latency", 0, 0, 10};
const qvl_int_setting audio_sync{"/audiomanager/audioemitter/", "synctype", 2, 0, 2};
// In seconds, and signed, so the skew can go ten seconds either way.
const qvl_double_setting audio_skew_seconds{"/audiomanager/syncmaster/", "audio_skew_default_in_seconds", 0, -10,
                                            10};
// Empty: no update server, and no check.
const qvl_text_setting update_server{"/update/", "server", "", qvl_is_host_and_port,
                                     "a host name or an IPv4 address, with :port or without"};
const qvl_int_setting update_attempts{"/update/", "attempts", 5, 1, 100};
// The default pause is 5 seconds and the longest 10 minutes; 0 is accepted too.
const qvl_int_setting update_pause_ms{"/update/", "retry_pause_ms", 5000, 0, 600000};

} // namespace qvl_ranges
