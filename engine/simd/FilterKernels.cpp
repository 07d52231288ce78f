#include "engine/simd/FilterKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/FilterKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Paths are transposed in quads of four: a quad's samples lie four floats apart.
constexpr int groupPaths = 4;
constexpr int groupFloats = groupPaths * maxFilterSamples;

// The most quads one group of stretches fills: eight voices of eight paths.
constexpr int maxGroupQuads = maxFilterStretches * maxFilterPaths / groupPaths;

// The stretches that share type, slope and length, filtered in one loop. Their quads lie one
// after another (padded to whole vectors with silent quads), each quad's lanes with its own
// voice's coefficients.
struct StretchGroup
{
    float* bySample; // quad q's samples from bySample + q * groupFloats on
    float* state[4]; // s1 to s4, lane l of quad q at state[i][q * groupPaths + l]
    // Each quad's first path row (null for a silent quad), its stride and its balance row.
    float* rows[maxGroupQuads];
    int stride[maxGroupQuads];
    const float* balance[maxGroupQuads];
    const float* g[maxGroupQuads];
    const float* h1[maxGroupQuads];
    const float* h2[maxGroupQuads];
    const float* k[maxGroupQuads];
    // Where a vector spans several quads and the coefficients move: g, h1 and h2 of each vector's
    // quads side by side per sample, the vector from quad q on at spread[i] + q * maxFilterSamples.
    float* spread[3];
    int numQuads; // padded
    int numSamples;
};

// Stores the samples of v that lie below numSamples, the vector starting at sample s.
template <class D, class V> HWY_INLINE void storeBelow (D d, V v, float* row, int s, int numSamples)
{
    const int lanes = (int) hn::Lanes (d);
    if (s + lanes <= numSamples)
        hn::StoreU (v, d, row + s);
    else
        hn::BlendedStore (v, hn::FirstN (d, (size_t) (numSamples - s)), d, row + s);
}

// How many quads a vector of D spans; a vector narrower than a quad takes part of one.
template <class D> constexpr int quadsPerVector()
{
    return (int) hn::MaxLanes (D()) > groupPaths ? (int) hn::MaxLanes (D()) / groupPaths : 1;
}

// One sample of the quads from `at` on, a quad's four floats groupFloats after the one before.
template <class D> HWY_INLINE hn::Vec<D> loadQuads (D d, const float* at)
{
    if constexpr (quadsPerVector<D>() == 1)
        return hn::LoadU (d, at);
#if HWY_TARGET != HWY_SCALAR // one lane: no halves to combine
    else
    {
        const hn::Half<D> dh;
        return hn::Combine (d, loadQuads (dh, at + quadsPerVector<decltype (dh)>() * groupFloats), loadQuads (dh, at));
    }
#endif
}

template <class D> HWY_INLINE void storeQuads (D d, hn::Vec<D> v, float* at)
{
    if constexpr (quadsPerVector<D>() == 1)
        hn::StoreU (v, d, at);
#if HWY_TARGET != HWY_SCALAR // one lane: no halves to combine
    else
    {
        const hn::Half<D> dh;
        storeQuads (dh, hn::LowerHalf (dh, v), at);
        storeQuads (dh, hn::UpperHalf (dh, v), at + quadsPerVector<decltype (dh)>() * groupFloats);
    }
#endif
}

// Quad q's lanes all rows[q][s]: one broadcast per quad.
template <class D> HWY_INLINE hn::Vec<D> quadValues (D d, const float* const* rows, int s)
{
    if constexpr (quadsPerVector<D>() == 1)
        return hn::Set (d, rows[0][s]);
#if HWY_TARGET != HWY_SCALAR // one lane: no halves to combine
    else
    {
        const hn::Half<D> dh;
        return hn::Combine (d, quadValues (dh, rows + quadsPerVector<decltype (dh)>(), s), quadValues (dh, rows, s));
    }
#endif
}

// Quad q's lanes all values[q]: the values of a vector's quads side by side, spread by one
// permutation (the 16 bytes from values on must be readable).
template <class D, class Indices> HWY_INLINE hn::Vec<D> spreadQuads (D d, const float* values, Indices byQuad)
{
    return hn::TableLookupLanes (hn::LoadDup128 (d, values), byQuad);
}

// voice_filter::svfStage on a vector of paths.
template <bool highPass, class V> HWY_INLINE V stage (V input, V& s1, V& s2, V g, V kPlusG, V h)
{
    const V hp = hn::Mul (hn::Sub (hn::Sub (input, hn::Mul (kPlusG, s1)), s2), h);
    const V u1 = hn::Mul (g, hp);
    const V bp = hn::Add (u1, s1);
    s1 = hn::Add (bp, u1);
    const V u2 = hn::Mul (g, bp);
    const V lp = hn::Add (u2, s2);
    s2 = hn::Add (lp, u2);
    return highPass ? hp : lp;
}

