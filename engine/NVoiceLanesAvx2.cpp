// The voices' lane work eight samples at a time. This file alone is compiled with AVX2, and
// only called where the processor has it. Everything it defines besides renderLanesAvx2
// and mixScaledAvx2 stays in the anonymous namespace, and the shared loop
// (NVoiceLanesLoop.h) is instantiated for its register description and a lane type no
// other file uses: an inline function it shared with the other files could be kept by the
// linker in this file's AVX2 form and run on a processor without it.

#include "engine/NVoiceLanesLoop.h"

#include <immintrin.h>

namespace
{
struct Avx2
{
    using Lanes = float __attribute__ ((vector_size (32)));
    using Frames = nsp::lanes::Frames<Lanes>;
    using Index = __m256i;
    using Mask = __m256i;
    static constexpr int width = 8;

    // As the four-lane split: a float position gives index and fraction exactly in float,
    // a double one has its fraction rounded to float; beyond the 32-bit range the lowest
    // index.
    [[gnu::always_inline]] static void splitPositions (const float* positions, Index& index, Lanes& x)
    {
        const __m256 position = _mm256_loadu_ps (positions);
        index = _mm256_cvttps_epi32 (position);
        x = position - _mm256_cvtepi32_ps (index);
    }
    [[gnu::always_inline]] static void splitPositions (const double* positions, Index& index, Lanes& x)
    {
        const __m256d low = _mm256_loadu_pd (positions), high = _mm256_loadu_pd (positions + 4);
        const __m128i lowIndex = _mm256_cvttpd_epi32 (low), highIndex = _mm256_cvttpd_epi32 (high);
        index = _mm256_set_m128i (highIndex, lowIndex);
        x = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (high, _mm256_cvtepi32_pd (highIndex))),
                             _mm256_cvtpd_ps (_mm256_sub_pd (low, _mm256_cvtepi32_pd (lowIndex))));
    }

    // Inside the data, and with a fraction: unordered not-equal, as the four-lane code's
    // compare, so that a fraction that is not a number takes the kernels too.
    static Mask takenLanes (Index index, Lanes x, int32_t limit)
    {
        const __m256i inside = _mm256_and_si256 (_mm256_cmpgt_epi32 (index, _mm256_setzero_si256()), _mm256_cmpgt_epi32 (_mm256_set1_epi32 (limit), index));
        return _mm256_and_si256 (inside, _mm256_castps_si256 (_mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_NEQ_UQ)));
    }
    static unsigned laneBits (Mask taken) { return static_cast<unsigned> (_mm256_movemask_ps (_mm256_castsi256_ps (taken))); }
    static Index indexOne (Index index, Mask taken) { return _mm256_blendv_epi8 (_mm256_set1_epi32 (1), index, taken); }
    static void storeIndices (Index index, int32_t* out) { _mm256_store_si256 (reinterpret_cast<__m256i*> (out), index); }

    [[gnu::always_inline]] static void gatherFrames (const int16_t* data, const int32_t* index, Frames& left, Frames& right)
    {
        // Rows of lanes k and k + 4 in the two halves of a register, so that the in-half
        // unpacks of the four-lane transposes give lanes 0-3 in the low half and 4-7 in the
        // high half.
        const auto row = [data, index] (int k) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 2 * (index[k] - 1))); };
        const auto rowPair = [&row] (int lane) { return _mm256_inserti128_si256 (_mm256_castsi128_si256 (row (lane)), row (lane + 4), 1); };
        const __m256i r0 = rowPair (0), r1 = rowPair (1), r2 = rowPair (2), r3 = rowPair (3);
        const __m256i t0 = _mm256_unpacklo_epi16 (r0, r1), t1 = _mm256_unpackhi_epi16 (r0, r1);
        const __m256i t2 = _mm256_unpacklo_epi16 (r2, r3), t3 = _mm256_unpackhi_epi16 (r2, r3);
        // Each half holds one neighbour of its four lanes: four left values, four right values.
        const __m256i p = _mm256_unpacklo_epi32 (t0, t2), a = _mm256_unpackhi_epi32 (t0, t2);
        const __m256i b = _mm256_unpacklo_epi32 (t1, t3), c = _mm256_unpackhi_epi32 (t1, t3);
        left = { lowWords (p), lowWords (a), lowWords (b), lowWords (c) };
        right = { highWords (p), highWords (a), highWords (b), highWords (c) };
    }
    [[gnu::always_inline]] static void gatherFrames (const float* data, const int32_t* index, Frames& left, Frames& right)
    {
        // Per sample (pL, pR, aL, aR) and (bL, bR, cL, cR), transposed four by four in each half.
        auto transpose = [] (__m256 r0, __m256 r1, __m256 r2, __m256 r3, Lanes& l0, Lanes& r0Out, Lanes& l1, Lanes& r1Out) {
            const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
            const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
            l0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            r0Out = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            l1 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            r1Out = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        };
        const float* rows[width];
        for (int lane = 0; lane < width; ++lane)
            rows[lane] = data + 2 * (index[lane] - 1);
        const auto rowPair = [&rows] (int lane, int offset) {
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (rows[lane] + offset)), _mm_loadu_ps (rows[lane + 4] + offset), 1);
        };
        transpose (rowPair (0, 0), rowPair (1, 0), rowPair (2, 0), rowPair (3, 0), left.p, right.p, left.a, right.a);
        transpose (rowPair (0, 4), rowPair (1, 4), rowPair (2, 4), rowPair (3, 4), left.b, right.b, left.c, right.c);
    }

    // Each lane's four values in a row, rows k and k + 4 in the two halves of a register,
    // transposed four by four in each half, as the two-channel gathers.
    [[gnu::always_inline]] static void gatherOneChannel (const int16_t* data, const int32_t* index, Frames& frames)
    {
        const auto row = [data, index] (int k) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (data + (index[k] - 1))); };
        const auto rowPair = [&row] (int lane) { return _mm256_inserti128_si256 (_mm256_castsi128_si256 (row (lane)), row (lane + 4), 1); };
        const __m256i t01 = _mm256_unpacklo_epi16 (rowPair (0), rowPair (1)), t23 = _mm256_unpacklo_epi16 (rowPair (2), rowPair (3));
        // Per half: p of four lanes then a of four lanes; b then c.
        const __m256i pa = _mm256_unpacklo_epi32 (t01, t23), bc = _mm256_unpackhi_epi32 (t01, t23);
        frames = { lowWords (pa), highWords (pa), lowWords (bc), highWords (bc) };
    }
    [[gnu::always_inline]] static void gatherOneChannel (const float* data, const int32_t* index, Frames& frames)
    {
        const auto rowPair = [data, index] (int lane) {
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (data + (index[lane] - 1))), _mm_loadu_ps (data + (index[lane + 4] - 1)), 1);
        };
        const __m256 r0 = rowPair (0), r1 = rowPair (1), r2 = rowPair (2), r3 = rowPair (3);
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
        frames = { _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                   _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2)) };
    }

    static Lanes load (const float* values) { return _mm256_loadu_ps (values); }
    static void store (float* values, Lanes lanes) { _mm256_storeu_ps (values, lanes); }

    static Lanes applyLevelAndGain (Lanes value, Lanes level, const double* gains)
    {
        return scaled (value, level, _mm256_loadu_pd (gains), _mm256_loadu_pd (gains + 4));
    }
    static Lanes applyLevelAndGain (Lanes value, Lanes level, double held) { return scaled (value, level, _mm256_set1_pd (held), _mm256_set1_pd (held)); }

