#include "playlist/qvl_playlist.h"
