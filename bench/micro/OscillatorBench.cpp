#include "BenchSupport.h"
#include "engine/dsp/PolyBlepOscillator.h"

#include <cmath>

namespace
{
constexpr double benchRate = 192000.0;
constexpr double highNote = 3520.0; // where the band-limiting corrections run often

PolyBlepOscillator makeOscillator (int kind, double frequency)
{
    PolyBlepOscillator osc;
    osc.sampleRate = benchRate;
    osc.kind = kind;
    osc.frequency = frequency;
    osc.increment = frequency / osc.sampleRate;
    osc.pulseWidth = 0.3f;
    return osc;
}

void polyBlepOscillator (benchmark::State& state)
{
    auto osc = makeOscillator ((int) state.range (0), highNote);
    renderBlocks (state, [&] (int) { return osc.nextSample (1.0001); });
}
BENCHMARK (polyBlepOscillator)->ArgName ("kind")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Arg (5)->Arg (6);

// Baseline: a naive saw from the same phase accumulator, nothing band-limited.
void naiveSaw (benchmark::State& state)
{
    PlainPhase phase{ 0.0, highNote / benchRate * 1.0001 };
    renderBlocks (state, [&] (int) { return (float) (2.0 * phase.next() - 1.0); });
}
BENCHMARK (naiveSaw);

// Baseline: the double-precision sine alone, which the sine kind pays for.
void plainSine (benchmark::State& state)
{
    PlainPhase phase{ 0.0, highNote / benchRate };
    renderBlocks (state, [&] (int) { return (float) std::sin (juce::MathConstants<double>::twoPi * phase.next()); });
}
BENCHMARK (plainSine);

// The voice's unison bank: 8 copies of 3 oscillators, each copy at its own detune ratio,
// summed per sample. per_sample is the cost of one output sample of the whole bank.
void unisonBank (benchmark::State& state)
{
    const int kind = (int) state.range (0);
    PolyBlepOscillator bank[8][3];
    double ratios[8];
    for (int j = 0; j < 8; ++j)
    {
        ratios[j] = std::pow (2.0, (j / 7.0 - 0.5) * 25.0 / 1200.0);
        for (int i = 0; i < 3; ++i)
        {
            bank[j][i] = makeOscillator (kind, 220.0 * (i + 1));
            bank[j][i].phase = (j * 3 + i) / 24.0;
        }
    }

    renderBlocks (state,
                  [&] (int)
                  {
                      float sum = 0.0f;
                      for (int j = 0; j < 8; ++j)
                          for (int i = 0; i < 3; ++i)
                              sum += bank[j][i].nextSample (ratios[j]);
                      return sum;
                  });
}
BENCHMARK (unisonBank)->ArgName ("kind")->Arg (2)->Arg (0);
} // namespace