private:
    // The low (high) four 16-bit values of each 128-bit block, widened with their sign and
    // scaled by 1/32768 as the frame reads scale them.
    [[gnu::always_inline]] static Lanes lowWords (__m256i v)
    {
        return _mm256_cvtepi32_ps (_mm256_srai_epi32 (_mm256_unpacklo_epi16 (v, v), 16)) * (1.0f / 32768.0f);
    }
    [[gnu::always_inline]] static Lanes highWords (__m256i v)
    {
        return _mm256_cvtepi32_ps (_mm256_srai_epi32 (_mm256_unpackhi_epi16 (v, v), 16)) * (1.0f / 32768.0f);
    }

    // Each value times the envelope level in single precision, then times the side's gain
    // in double precision, rounded to single.
    [[gnu::always_inline]] static Lanes scaled (Lanes value, Lanes level, __m256d gainLow, __m256d gainHigh)
    {
        const __m256 product = value * level;
        const __m256d low = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (product)), gainLow);
        const __m256d high = _mm256_mul_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (product, 1)), gainHigh);
        return _mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low));
    }
};
} // namespace

void renderLanesAvx2 (const NLaneChunk& chunk)
{
    nsp::lanes::renderChunk<Avx2> (chunk);
}

void mixScaledAvx2 (float* out, const float* samples, const float* gain, const float* pan, int count)
{
    nsp::lanes::mixScaled<Avx2> (out, samples, gain, pan, count);
}
