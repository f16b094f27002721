#pragma once
// The output stage as the layers below the mixer see it: effects sample its
// history and its luminance, clips fade their sound with its opacity, live
// capture shows the virtual output, the keystone editor previews the output.
// The output stage links itself here while it exists; main thread only.
#include <GL/glew.h>

#include <cstdint>

class qvl_output_stage {
public:
    // The output stage; none before the object graph builds it.
    static qvl_output_stage* instance() { return instance_; }

    // The composite before the keystone pass, or the keystoned output.
    virtual GLuint output_texture(bool composite) const = 0;
    // The output of n frames ago.
    virtual GLuint history_texture(int64_t n) = 0;
    virtual GLuint virtual_output_texture() const = 0;
    // The running mean of the measured luminance; asks for the next
    // measurement.
    virtual float averaged_luminance() = 0;
    virtual float opacity() const = 0;

protected:
    virtual ~qvl_output_stage() = default;
    void link() { instance_ = this; }
    void unlink()
    {
        if (instance_ == this)
            instance_ = nullptr;
    }

private:
    static inline qvl_output_stage* instance_ = nullptr;
};