// Samples from to to of quads first to end, times the balance pan where a quad has one,
// sample-major into the group's buffer.
HWY_INLINE void transposeIn (const StretchGroup& group, int first, int end, int from, int to)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0f), zero = hn::Zero (d), minusOne = hn::Set (d, -1.0f);
    for (int q = first; q < end; ++q)
    {
        const float* row = group.rows[q];
        if (row == nullptr)
            continue;
        const int stride = group.stride[q];
        const float* balance = group.balance[q];
        float* into = group.bySample + q * groupFloats;
        for (int s = from; s < to; s += lanes)
        {
            auto r0 = hn::LoadU (d, row + s), r1 = hn::LoadU (d, row + stride + s);
            auto r2 = hn::LoadU (d, row + 2 * stride + s), r3 = hn::LoadU (d, row + 3 * stride + s);
            if (balance != nullptr)
            {
                const auto position = hn::Min (hn::Max (hn::LoadU (d, balance + s), minusOne), one);
                const auto left = hn::IfThenElse (hn::Gt (position, zero), hn::Sub (one, position), one);
                const auto right = hn::IfThenElse (hn::Lt (position, zero), hn::Add (one, position), one);
                r0 = hn::Mul (r0, left);
                r1 = hn::Mul (r1, right);
                r2 = hn::Mul (r2, left);
                r3 = hn::Mul (r3, right);
            }
            hn::StoreInterleaved4 (r0, r1, r2, r3, d, into + s * groupPaths);
        }
    }
}

HWY_INLINE void transposeOut (const StretchGroup& group, int first, int end, int from, int to)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    for (int q = first; q < end; ++q)
    {
        float* row = group.rows[q];
        if (row == nullptr)
            continue;
        const int stride = group.stride[q];
        const float* samples = group.bySample + q * groupFloats;
        for (int s = from; s < to; s += lanes)
        {
            hn::Vec<decltype (d)> r0, r1, r2, r3;
            hn::LoadInterleaved4 (d, samples + s * groupPaths, r0, r1, r2, r3);
            storeBelow (d, r0, row, s, to);
            storeBelow (d, r1, row + stride, s, to);
            storeBelow (d, r2, row + 2 * stride, s, to);
            storeBelow (d, r3, row + 3 * stride, s, to);
        }
    }
}

// The moving coefficients of the vectors of quads first to end side by side (see
// StretchGroup::spread), `spanned` quads a vector, for samples from to to.
template <int spanned>
HWY_INLINE void spreadCoefficients (const StretchGroup& group, int numCoefficients, int first, int end, int from,
                                    int to)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const float* const* rows[3] = { group.g, group.h1, group.h2 };
    for (int q = first; q < end; q += spanned)
        for (int i = 0; i < numCoefficients; ++i)
        {
            const float* const* row = rows[i] + q;
            float* into = group.spread[i] + q * maxFilterSamples;
            for (int s = from; s < to; s += lanes)
                if constexpr (spanned == 2)
                    hn::StoreInterleaved2 (hn::LoadU (d, row[0] + s), hn::LoadU (d, row[1] + s), d, into + 2 * s);
                else
                    hn::StoreInterleaved4 (hn::LoadU (d, row[0] + s), hn::LoadU (d, row[1] + s),
                                           hn::LoadU (d, row[2] + s), hn::LoadU (d, row[3] + s), d, into + 4 * s);
        }
}

// The stretch is filtered a block of this many samples at a time, the next block's turning
// sample-major and the block before's turning back placed after each block's recurrence: they
// do not wait for it, so the processor runs them in the recurrence's latency. (The block
// before's, not this one's: its samples were stored long enough ago to be read back at once.)
constexpr int pipelineSamples = 16;

// How a group's vectors read their coefficients: one set for the whole stretch, each sample's
// from one row (every quad of each vector reads the same rows), or each quad's own rows spread
// across its vector's lanes.
enum class Reads
{
    held,
    oneRow,
    spread
};

