// The plug-in's list of the samples a read left out names each sample once, however many
// zones name it, in the order the read met them. It searched the whole list for every
// sample left out, which grew with the square of the missing samples.

#include "LoadingFixture.h"

using namespace nsptest;

namespace
{
class MissingSampleList : public LoadingFixture {};
}

TEST_F (MissingSampleList, ASampleNamedByManyZonesIsListedOnceInTheOrderMet)
{
    addInstrument ("kit.nse", { .groups = { { .outputPair = 0, .sample = "Lost/gone.wav" },
                                            { .outputPair = 1, .sample = "Lost/away.wav" },
                                            { .outputPair = 2, .sample = "Lost/gone.wav" },
                                            { .outputPair = 3, .sample = "Lost/away.wav" } } },
                   false);
    start();

    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (processor->getMissingSamples(), juce::StringArray (juce::String (instrumentPath ("Lost/gone.wav").string()),
                                                                  juce::String (instrumentPath ("Lost/away.wav").string())));
}
