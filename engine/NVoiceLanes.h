#pragma once

#include <cstdint>

// The voices read, interpolate and scale the samples of a chunk several at a time: four
// with SSE2 on every x86-64 processor, eight with AVX2 and sixteen with AVX-512 where the
// processor has them. The width is chosen once at start-up; every width gives the same
// values, bit for bit.

// The most samples one step of the lane work takes: the chunk's arrays hold this many
// entries past their samples.
constexpr int maxVoiceLanes = 16;

// [any] The samples the voices take per step: 16 where the processor has AVX-512 (with
// its byte and word instructions), 8 where it has AVX2, else 4; NSP_VOICE_LANES=4 or 8 in
// the environment at start-up keeps at most that many (to compare the widths).
int voiceLaneWidth();

// [any] Only while no render runs (tests). Sets the width to 4, 8 or 16; false, with the
// width unchanged, for another value or one the processor cannot take.
bool setVoiceLaneWidth (int width);

// One chunk of lane work: the frames to read, the read positions (floats in the zone's
// data or doubles in a stream buffer; the other null), envelope levels and gains of
// count samples, each array readable up to maxVoiceLanes entries past count.
struct NLaneChunk
{
    const int16_t* int16 = nullptr;   // one of the two data pointers is set
    const float* floats = nullptr;
    uint64_t frames = 0;   // at least 4
    int channels = 2;      // or 1: a value a frame, played on both sides
    const float* floatPositions = nullptr;
    const double* doublePositions = nullptr;
    const float* levels = nullptr;
    const double* const* gains = nullptr;   // per side; null while the gains hold
    const double* heldGains = nullptr;      // per side, while they hold
    int count = 0;
    int32_t mode = 0;   // a mode that names a kernel
    float* left = nullptr;
    float* right = nullptr;
    // Reads the samples the kernels leave out (the data's edges, whole frames) one by one.
    void (*readFrames) (void* context, double at, float& left, float& right) = nullptr;
    void* context = nullptr;
};

// [audio] out[i] += samples[i] * gain[i] * pan[i] for i below count, in that order of
// operations, with the lanes of voiceLaneWidth: a voice's samples mixed into an output.
void mixScaled (float* out, const float* samples, const float* gain, const float* pan, int count);

// [audio] The chunk four samples at a time with SSE2, eight with AVX2 and sixteen with
// AVX-512; the last two only where the processor has them.
void renderLanesSse2 (const NLaneChunk& chunk);
void renderLanesAvx2 (const NLaneChunk& chunk);   // [audio]
void renderLanesAvx512 (const NLaneChunk& chunk);   // [audio]
// [audio] mixScaled with those lanes.
void mixScaledSse2 (float* out, const float* samples, const float* gain, const float* pan, int count);
void mixScaledAvx2 (float* out, const float* samples, const float* gain, const float* pan, int count);
void mixScaledAvx512 (float* out, const float* samples, const float* gain, const float* pan, int count);