// The recurrence of `chains` vectors of the group's lanes from vector `first` on, side by side
// so that their chains overlap, their states in registers for the whole stretch, with the
// turning of their quads in and out between the blocks.
template <bool highPass, bool slope24, Reads reads, int chains, class D>
void filterChains (D d, const StretchGroup& group, int first)
{
    using V = hn::Vec<D>;
    constexpr int spanned = quadsPerVector<D>();
    constexpr bool held = reads == Reads::held;
    constexpr bool spreadLanes = spanned > 1 && reads == Reads::spread;
    const int lanes = (int) hn::Lanes (d);
    const int numSamples = group.numSamples;
    const int firstQuad = first * lanes / groupPaths;
    const int endQuad = ((first + chains) * lanes + groupPaths - 1) / groupPaths;

    const auto prepare = [&] (int from, int to) HWY_ATTR
    {
        transposeIn (group, firstQuad, endQuad, from, to);
        if constexpr (spreadLanes)
            spreadCoefficients<spanned> (group, slope24 ? 3 : 2, firstQuad, endQuad, from, to);
    };
    prepare (0, std::min (pipelineSamples, numSamples));

    V s1[chains], s2[chains], s3[chains], s4[chains], k[chains];
    V g[chains], h1[chains], h2[chains], kPlusG1[chains], kPlusG2[chains];
    const V secondDamping = hn::Set (d, sqrt2Damping);
    static constexpr int32_t laneQuads[16] = { 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3 };
    const auto byQuad = hn::SetTableIndices (d, laneQuads);
    const float* spreadG = group.spread[0] + firstQuad * maxFilterSamples;
    const float* spreadH1 = group.spread[1] + firstQuad * maxFilterSamples;
    const float* spreadH2 = group.spread[2] + firstQuad * maxFilterSamples;
    float* at[chains];
    // A vector within one quad reads its quad's rows (kept here, out of the group's reach).
    const float *gRow[chains], *h1Row[chains], *h2Row[chains];
    for (int c = 0; c < chains; ++c)
    {
        const int lane = (first + c) * lanes, quad = lane / groupPaths;
        at[c] = group.bySample + quad * groupFloats + lane % groupPaths;
        gRow[c] = group.g[quad];
        h1Row[c] = group.h1[quad];
        h2Row[c] = group.h2[quad];
        s1[c] = hn::LoadU (d, group.state[0] + lane);
        s2[c] = hn::LoadU (d, group.state[1] + lane);
        s3[c] = hn::LoadU (d, group.state[2] + lane);
        s4[c] = hn::LoadU (d, group.state[3] + lane);
        k[c] = quadValues (d, group.k + quad, 0);
        // A held set is read once; the compiler keeps it in registers where they suffice.
        g[c] = quadValues (d, group.g + quad, 0);
        h1[c] = quadValues (d, group.h1 + quad, 0);
        h2[c] = slope24 ? quadValues (d, group.h2 + quad, 0) : h1[c];
        kPlusG1[c] = hn::Add (k[c], g[c]);
        kPlusG2[c] = hn::Add (secondDamping, g[c]);
    }

    for (int from = 0; from < numSamples; from += pipelineSamples)
    {
        const int to = std::min (from + pipelineSamples, numSamples);
        for (int s = from; s < to; ++s)
            for (int c = 0; c < chains; ++c)
            {
                if constexpr (spreadLanes)
                {
                    const int values = c * spanned * maxFilterSamples + s * spanned;
                    g[c] = spreadQuads (d, spreadG + values, byQuad);
                    h1[c] = spreadQuads (d, spreadH1 + values, byQuad);
                    if (slope24)
                        h2[c] = spreadQuads (d, spreadH2 + values, byQuad);
                }
                else if (! held)
                {
                    g[c] = hn::Set (d, gRow[c][s]);
                    h1[c] = hn::Set (d, h1Row[c][s]);
                    if (slope24)
                        h2[c] = hn::Set (d, h2Row[c][s]);
                }
                if (! held)
                {
                    kPlusG1[c] = hn::Add (k[c], g[c]);
                    kPlusG2[c] = hn::Add (secondDamping, g[c]);
                }
                float* sample = at[c] + s * groupPaths;
                V y = stage<highPass> (loadQuads (d, sample), s1[c], s2[c], g[c], kPlusG1[c], h1[c]);
                if (slope24)
                    y = stage<highPass> (y, s3[c], s4[c], g[c], kPlusG2[c], h2[c]);
                storeQuads (d, y, sample);
            }
        if (to < numSamples)
            prepare (to, std::min (to + pipelineSamples, numSamples));
        if (from > 0)
            transposeOut (group, firstQuad, endQuad, from - pipelineSamples, from);
    }
    transposeOut (group, firstQuad, endQuad, (numSamples - 1) / pipelineSamples * pipelineSamples, numSamples);

    for (int c = 0; c < chains; ++c)
    {
        const int lane = (first + c) * lanes;
        hn::StoreU (s1[c], d, group.state[0] + lane);
        hn::StoreU (s2[c], d, group.state[1] + lane);
        hn::StoreU (s3[c], d, group.state[2] + lane);
        hn::StoreU (s4[c], d, group.state[3] + lane);
    }
}

// The most chains one loop interleaves: enough to cover a stage's latency with independent
// work, few enough that their states stay in registers.
constexpr int maxChains = 4;

// Every vector of a group, quadsPerVector quads (or part of one) each.
template <int width, bool highPass, bool slope24, Reads reads> void filterGroup (const StretchGroup& group)
{
    const hn::CappedTag<float, width> d;
    const int numChains = group.numQuads * groupPaths / (int) hn::Lanes (d);
    int c = 0;
    for (; c + maxChains <= numChains; c += maxChains)
        filterChains<highPass, slope24, reads, maxChains> (d, group, c);
    switch (numChains - c)
    {
    case 3:
        filterChains<highPass, slope24, reads, 3> (d, group, c);
        break;
    case 2:
        filterChains<highPass, slope24, reads, 2> (d, group, c);
        break;
    case 1:
        filterChains<highPass, slope24, reads, 1> (d, group, c);
        break;
    default:
        break;
    }
    static_assert (maxChains == 4, "the remainder's cases above");
}

