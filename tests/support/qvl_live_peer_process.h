#pragma once
// The program on the other side of a live source (tests/support/livepeer),
// run as a process of its own: once to the end (the jitter plug-in, a video
// bridge writer), as a frame-sharing server that publishes frames while it
// runs, or as the jitter plug-in stepping one frame at a time.
#include <sys/types.h>

#include <string>
#include <vector>

class qvl_live_peer_process {
public:
    // Runs the peer with the arguments to its end; its exit status, -1 when
    // it could not run or ended by a signal.
    static int run(const std::vector<std::string>& arguments);

    // A frame-sharing server of the application and server name.
    qvl_live_peer_process(const std::string& application, const std::string& server);
    // The jitter bridge's plug-in, its box placed on the channel.
    explicit qvl_live_peer_process(int jitter_channel);
    // Ends the peer (a server's frame file goes with it) and waits for it.
    ~qvl_live_peer_process();
    qvl_live_peer_process(const qvl_live_peer_process&) = delete;
    qvl_live_peer_process& operator=(const qvl_live_peer_process&) = delete;

    // Publishes a frame of the size and colour; true once the server says it
    // has (within a generous bound).
    bool publish(int width, int height, int red, int green, int blue);
    // Hands the plug-in one matrix of the size, row stride in bytes (0:
    // packed rows) and colour: the sink's result ("0", or its four
    // characters); empty when the peer did not answer.
    std::string step(int width, int height, int row_stride, int red, int green, int blue);

private:
    void start(const std::vector<std::string>& arguments);
    // Writes the line and reads the peer's answer line, without its end.
    std::string ask(const std::string& line);

    pid_t child_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};
