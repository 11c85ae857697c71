#include "engine/NTables.h"

#include "instrument/NInstrumentSettings.h"

#include <cmath>

namespace
{
constexpr int pitchTableCentre = 2400;
constexpr int gainTableTop = 6000;

constexpr int normalCurveSteps[128] = {
    3, 7, 14, 20, 27, 33, 39, 45, 51, 56, 61, 67, 72, 77, 81, 86, 91, 95, 100, 104, 108, 112,
    116, 120, 124, 127, 131, 134, 138, 141, 145, 148, 151, 154, 157, 160, 163, 166, 169, 171,
    174, 177, 179, 182, 184, 187, 189, 192, 194, 196, 198, 201, 203, 205, 207, 209, 211, 213,
    215, 217, 219, 221, 222, 224, 226, 228, 230, 231, 233, 235, 236, 238, 239, 241, 242, 244,
    245, 247, 248, 250, 251, 252, 254, 255, 256, 258, 259, 260, 262, 263, 264, 265, 266, 268,
    269, 270, 271, 272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 285, 286,
    287, 288, 289, 290, 291, 292, 293, 294, 294, 295, 296, 297, 298, 299, 299, 300
};

constexpr std::array<float, 128> weakCurve = {
    0.0f, 0.00012207f, 0.000274718f, 0.0004884f, 0.000763237f, 0.00109923f, 0.00149649f,
    0.00195503f, 0.00247496f, 0.00305641f, 0.00369948f, 0.00440425f, 0.00517082f, 0.00599945f,
    0.00689018f, 0.00784326f, 0.0088588f, 0.00993705f, 0.0110782f, 0.0122824f, 0.01355f,
    0.0148813f, 0.0162762f, 0.0177354f, 0.0192589f, 0.0208472f, 0.0225005f, 0.024219f,
    0.0260034f, 0.0278537f, 0.0297706f, 0.0317541f, 0.033805f, 0.0359236f, 0.0381103f,
    0.0403655f, 0.0426898f, 0.0450836f, 0.0475476f, 0.0500823f, 0.0526881f, 0.0553657f,
    0.0581157f, 0.0609388f, 0.0638356f, 0.0668068f, 0.0698531f, 0.0729752f, 0.076174f,
    0.0794501f, 0.0828045f, 0.086238f, 0.0897515f, 0.093346f, 0.0970224f, 0.100782f, 0.104625f,
    0.108553f, 0.112567f, 0.116669f, 0.120859f, 0.12514f, 0.129511f, 0.133975f, 0.138532f,
    0.143186f, 0.147936f, 0.152785f, 0.157734f, 0.162786f, 0.167941f, 0.173203f, 0.178572f,
    0.184052f, 0.189644f, 0.19535f, 0.201174f, 0.207118f, 0.213184f, 0.219375f, 0.225695f,
    0.232146f, 0.238732f, 0.245456f, 0.252323f, 0.259335f, 0.266498f, 0.273816f, 0.281292f,
    0.288934f, 0.296745f, 0.304731f, 0.3129f, 0.321256f, 0.329808f, 0.338562f, 0.347528f,
    0.356713f, 0.366127f, 0.375782f, 0.385687f, 0.395856f, 0.406301f, 0.417039f, 0.428084f,
    0.439457f, 0.451175f, 0.463264f, 0.475747f, 0.488654f, 0.502018f, 0.515877f, 0.530274f,
    0.545262f, 0.560899f, 0.577258f, 0.594427f, 0.612513f, 0.631651f, 0.652015f, 0.673834f,
    0.697423f, 0.723235f, 0.751961f, 0.784766f, 0.823915f, 0.875244f, 1.0f
};

constexpr std::array<std::array<float, 128>, 3> makeVelocityCurves()
{
    std::array<std::array<float, 128>, 3> curves {};
    for (int velocity = 0; velocity < 128; ++velocity)
    {
        curves[NVelocityCurve::normal][velocity] = static_cast<float> (normalCurveSteps[velocity]) / 300.0f;
        curves[NVelocityCurve::strong][velocity] = static_cast<float> (velocity) / 127.0f;
    }
    curves[NVelocityCurve::weak] = weakCurve;
    return curves;
}
}

const std::array<float, 4801> PitchTable = [] {
    std::array<float, 4801> table {};
    for (int i = 0; i < static_cast<int> (table.size()); ++i)
        table[i] = static_cast<float> (std::exp2 ((i - pitchTableCentre) / 1200.0));
    return table;
}();

const std::array<float, 6001> GainTable = [] {
    std::array<float, 6001> table {};
    for (int j = 0; j < static_cast<int> (table.size()); ++j)
        table[j] = static_cast<float> (std::pow (10.0, (j - gainTableTop) / 2000.0));
    return table;
}();

const std::array<std::array<float, 128>, 3> VelocityCurves = makeVelocityCurves();

const std::array<float, 128>& velocityCurveRow (int32_t velocityCurve)
{
    const bool named = velocityCurve >= NVelocityCurve::normal && velocityCurve <= NVelocityCurve::strong;
    return VelocityCurves[named ? velocityCurve : NVelocityCurve::weak];
}

float semitoneRatio (float semitones)
{
    if (semitones >= -24.0f && semitones <= 24.0f)
        return PitchTable[pitchTableCentre + static_cast<int> (100.0f * semitones)];
    return static_cast<float> (std::exp2 (semitones / 12.0));
}

float decibelGain (float decibels)
{
    if (decibels >= -60.0f && decibels <= 0.0f)
        return GainTable[gainTableTop + static_cast<int> (100.0f * decibels)];
    return static_cast<float> (std::pow (10.0, decibels / 20.0));
}