using GroupFilter = void (*) (const StretchGroup&);

// [highPass][slope24][reads] for vectors of `width` floats.
template <int width, bool highPass, bool slope24> constexpr std::array<GroupFilter, 3> readsOf()
{
    return { filterGroup<width, highPass, slope24, Reads::held>, filterGroup<width, highPass, slope24, Reads::oneRow>,
             filterGroup<width, highPass, slope24, Reads::spread> };
}

template <int width> struct GroupFilters
{
    static constexpr std::array<GroupFilter, 3> table[2][2] = {
        { readsOf<width, false, false>(), readsOf<width, false, true>() },
        { readsOf<width, true, false>(), readsOf<width, true, true>() }
    };
};

// The group's quad q: the stretch's quad `quad`, with the coefficient rows given.
HWY_INLINE void setQuad (StretchGroup& group, int q, const FilterStretch& stretch, int quad, const float* g,
                         const float* h1, const float* h2)
{
    group.rows[q] = stretch.paths + quad * groupPaths * stretch.stride;
    group.stride[q] = stretch.stride;
    group.balance[q] = stretch.balance;
    group.g[q] = g;
    group.h1[q] = h1;
    group.h2[q] = h2;
    group.k[q] = &stretch.coefficients.k;
}

// The loop for vectors of widthQuads quads (1, 2 or 4).
HWY_INLINE GroupFilter groupFilter (int widthQuads, const FilterStretchCoefficients& c, Reads reads)
{
    const auto at = (size_t) reads;
    return widthQuads == 1   ? GroupFilters<4>::table[c.highPass][c.slope24][at]
           : widthQuads == 2 ? GroupFilters<8>::table[c.highPass][c.slope24][at]
                             : GroupFilters<16>::table[c.highPass][c.slope24][at];
}

// Whether every vector of widthQuads quads reads its quads' coefficients from the same rows.
HWY_INLINE bool rowsShared (const StretchGroup& group, int numQuads, int widthQuads, bool slope24)
{
    for (int q = 0; q < numQuads; ++q)
    {
        const int lead = q - q % widthQuads;
        if (group.g[q] != group.g[lead] || group.h1[q] != group.h1[lead] || (slope24 && group.h2[q] != group.h2[lead]))
            return false;
    }
    return true;
}

// One voice's stretch alone, the common case of a single sounding voice, without the grouping's
// bookkeeping: its one or two quads are the group, its states stay where they are.
void filterLoneStretch (const FilterStretch& stretch)
{
    alignas (64) float bySample[maxFilterPaths / groupPaths * groupFloats];
    alignas (64) float spread[3][maxFilterPaths / groupPaths * maxFilterSamples + groupPaths];
    const hn::ScalableTag<float> d;
    const auto& c = stretch.coefficients;
    StretchGroup group;
    group.bySample = bySample;
    for (int i = 0; i < 3; ++i)
        group.spread[i] = spread[i];
    group.state[0] = stretch.states.s1;
    group.state[1] = stretch.states.s2;
    group.state[2] = stretch.states.s3;
    group.state[3] = stretch.states.s4;
    group.numQuads = stretch.count / groupPaths;
    group.numSamples = stretch.numSamples;
    for (int q = 0; q < group.numQuads; ++q)
        setQuad (group, q, stretch, q, c.g, c.h1, c.h2);
    const int widthQuads = std::min (std::max (1, (int) hn::Lanes (d) / groupPaths), group.numQuads);
    // A voice's quads all read its rows.
    groupFilter (widthQuads, c, c.step == 0 ? Reads::held : Reads::oneRow) (group);
}

