#pragma once
// The time master that the decoder threads of a video consumer follow: where
// the picture should be, whether the player has just jumped, how loud its
// sound is and on which output channel it goes. Clips are the one kind of
// master. Every operation may be called from any thread.
class qvl_syncmaster {
public:
    qvl_syncmaster() = default;
    virtual ~qvl_syncmaster() = default;
    qvl_syncmaster(const qvl_syncmaster&) = delete;
    qvl_syncmaster& operator=(const qvl_syncmaster&) = delete;

    virtual double get_gain() = 0;
    // The setting "/audiomanager/syncmaster/" audio_skew_default_in_seconds
    // (default 0, written back when missing), read on every call.
    virtual double get_audio_skew();
    // The play position in ms, the ms to restart from after a jump (-1: no
    // jump) and the current frame; a master without picture leaves the frame.
    virtual void get_sync_times(double& position_ms, double& restart_ms, double& current_frame) = 0;
    // The 0-based audio output channel.
    virtual int get_channel() = 0;
};
