// The voices' lane work sixteen samples at a time. This file alone is compiled with
// AVX-512 (foundation, byte and word), and only called where the processor has it; as in
// NVoiceLanesAvx2.cpp, everything besides renderLanesAvx512 and mixScaledAvx512 stays in
// the anonymous namespace, and the shared loop is instantiated for a lane type no other
// file uses.

#include "engine/NVoiceLanesLoop.h"

#include <immintrin.h>

namespace
{
struct Avx512
{
    using Lanes = float __attribute__ ((vector_size (64)));
    using Frames = nsp::lanes::Frames<Lanes>;
    using Index = __m512i;
    using Mask = __mmask16;
    static constexpr int width = 16;

    // As the four-lane split: a float position gives index and fraction exactly in float,
    // a double one has its fraction rounded to float; beyond the 32-bit range the lowest
    // index.
    [[gnu::always_inline]] static void splitPositions (const float* positions, Index& index, Lanes& x)
    {
        const __m512 position = _mm512_loadu_ps (positions);
        index = _mm512_cvttps_epi32 (position);
        x = position - _mm512_cvtepi32_ps (index);
    }
    [[gnu::always_inline]] static void splitPositions (const double* positions, Index& index, Lanes& x)
    {
        const __m512d low = _mm512_loadu_pd (positions), high = _mm512_loadu_pd (positions + 8);
        const __m256i lowIndex = _mm512_cvttpd_epi32 (low), highIndex = _mm512_cvttpd_epi32 (high);
        index = _mm512_inserti64x4 (_mm512_castsi256_si512 (lowIndex), highIndex, 1);
        x = joinHalves (_mm512_cvtpd_ps (_mm512_sub_pd (low, _mm512_cvtepi32_pd (lowIndex))),
                        _mm512_cvtpd_ps (_mm512_sub_pd (high, _mm512_cvtepi32_pd (highIndex))));
    }

    // Inside the data, and with a fraction: unordered not-equal, as the four-lane code's
    // compare, so that a fraction that is not a number takes the kernels too.
    static Mask takenLanes (Index index, Lanes x, int32_t limit)
    {
        const __mmask16 inside = _mm512_cmpgt_epi32_mask (index, _mm512_setzero_si512()) & _mm512_cmpgt_epi32_mask (_mm512_set1_epi32 (limit), index);
        return inside & _mm512_cmp_ps_mask (x, _mm512_setzero_ps(), _CMP_NEQ_UQ);
    }
    static unsigned laneBits (Mask taken) { return taken; }
    static Index indexOne (Index index, Mask taken) { return _mm512_mask_blend_epi32 (taken, _mm512_set1_epi32 (1), index); }
    static void storeIndices (Index index, int32_t* out) { _mm512_store_si512 (out, index); }