// At most maxFilterStretches stretches, grouped by type, slope and length.
void filterStretchSet (const FilterStretch* stretches, int numStretches)
{
    alignas (64) float bySample[maxGroupQuads * groupFloats];
    alignas (64) float state[4][maxGroupQuads * groupPaths];
    // A held stretch in a group whose others move reads its one set from rows of copies.
    alignas (64) float heldRows[maxFilterStretches][3][maxFilterSamples];
    // Four floats more: the last sample's side-by-side values load as 16 bytes.
    alignas (64) float spread[3][maxGroupQuads * maxFilterSamples + groupPaths];
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const int widestQuads = std::max (1, lanes / groupPaths);

    StretchGroup group;
    group.bySample = bySample;
    for (int i = 0; i < 3; ++i)
        group.spread[i] = spread[i];

    // Stretches group where type, slope and length agree.
    int keys[maxFilterStretches];
    for (int j = 0; j < numStretches; ++j)
    {
        const auto& c = stretches[j].coefficients;
        keys[j] = stretches[j].numSamples * 4 + (c.highPass ? 2 : 0) + (c.slope24 ? 1 : 0);
    }

    int members[maxFilterStretches];
    for (int first = 0; first < numStretches; ++first)
    {
        if (keys[first] < 0)
            continue;
        const int key = keys[first];
        int numMembers = 0;
        bool held = true;
        for (int j = first; j < numStretches; ++j)
            if (keys[j] == key)
            {
                keys[j] = -1;
                members[numMembers++] = j;
                held = held && stretches[j].coefficients.step == 0;
            }
        const FilterStretchCoefficients& shared = stretches[first].coefficients;
        const int numSamples = stretches[first].numSamples;
        group.numSamples = numSamples;

        // A stretch alone keeps its states where they are: its paths are the group's lanes.
        const bool statesInPlace = numMembers == 1;
        const FilterPathStates& own = stretches[first].states;
        float* const states[4] = { own.s1, own.s2, own.s3, own.s4 };
        for (int i = 0; i < 4; ++i)
            group.state[i] = statesInPlace ? states[i] : state[i];

        int numQuads = 0;
        for (int m = 0; m < numMembers; ++m)
        {
            const FilterStretch& stretch = stretches[members[m]];
            const FilterStretchCoefficients& c = stretch.coefficients;
            const float *g = c.g, *h1 = c.h1, *h2 = c.h2;
            if (! held && c.step == 0)
            {
                float* rows = heldRows[m][0];
                const auto gs = hn::Set (d, c.g[0]), h1s = hn::Set (d, c.h1[0]);
                const auto h2s = c.slope24 ? hn::Set (d, c.h2[0]) : h1s;
                for (int s = 0; s < numSamples; s += lanes)
                {
                    hn::StoreU (gs, d, rows + s);
                    hn::StoreU (h1s, d, rows + maxFilterSamples + s);
                    hn::StoreU (h2s, d, rows + 2 * maxFilterSamples + s);
                }
                g = rows;
                h1 = rows + maxFilterSamples;
                h2 = rows + 2 * maxFilterSamples;
            }
            for (int q = 0; q < stretch.count / groupPaths; ++q, ++numQuads)
            {
                setQuad (group, numQuads, stretch, q, g, h1, h2);
                if (statesInPlace)
                    continue;
                const int path = q * groupPaths, lane = numQuads * groupPaths;
                std::copy_n (stretch.states.s1 + path, groupPaths, state[0] + lane);
                std::copy_n (stretch.states.s2 + path, groupPaths, state[1] + lane);
                std::copy_n (stretch.states.s3 + path, groupPaths, state[2] + lane);
                std::copy_n (stretch.states.s4 + path, groupPaths, state[3] + lane);
            }
        }

        // The narrowest vector that takes every quad in one loop, up to the widest the target has;
        // the last vector's spare quads run silent, with the first quad's coefficients.
        const int widthQuads = std::min (widestQuads, numQuads >= 3 ? 4 : numQuads);
        group.numQuads = (numQuads + widthQuads - 1) / widthQuads * widthQuads;
        for (int q = numQuads; q < group.numQuads; ++q)
        {
            std::fill_n (bySample + q * groupFloats, numSamples * groupPaths, 0.0f);
            for (float* s : group.state)
                std::fill_n (s + q * groupPaths, groupPaths, 0.0f);
            group.rows[q] = nullptr;
            group.g[q] = group.g[0];
            group.h1[q] = group.h1[0];
            group.h2[q] = group.h2[0];
            group.k[q] = group.k[0];
        }
        // Voices whose coefficients are one set read them as one voice does.
        const Reads reads = held                                                       ? Reads::held
                            : rowsShared (group, numQuads, widthQuads, shared.slope24) ? Reads::oneRow
                                                                                       : Reads::spread;
        groupFilter (widthQuads, shared, reads) (group);

        for (int m = 0, quad = 0; m < numMembers && ! statesInPlace; ++m)
        {
            const FilterStretch& stretch = stretches[members[m]];
            for (int q = 0; q < stretch.count / groupPaths; ++q, ++quad)
            {
                const int path = q * groupPaths, lane = quad * groupPaths;
                std::copy_n (state[0] + lane, groupPaths, stretch.states.s1 + path);
                std::copy_n (state[1] + lane, groupPaths, stretch.states.s2 + path);
                std::copy_n (state[2] + lane, groupPaths, stretch.states.s3 + path);
                std::copy_n (state[3] + lane, groupPaths, stretch.states.s4 + path);
            }
        }
    }
}

void filterStretches (const FilterStretch* stretches, int numStretches)
{
    if (numStretches == 1 && stretches[0].count <= maxFilterPaths)
    {
        filterLoneStretch (stretches[0]);
        return;
    }
    for (int first = 0; first < numStretches; first += maxFilterStretches)
        filterStretchSet (stretches + first, std::min (maxFilterStretches, numStretches - first));
}

void filterPaths (float* paths, int stride, int count, const float* balance, FilterStretchCoefficients c,
                  FilterPathStates states, int numSamples)
{
    const FilterStretch stretch{ paths, stride, count, balance, c, states, numSamples };
    HWY_NAMESPACE::filterStretches (&stretch, 1);
}

