// Paint of a 400-pixel plane view with n sources and n loudspeakers into an
// image: the cached static layers (only the dynamic ones redrawn) against a
// cache marked dirty before every paint.
#include "gui/plane/PlaneComponent.h"

#include <benchmark/benchmark.h>

namespace
{
struct Gui
{
    juce::ScopedJuceInitialiser_GUI init;
};

void paintPlane (benchmark::State& state, bool dirty)
{
    static Gui gui;
    const int n = (int) state.range (0);
    kelo::PlaneComponent plane (n, n, 400);
    plane.setShowSourcesLevels (true);
    plane.setShowSpeakersTriangulation (true);
    juce::Image image (juce::Image::ARGB, 400, 400, true);
    for (auto _ : state)
    {
        if (dirty)
            plane.setGridColour (juce::Colours::white, false);
        juce::Graphics g (image);
        plane.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (200, 200));
    }
    state.counters["cacheRenders"] = plane.getCacheRenderCount();
}

void BM_PlanePaintCached (benchmark::State& state) { paintPlane (state, false); }
void BM_PlanePaintDirty (benchmark::State& state) { paintPlane (state, true); }
} // namespace

BENCHMARK (BM_PlanePaintCached)->Arg (8)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PlanePaintDirty)->Arg (8)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
