// The voices' lane work four samples at a time, with SSE2, which every x86-64 processor
// has: the width the others match bit for bit. As in the wider files, everything besides
// renderLanesSse2 and mixScaledSse2 stays in the anonymous namespace, and the shared loop
// (NVoiceLanesLoop.h) is instantiated for this file's register description alone.

#include "engine/NVoiceLanesLoop.h"

#include <emmintrin.h>

namespace
{
struct Sse2
{
    using Lanes = NFloat4;
    using Frames = nsp::lanes::Frames<Lanes>;
    using Index = __m128i;
    using Mask = __m128i;
    static constexpr int width = 4;

    // Four samples' frame indices and fractions. A float position gives both exactly in
    // float; a double one (a stream position within its buffer) has its fraction rounded
    // to float as the one-sample read rounds it. A position beyond the 32-bit range gives
    // the lowest index, which takenLanes leaves out.
    [[gnu::always_inline]] static void splitPositions (const float* positions, Index& index, Lanes& x)
    {
        const __m128 position = _mm_loadu_ps (positions);
        index = _mm_cvttps_epi32 (position);
        x = position - _mm_cvtepi32_ps (index);
    }
    [[gnu::always_inline]] static void splitPositions (const double* positions, Index& index, Lanes& x)
    {
        const __m128d low = _mm_loadu_pd (positions), high = _mm_loadu_pd (positions + 2);
        const __m128i lowIndex = _mm_cvttpd_epi32 (low), highIndex = _mm_cvttpd_epi32 (high);
        index = _mm_unpacklo_epi64 (lowIndex, highIndex);
        x = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (low, _mm_cvtepi32_pd (lowIndex))),
                           _mm_cvtpd_ps (_mm_sub_pd (high, _mm_cvtepi32_pd (highIndex))));
    }

    // Inside the data, and with a fraction (a fraction that is not a number compares
    // not equal, so it takes the kernels too): a sample on a whole frame, or whose four
    // neighbours do not all lie inside the data, is read one by one, as
    // interpolateStereoAt would not take it either.
    static Mask takenLanes (Index index, Lanes x, int32_t limit)
    {
        const __m128i inside = _mm_and_si128 (_mm_cmpgt_epi32 (index, _mm_setzero_si128()), _mm_cmplt_epi32 (index, _mm_set1_epi32 (limit)));
        return _mm_and_si128 (inside, _mm_castps_si128 (_mm_cmpneq_ps (x, _mm_setzero_ps())));
    }
    static unsigned laneBits (Mask taken) { return static_cast<unsigned> (_mm_movemask_ps (_mm_castsi128_ps (taken))); }
    static Index indexOne (Index index, Mask taken) { return _mm_or_si128 (_mm_and_si128 (taken, index), _mm_andnot_si128 (taken, _mm_set1_epi32 (1))); }
    static void storeIndices (Index index, int32_t* out) { _mm_store_si128 (reinterpret_cast<__m128i*> (out), index); }

    // The frames index - 1 .. index + 2 of both channels for four samples, turned from one
    // row per sample into one vector per neighbour and channel; 16-bit values are scaled as
    // the frame reads scale them.
    [[gnu::always_inline]] static void gatherFrames (const int16_t* data, const int32_t* index, Frames& left, Frames& right)
    {
        auto row = [data, index] (int lane) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 2 * (index[lane] - 1))); };
        const __m128i r0 = row (0), r1 = row (1), r2 = row (2), r3 = row (3);
        const __m128i t0 = _mm_unpacklo_epi16 (r0, r1), t1 = _mm_unpackhi_epi16 (r0, r1);
        const __m128i t2 = _mm_unpacklo_epi16 (r2, r3), t3 = _mm_unpackhi_epi16 (r2, r3);
        // Each holds one neighbour: four left values, then four right values.
        const __m128i p = _mm_unpacklo_epi32 (t0, t2), a = _mm_unpackhi_epi32 (t0, t2);
        const __m128i b = _mm_unpacklo_epi32 (t1, t3), c = _mm_unpackhi_epi32 (t1, t3);
        // Each value doubled into 32 bits and shifted back down: widened with its sign.
        auto low = [] (__m128i v) -> Lanes { return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (v, v), 16)) * (1.0f / 32768.0f); };
        auto high = [] (__m128i v) -> Lanes { return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpackhi_epi16 (v, v), 16)) * (1.0f / 32768.0f); };
        left = { low (p), low (a), low (b), low (c) };
        right = { high (p), high (a), high (b), high (c) };
    }
    [[gnu::always_inline]] static void gatherFrames (const float* data, const int32_t* index, Frames& left, Frames& right)
    {
        // Per sample (pL, pR, aL, aR) and (bL, bR, cL, cR), transposed four by four.
        auto transpose = [] (__m128 r0, __m128 r1, __m128 r2, __m128 r3, Lanes& l0, Lanes& r0Out, Lanes& l1, Lanes& r1Out) {
            const __m128 t0 = _mm_unpacklo_ps (r0, r1), t1 = _mm_unpackhi_ps (r0, r1);
            const __m128 t2 = _mm_unpacklo_ps (r2, r3), t3 = _mm_unpackhi_ps (r2, r3);
            l0 = _mm_movelh_ps (t0, t2);
            r0Out = _mm_movehl_ps (t2, t0);
            l1 = _mm_movelh_ps (t1, t3);
            r1Out = _mm_movehl_ps (t3, t1);
        };
        const float* rows[width] = { data + 2 * (index[0] - 1), data + 2 * (index[1] - 1), data + 2 * (index[2] - 1), data + 2 * (index[3] - 1) };
        transpose (_mm_loadu_ps (rows[0]), _mm_loadu_ps (rows[1]), _mm_loadu_ps (rows[2]), _mm_loadu_ps (rows[3]), left.p, right.p, left.a, right.a);
        transpose (_mm_loadu_ps (rows[0] + 4), _mm_loadu_ps (rows[1] + 4), _mm_loadu_ps (rows[2] + 4), _mm_loadu_ps (rows[3] + 4), left.b,
                   right.b, left.c, right.c);
    }

    static Lanes load (const float* values) { return _mm_loadu_ps (values); }
    static void store (float* values, Lanes lanes) { _mm_storeu_ps (values, lanes); }

    static Lanes applyLevelAndGain (Lanes value, Lanes level, const double* gains)
    {
        return scaled (value, level, _mm_loadu_pd (gains), _mm_loadu_pd (gains + 2));
    }
    static Lanes applyLevelAndGain (Lanes value, Lanes level, double held) { return scaled (value, level, _mm_set1_pd (held), _mm_set1_pd (held)); }

private:
    // Each value times the envelope level in single precision, then times the side's gain
    // in double precision, rounded to single.
    [[gnu::always_inline]] static Lanes scaled (Lanes value, Lanes level, __m128d gainLow, __m128d gainHigh)
    {
        const __m128 product = value * level;
        const __m128d low = _mm_mul_pd (_mm_cvtps_pd (product), gainLow);
        const __m128d high = _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (product, product)), gainHigh);
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    }
};
} // namespace

void renderLanesSse2 (const NLaneChunk& chunk)
{
    nsp::lanes::renderChunk<Sse2> (chunk);
}

void mixScaledSse2 (float* out, const float* samples, const float* gain, const float* pan, int count)
{
    nsp::lanes::mixScaled<Sse2> (out, samples, gain, pan, count);
}