// The lanes of v whose rounding to float lies so near the middle between two floats that libm,
// rounding the same value within its own error, may round it the other way: further than
// `within` of the way from the float to that middle. The 29 mantissa bits that rounding to float
// drops tell where v lies between two floats (their middle is bit 28 alone); where the float
// would be subnormal or infinite (only with checkRange), every lane counts as near.
template <bool checkRange, class D> HWY_INLINE hn::Mask<D> nearMidpoint (D d, hn::Vec<D> v, double within)
{
    const hn::RebindToSigned<D> di;
    const auto bits = hn::BitCast (di, v);
    const auto slack = (int64_t) ((1.0 - within) * 0x1p28);
    const auto offset = hn::Sub (hn::And (bits, hn::Set (di, int64_t{ 0x1FFFFFFF })), hn::Set (di, 0x10000000 - slack));
    auto near = hn::And (hn::Gt (offset, hn::Set (di, int64_t{ -1 })), hn::Lt (offset, hn::Set (di, 2 * slack + 1)));
    if constexpr (checkRange)
    {
        // The biased exponents of 2^-126 and 2^127; a negative v counts as outside.
        const auto exponent = hn::ShiftRight<52> (bits);
        near = hn::Or (near, hn::Or (hn::Lt (exponent, hn::Set (di, int64_t{ 1023 - 126 })),
                                     hn::Gt (exponent, hn::Set (di, int64_t{ 1023 + 127 }))));
    }
    return hn::RebindMask (d, near);
}

// The lanes of a mask as bits, lane l at bit l.
template <class D> HWY_INLINE uint64_t maskBits (D d, hn::Mask<D> mask)
{
    uint8_t bytes[8] = {};
    hn::StoreMaskBits (d, mask, bytes);
    return bytes[0];
}

// 2^x for |x| up to 160, within 1.1e-12 relative: a Chebyshev fit of degree 8 over the
// fraction in [-0.5, 0.5], in Estrin's form so that its products overlap, and the whole
// part set into the exponent bits.
template <class D> HWY_INLINE hn::Vec<D> powerOfTwo (D d, hn::Vec<D> x)
{
    const hn::RebindToUnsigned<D> du;
    // Adding 1.5 * 2^52 rounds to a whole number, whose bits (plus the bias) end the sum.
    const auto shifter = hn::Set (d, 0x1.8p52 + 1023.0);
    const auto clamped = hn::Min (hn::Max (x, hn::Set (d, -160.0)), hn::Set (d, 160.0));
    const auto shifted = hn::Add (clamped, shifter);
    const auto f = hn::Sub (clamped, hn::Sub (shifted, shifter));
    const auto scale = hn::BitCast (d, hn::ShiftLeft<52> (hn::BitCast (du, shifted)));
    const auto f2 = hn::Mul (f, f), f4 = hn::Mul (f2, f2);
    const auto p01 = hn::MulAdd (hn::Set (d, 0.6931471805459335), f, hn::Set (d, 1.0));
    const auto p23 = hn::MulAdd (hn::Set (d, 0.05550410941205933), f, hn::Set (d, 0.2402265069581299));
    const auto p45 = hn::MulAdd (hn::Set (d, 0.0013333450568000645), f, hn::Set (d, 0.009618129159402558));
    const auto p67 = hn::MulAdd (hn::Set (d, 1.5310079402249296e-05), f, hn::Set (d, 0.00015403455852453838));
    const auto p03 = hn::MulAdd (p23, f2, p01), p47 = hn::MulAdd (p67, f2, p45);
    const auto p48 = hn::MulAdd (hn::Set (d, 1.3255224878668817e-06), f4, p47);
    return hn::Mul (hn::MulAdd (p48, f4, p03), scale);
}

// tan x for x in (0, pi/2), within 1e-15 relative: above pi/4 as 1 / tan (pi/2 - x), so that
// one division serves both sides of a [4/3] Pade approximant in x^2 over [0, pi/4].
template <class D> HWY_INLINE hn::Vec<D> tangent (D d, hn::Vec<D> x)
{
    // pi/2 in two parts: subtracting the first from x above pi/4 is exact.
    const auto halfPi = hn::Set (d, 1.5707963267948966), halfPiRest = hn::Set (d, 6.123233995736766e-17);
    const auto reflected = hn::Gt (x, hn::Set (d, 0.78539816339744831));
    const auto y = hn::IfThenElse (reflected, hn::Add (hn::Sub (halfPi, x), halfPiRest), x);
    const auto z = hn::Mul (y, y), z2 = hn::Mul (z, z);
    const auto n01 = hn::MulAdd (hn::Set (d, -0.13095238095238096), z, hn::Set (d, 1.0));
    const auto n23 = hn::MulAdd (hn::Set (d, -1.11000111000111e-05), z, hn::Set (d, 0.0031135531135531138));
    const auto n24 = hn::MulAdd (hn::Set (d, -1.7619065238112858e-08), z2, n23);
    const auto numerator = hn::Mul (y, hn::MulAdd (n24, z2, n01));
    const auto d01 = hn::MulAdd (hn::Set (d, -0.4642857142857143), z, hn::Set (d, 1.0));
    const auto d23 = hn::MulAdd (hn::Set (d, -0.0002553002553002553), z, hn::Set (d, 0.02454212454212454));
    const auto denominator = hn::MulAdd (d23, z2, d01);
    return hn::Div (hn::IfThenElse (reflected, denominator, numerator),
                    hn::IfThenElse (reflected, numerator, denominator));
}

