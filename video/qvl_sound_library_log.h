#pragma once
// The sound libraries' own messages (ALSA's error handler, JACK's error and
// information functions) go to the program's log at its lowest level, the
// debug level, which the program does not show: probing the devices of a
// machine without a sound card or a sound server says a lot that the user
// cannot act on. Set once per process, before the libraries start.
void route_sound_library_messages();