    // The rows of lanes k, k + 4, k + 8 and k + 12 share a register, one in each 128-bit
    // block, so that the in-block unpacks of the four-lane transposes give lanes 0-3, 4-7,
    // 8-11 and 12-15 in the four blocks.
    [[gnu::always_inline]] static void gatherFrames (const int16_t* data, const int32_t* index, Frames& left, Frames& right)
    {
        const auto row = [data, index] (int k) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 2 * (index[k] - 1))); };
        const auto rowQuad = [&row] (int lane) {
            __m512i rows = _mm512_castsi128_si512 (row (lane));
            rows = _mm512_inserti32x4 (rows, row (lane + 4), 1);
            rows = _mm512_inserti32x4 (rows, row (lane + 8), 2);
            return _mm512_inserti32x4 (rows, row (lane + 12), 3);
        };
        const __m512i r0 = rowQuad (0), r1 = rowQuad (1), r2 = rowQuad (2), r3 = rowQuad (3);
        const __m512i t0 = _mm512_unpacklo_epi16 (r0, r1), t1 = _mm512_unpackhi_epi16 (r0, r1);
        const __m512i t2 = _mm512_unpacklo_epi16 (r2, r3), t3 = _mm512_unpackhi_epi16 (r2, r3);
        // Each block holds one neighbour of its four lanes: four left values, four right values.
        const __m512i p = _mm512_unpacklo_epi32 (t0, t2), a = _mm512_unpackhi_epi32 (t0, t2);
        const __m512i b = _mm512_unpacklo_epi32 (t1, t3), c = _mm512_unpackhi_epi32 (t1, t3);
        left = { lowWords (p), lowWords (a), lowWords (b), lowWords (c) };
        right = { highWords (p), highWords (a), highWords (b), highWords (c) };
    }
    [[gnu::always_inline]] static void gatherFrames (const float* data, const int32_t* index, Frames& left, Frames& right)
    {
        // Per sample (pL, pR, aL, aR) and (bL, bR, cL, cR), transposed four by four in each block.
        auto transpose = [] (__m512 r0, __m512 r1, __m512 r2, __m512 r3, Lanes& l0, Lanes& r0Out, Lanes& l1, Lanes& r1Out) {
            const __m512 t0 = _mm512_unpacklo_ps (r0, r1), t1 = _mm512_unpackhi_ps (r0, r1);
            const __m512 t2 = _mm512_unpacklo_ps (r2, r3), t3 = _mm512_unpackhi_ps (r2, r3);
            l0 = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            r0Out = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            l1 = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            r1Out = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        };
        const float* rows[width];
        for (int lane = 0; lane < width; ++lane)
            rows[lane] = data + 2 * (index[lane] - 1);
        const auto rowQuad = [&rows] (int lane, int offset) {
            __m512 quad = _mm512_castps128_ps512 (_mm_loadu_ps (rows[lane] + offset));
            quad = _mm512_insertf32x4 (quad, _mm_loadu_ps (rows[lane + 4] + offset), 1);
            quad = _mm512_insertf32x4 (quad, _mm_loadu_ps (rows[lane + 8] + offset), 2);
            return _mm512_insertf32x4 (quad, _mm_loadu_ps (rows[lane + 12] + offset), 3);
        };
        transpose (rowQuad (0, 0), rowQuad (1, 0), rowQuad (2, 0), rowQuad (3, 0), left.p, right.p, left.a, right.a);
        transpose (rowQuad (0, 4), rowQuad (1, 4), rowQuad (2, 4), rowQuad (3, 4), left.b, right.b, left.c, right.c);
    }

    // Each lane's four values in a row, rows k, k + 4, k + 8 and k + 12 in the four
    // blocks of a register, transposed four by four in each block, as the two-channel gathers.
    [[gnu::always_inline]] static void gatherOneChannel (const int16_t* data, const int32_t* index, Frames& frames)
    {
        const auto row = [data, index] (int k) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (data + (index[k] - 1))); };
        const auto rowQuad = [&row] (int lane) {
            __m512i rows = _mm512_castsi128_si512 (row (lane));
            rows = _mm512_inserti32x4 (rows, row (lane + 4), 1);
            rows = _mm512_inserti32x4 (rows, row (lane + 8), 2);
            return _mm512_inserti32x4 (rows, row (lane + 12), 3);
        };
        const __m512i t01 = _mm512_unpacklo_epi16 (rowQuad (0), rowQuad (1)), t23 = _mm512_unpacklo_epi16 (rowQuad (2), rowQuad (3));
        // Per block: p of four lanes then a of four lanes; b then c.
        const __m512i pa = _mm512_unpacklo_epi32 (t01, t23), bc = _mm512_unpackhi_epi32 (t01, t23);
        frames = { lowWords (pa), highWords (pa), lowWords (bc), highWords (bc) };
    }
    [[gnu::always_inline]] static void gatherOneChannel (const float* data, const int32_t* index, Frames& frames)
    {
        const auto rowQuad = [data, index] (int lane) {
            __m512 quad = _mm512_castps128_ps512 (_mm_loadu_ps (data + (index[lane] - 1)));
            quad = _mm512_insertf32x4 (quad, _mm_loadu_ps (data + (index[lane + 4] - 1)), 1);
            quad = _mm512_insertf32x4 (quad, _mm_loadu_ps (data + (index[lane + 8] - 1)), 2);
            return _mm512_insertf32x4 (quad, _mm_loadu_ps (data + (index[lane + 12] - 1)), 3);
        };
        const __m512 r0 = rowQuad (0), r1 = rowQuad (1), r2 = rowQuad (2), r3 = rowQuad (3);
        const __m512 t0 = _mm512_unpacklo_ps (r0, r1), t1 = _mm512_unpackhi_ps (r0, r1);
        const __m512 t2 = _mm512_unpacklo_ps (r2, r3), t3 = _mm512_unpackhi_ps (r2, r3);
        frames = { _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                   _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2)) };
    }

    static Lanes load (const float* values) { return _mm512_loadu_ps (values); }
    static void store (float* values, Lanes lanes) { _mm512_storeu_ps (values, lanes); }

    static Lanes applyLevelAndGain (Lanes value, Lanes level, const double* gains)
    {
        return scaled (value, level, _mm512_loadu_pd (gains), _mm512_loadu_pd (gains + 8));
    }
    static Lanes applyLevelAndGain (Lanes value, Lanes level, double held) { return scaled (value, level, _mm512_set1_pd (held), _mm512_set1_pd (held)); }

private:
    // The low (high) four 16-bit values of each 128-bit block, widened with their sign and
    // scaled by 1/32768 as the frame reads scale them.
    [[gnu::always_inline]] static Lanes lowWords (__m512i v)
    {
        return _mm512_cvtepi32_ps (_mm512_srai_epi32 (_mm512_unpacklo_epi16 (v, v), 16)) * (1.0f / 32768.0f);
    }
    [[gnu::always_inline]] static Lanes highWords (__m512i v)
    {
        return _mm512_cvtepi32_ps (_mm512_srai_epi32 (_mm512_unpackhi_epi16 (v, v), 16)) * (1.0f / 32768.0f);
    }

    // Eight floats in the low half of a register and eight in the high half.
    static __m512 joinHalves (__m256 low, __m256 high)
    {
        return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_castps256_ps512 (low)), _mm256_castps_pd (high), 1));
    }

    // Each value times the envelope level in single precision, then times the side's gain
    // in double precision, rounded to single.
    [[gnu::always_inline]] static Lanes scaled (Lanes value, Lanes level, __m512d gainLow, __m512d gainHigh)
    {
        const __m512 product = value * level;
        const __m512d low = _mm512_mul_pd (_mm512_cvtps_pd (_mm512_castps512_ps256 (product)), gainLow);
        const __m512d high = _mm512_mul_pd (_mm512_cvtps_pd (_mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (product), 1))), gainHigh);
        return joinHalves (_mm512_cvtpd_ps (low), _mm512_cvtpd_ps (high));
    }
};
} // namespace

void renderLanesAvx512 (const NLaneChunk& chunk)
{
    nsp::lanes::renderChunk<Avx512> (chunk);
}

void mixScaledAvx512 (float* out, const float* samples, const float* gain, const float* pan, int count)
{
    nsp::lanes::mixScaled<Avx512> (out, samples, gain, pan, count);
}