// One stretch of at most maxFilterSamples samples in three passes without branches: the powers,
// then the cutoffs and g, then h1 and h2. The rare lanes near a rounding midpoint are noted as
// bits and mended from libm between the passes.
HWY_INLINE void coefficientStretch (const float* exponent, float baseCutoff, float maxCutoff, double renderRate,
                                    float k, float* g, float* h1, float* h2, int numSamples)
{
    constexpr float pi = 3.1415927f;
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const hn::ScalableTag<float> dw;
    const int lanes = (int) hn::Lanes (d), floatLanes = (int) hn::Lanes (dw);
    // Whole vectors of floats, which the last pass reads.
    const int padded = (numSamples + floatLanes - 1) / floatLanes * floatLanes;
    alignas (64) float powers[maxFilterSamples], gs[maxFilterSamples];

    // Both approximations err far less than a float ulp, so their rounding to float is libm's
    // but for the lanes near a midpoint; those come from libm itself. libm's exp2f is off by up
    // to 0.502 ulp, so that is near.
    uint64_t near = 0;
    for (int s = 0; s < padded; s += lanes)
    {
        const auto exact = powerOfTwo (d, hn::PromoteTo (d, hn::LoadU (df, exponent + s)));
        const auto power = hn::DemoteTo (df, exact);
        hn::Store (power, df, powers + s);
        near |= maskBits (d, nearMidpoint<true> (d, exact, 0.98)) << s;
    }
    static_assert (maxFilterSamples <= 64, "a stretch's lanes fit the bits of a word");
    const uint64_t valid = numSamples < 64 ? (uint64_t{ 1 } << numSamples) - 1 : ~uint64_t{ 0 };
    for (near &= valid; near != 0; near &= near - 1)
    {
        const int s = __builtin_ctzll (near);
        powers[s] = std::exp2 (exponent[s]);
    }

    // The angle through the rate's reciprocal, one double ulp from the quotient at most; libm's
    // double tan lies a few double ulps from the true tangent, a hundred-millionth of a float ulp.
    const auto base = hn::Set (df, baseCutoff), lowest = hn::Set (df, 20.0f), highest = hn::Set (df, maxCutoff);
    const auto radiansPerHertz = hn::Set (d, (double) pi / renderRate);
    for (int s = 0; s < padded; s += lanes)
    {
        const auto cutoff = hn::Min (hn::Max (hn::Mul (base, hn::Load (df, powers + s)), lowest), highest);
        const auto exact = tangent (d, hn::Mul (radiansPerHertz, hn::PromoteTo (d, cutoff)));
        const auto rounded = hn::DemoteTo (df, exact);
        hn::Store (rounded, df, gs + s);
        near |= maskBits (d, nearMidpoint<false> (d, exact, 0.9998)) << s;
    }
    for (near &= valid; near != 0; near &= near - 1)
    {
        const int s = __builtin_ctzll (near);
        const float cutoff = std::min (std::max (baseCutoff * powers[s], 20.0f), maxCutoff);
        gs[s] = (float) std::tan ((double) pi * cutoff / renderRate);
    }

    const auto one = hn::Set (dw, 1.0f), damping = hn::Set (dw, k), secondDamping = hn::Set (dw, sqrt2Damping);
    for (int s = 0; s < numSamples; s += floatLanes)
    {
        const auto gv = hn::Load (dw, gs + s);
        const auto gg = hn::Mul (gv, gv);
        storeBelow (dw, gv, g, s, numSamples);
        storeBelow (dw, hn::Div (one, hn::Add (hn::Add (one, hn::Mul (damping, gv)), gg)), h1, s, numSamples);
        if (h2 != nullptr)
            storeBelow (dw, hn::Div (one, hn::Add (hn::Add (one, hn::Mul (secondDamping, gv)), gg)), h2, s, numSamples);
    }
}

void filterCoefficients (const float* exponent, float baseCutoff, float maxCutoff, double renderRate, float k, float* g,
                         float* h1, float* h2, int numSamples)
{
    for (int s = 0; s < numSamples; s += maxFilterSamples)
        coefficientStretch (exponent + s, baseCutoff, maxCutoff, renderRate, k, g + s, h1 + s,
                            h2 != nullptr ? h2 + s : nullptr, std::min (maxFilterSamples, numSamples - s));
}

// The main pair and three weighted pairs of oscillator 1.
constexpr int maxMixedPaths = 8;

