#pragma once
// The codes every operation of the video file decoder answers; 0 is success.
namespace fobs {

using ReturnCode = int;

enum : ReturnCode {
    OkCode = 0,                 // "Ok"
    FormatUnsupported = 2,      // "Format is not supported"
    NoVideoStream = 3,          // "No video stream found"
    CodecUnsupported = 4,       // "Codec unsupported"
    VideoEndReached = 5,        // "Video end reached"
    FrameBufferEmpty = 9,       // "Frame buffer is empty"
    MemoryError = 10,           // "Memory error"
    NotInitialized = 11,        // "Not initialized"
    GenericError = 12,          // "Generic error"
    FileOpenError = 13,         // "File open error"
    BadArguments = 14,          // "Incorrect arguments"
    AlreadyInitialized = 15,    // "Already initialized"
    NoFrame = 18                // "No frame"
};

} // namespace fobs
