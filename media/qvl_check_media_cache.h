#pragma once
// The cache check of a file-cached medium (a picture sequence) while it
// opens: looks for the chunk file of every 50 frames in the medium's cache
// folder and tells the medium whether its cache is complete.
class qvl_cached_media;

// Whether the medium may go on opening. The medium's size, frame count and
// cache folder must be known. Missing chunks are not compressed here: the
// compression settings dialog, which would queue them, is not part of the
// program yet, so the answer is true whenever the check has run.
bool check_media_cache(qvl_cached_media& medium);
