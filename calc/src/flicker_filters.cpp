// Filter chain of the flicker meter: coefficient sets of both lamps, the IIR stage and the
// anti-alias decimator design (Kaiser-windowed sinc).
#include "flicker_filters.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Sixth-order low-pass filters shared by both lamps.
const float kStage0B[] = {0.000170987376f, 0.00102592423f, 0.00256481068f, 0.00341974758f,
                          0.00256481068f, 0.00102592423f, 0.000170987376f};
const float kStage0A[] = {1.0f, -3.88066721f, 6.53545094f, -6.04948378f, 3.22758102f, -0.937389076f, 0.115451574f};
const float kStage1B[] = {0.00105164677f, 0.00630988088f, 0.0157747027f, 0.021032935f,
                          0.0157747027f, 0.00630988088f, 0.00105164677f};
const float kStage1A[] = {1.0f, -2.97852993f, 4.13608122f, -3.25976419f, 1.51727879f, -0.391117245f, 0.0433569886f};

const float k230WeightB[] = {0.00935096852f, 0.000328975759f, -0.0183729623f, -0.000328975759f, 0.0090219928f};
const float k230WeightA[] = {1.0f, -3.54875398f, 4.71454811f, -2.77601027f, 0.6103248f};
const float k230HighPassB[] = {0.999846637f, -0.999846637f};
const float k230HighPassA[] = {1.0f, -0.999693274f};
const float k230SmoothB[] = {0.00414940156f, 0.00414940156f};
const float k230SmoothA[] = {1.0f, -0.991701186f};

const float k120WeightB[] = {0.00447880849f, 0.000169105158f, -0.00878851209f, -0.000169105158f, 0.0043097036f};
const float k120WeightA[] = {1.0f, -3.66187263f, 5.0284586f, -3.06791258f, 0.701375782f};
const float k120HighPassB[] = {0.99967283f, -0.99967283f};
const float k120HighPassA[] = {1.0f, -0.99934572f};
const float k120SmoothB[] = {0.00346022146f, 0.00346022146f};
const float k120SmoothA[] = {1.0f, -0.993079543f};

const calvex::FlickerLamp kLamp230 = {
    {kStage0B, kStage1B, k230WeightB, k230HighPassB, k230HighPassB, k230SmoothB},
    {kStage0A, kStage1A, k230WeightA, k230HighPassA, k230HighPassA, k230SmoothA},
    1283800.0f,
};
const calvex::FlickerLamp kLamp120 = {
    {kStage0B, kStage1B, k120WeightB, k120HighPassB, k120HighPassB, k120SmoothB},
    {kStage0A, kStage1A, k120WeightA, k120HighPassA, k120HighPassA, k120SmoothA},
    1163916.625f,
};

// Decimator: cut-off at half the decimated rate, transition 0.575 of the decimated rate wide,
// 80 dB stop band (Kaiser beta 0.1102 (80 - 8.7)).
constexpr double kTransition = 0.575;
constexpr double kAttenuationDb = 80.0;
constexpr double kKaiserBeta = 0.1102 * (kAttenuationDb - 8.7);

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

}  // namespace

namespace calvex {

const uint32_t kFlickerStageOrder[CALVEX_FLICKER_STAGES] = {6, 6, 4, 1, 1, 1};

const FlickerLamp &flicker_lamp(int32_t lamp_voltage)
{
    return lamp_voltage == 120 ? kLamp120 : kLamp230;
}

uint32_t decimator_length(uint32_t decimation)
{
    const double width = 2.0 * M_PI * kTransition / decimation;
    const auto half = static_cast<uint32_t>(std::ceil((kAttenuationDb - 8.0) / (2.285 * width) / 2.0));
    return 2 * half + 1;
}

void decimator_design(float *taps, uint32_t length, uint32_t decimation)
{
    const double centre = (length - 1) / 2.0;
    const double cutoff = 0.5 / decimation;  // cycles per input sample
    const double norm = BesselI0(kKaiserBeta);
    std::vector<double> h(length);
    double sum = 0.0;
    for (uint32_t k = 0; k < length; ++k) {
        const double t = k - centre;
        const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * t) / (M_PI * t);
        const double r = t / centre;
        h[k] = sinc * BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
        sum += h[k];
    }
    for (uint32_t k = 0; k < length; ++k)
        taps[k] = static_cast<float>(h[k] / sum);
}

namespace {

// One block through a stage of order M; x and y hold M past values followed by the block.
template <uint32_t M> void RunOrder(iir_stage *stage, float *values)
{
    const float *a = stage->a;
    const float *b = stage->b;
    float *x = stage->input_history;
    float *y = stage->output_history;
    for (uint32_t t = 0; t < CALVEX_FLICKER_BLOCK; ++t) {
        x[M + t] = values[t];
        float forward = 0.0f, feedback = 0.0f;
        for (uint32_t j = 0; j <= M; ++j)
            forward += b[j] * x[M + t - j];
        for (uint32_t j = 1; j <= M; ++j)
            feedback += a[j] * y[M + t - j];
        y[M + t] = forward - feedback;
        values[t] = y[M + t];
    }
    std::memmove(x, x + CALVEX_FLICKER_BLOCK, M * sizeof(float));
    std::memmove(y, y + CALVEX_FLICKER_BLOCK, M * sizeof(float));
    stage->fill = stage->fill + CALVEX_FLICKER_BLOCK < M ? stage->fill + CALVEX_FLICKER_BLOCK : M;
}

}  // namespace

void iir_stage_run(iir_stage *stage, float *values)
{
    switch (stage->order) {
    case 1:
        RunOrder<1>(stage, values);
        break;
    case 4:
        RunOrder<4>(stage, values);
        break;
    case 6:
        RunOrder<6>(stage, values);
        break;
    default:  // the chain has no other orders
        break;
    }
}

void iir_stage_reset(iir_stage *stage)
{
    stage->fill = 0;
    std::memset(stage->input_history, 0, sizeof stage->input_history);
    std::memset(stage->output_history, 0, sizeof stage->output_history);
}

}  // namespace calvex