// One stretch of at most maxFilterSamples samples, every path in one pass over it. A silent
// oscillator reads as zeros, each term in the form that leaves a sum as it was: the main sums
// run (0 + a) + b, equal to 0 + a where b is 0 (0 + a is never -0), and a silent oscillator 1
// is 0 times a weight of 1, the 0 that its rows are multiplied from.
// Where only one of the main sums' oscillators sounds (withSecond false), it is the first, and
// the sum is 0 + a: adding the silent one's 0 would leave it as it is.
template <int fixedCount, bool withSecond, class D>
HWY_INLINE void mixPathsStretch (D d, const PathSources& sources, const float* weights, const float* unisonGain,
                                 float* paths, int stride, int runCount, int numSamples)
{
    alignas (64) static constexpr float silence[maxFilterSamples] = {};
    const int count = fixedCount > 0 ? fixedCount : runCount;
    const int lanes = (int) hn::Lanes (d);
    const float *first[2], *second[2], *weighted[2];
    for (int side = 0; side < 2; ++side)
    {
        const float* const* from = side == 0 ? sources.left : sources.right;
        first[side] = from[1] != nullptr ? from[1] : (withSecond || from[2] == nullptr ? silence : from[2]);
        second[side] = from[2] != nullptr ? from[2] : silence;
        weighted[side] = from[0] != nullptr ? from[0] : silence;
    }
    float weight[maxMixedPaths]{};
    for (int p = 2; p < count; ++p)
        weight[p] = (p % 2 == 0 ? sources.left : sources.right)[0] != nullptr ? weights[p / 2 - 1] : 1.0f;

    const auto mixAt = [&] (int s, auto store)
    {
        const auto gain = hn::LoadU (d, unisonGain + s);
        for (int side = 0; side < 2; ++side)
        {
            auto sum = hn::Add (hn::Zero (d), hn::LoadU (d, first[side] + s));
            if constexpr (withSecond)
                sum = hn::Add (sum, hn::LoadU (d, second[side] + s));
            store (hn::Mul (sum, gain), paths + side * stride + s);
            const auto x = hn::LoadU (d, weighted[side] + s);
            for (int p = 2 + side; p < count; p += 2)
                store (hn::Mul (hn::Mul (x, hn::Set (d, weight[p])), gain), paths + p * stride + s);
        }
    };
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
        mixAt (s, [&] (auto v, float* at) { hn::StoreU (v, d, at); });
    if (s < numSamples)
    {
        const auto below = hn::FirstN (d, (size_t) (numSamples - s));
        mixAt (s, [&] (auto v, float* at) { hn::BlendedStore (v, below, d, at); });
    }
}

template <class D>
HWY_INLINE void mixPathsOf (D d, const PathSources& sources, const float* weights, const float* unisonGain,
                            float* paths, int stride, int count, int numSamples)
{
    const bool both = sources.left[1] != nullptr && sources.left[2] != nullptr;
    if (count == 4 && both)
        mixPathsStretch<4, true> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
    else if (count == 4)
        mixPathsStretch<4, false> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
    else if (count == maxMixedPaths)
        mixPathsStretch<maxMixedPaths, true> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
    else
        mixPathsStretch<0, true> (d, sources, weights, unisonGain, paths, stride, count, numSamples);
}

void mixPaths (const PathSources& sources, const float* weights, const float* unisonGain, float* paths, int stride,
               int count, int numSamples)
{
    const hn::ScalableTag<float> d;
    if (numSamples <= maxFilterSamples)
        return mixPathsOf (d, sources, weights, unisonGain, paths, stride, count, numSamples);

    // Longer stretches in pieces, as long as the silence that stands in for a silent oscillator.
    for (int start = 0; start < numSamples; start += maxFilterSamples)
    {
        PathSources from = sources;
        for (int i = 0; i < 3; ++i)
        {
            from.left[i] = from.left[i] != nullptr ? from.left[i] + start : nullptr;
            from.right[i] = from.right[i] != nullptr ? from.right[i] + start : nullptr;
        }
        mixPathsOf (d, from, weights, unisonGain + start, paths + start, stride, count,
                    std::min (maxFilterSamples, numSamples - start));
    }
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (filterPaths);
HWY_EXPORT (mixPaths);
HWY_EXPORT (filterCoefficients);
HWY_EXPORT (filterStretches);

void filterCoefficients (const float* exponent, float baseCutoff, float maxCutoff, double renderRate, float k, float* g,
                         float* h1, float* h2, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (filterCoefficients) (exponent, baseCutoff, maxCutoff, renderRate, k, g, h1, h2, numSamples);
}

void mixPaths (const PathSources& sources, const float* weights, const float* unisonGain, float* paths, int stride,
               int count, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (mixPaths) (sources, weights, unisonGain, paths, stride, count, numSamples);
}

void filterPaths (float* paths, int stride, int count, const float* balance, FilterStretchCoefficients coefficients,
                  FilterPathStates states, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (filterPaths) (paths, stride, count, balance, coefficients, states, numSamples);
}

void filterStretches (const FilterStretch* stretches, int numStretches) noexcept
{
    HWY_DYNAMIC_DISPATCH (filterStretches) (stretches, numStretches);
}
} // namespace simd
#endif
