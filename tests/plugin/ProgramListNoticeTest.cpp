// What a VST3 host hears when the program list changes: the processor asks the component
// handler the host gave it for the unit handler and tells it the list changed.
#include "LoadingFixture.h"

#include <pluginterfaces/vst/ivstunits.h>

using namespace nsptest;

namespace
{
// A VST3 host's component handler that answers for its unit handler and keeps what it hears.
class FakeUnitHandler final : public Steinberg::Vst::IUnitHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::Vst::IUnitHandler::iid)
            || Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::FUnknown::iid))
        {
            addRef();
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID list, Steinberg::int32 program) override
    {
        notices.emplace_back (list, program);
        return Steinberg::kResultOk;
    }

    std::vector<std::pair<Steinberg::Vst::ProgramListID, Steinberg::int32>> notices;
    Steinberg::uint32 references = 1;
};

// The ID JUCE's VST3 wrapper gives its one program list.
constexpr Steinberg::Vst::ProgramListID frameworkProgramList = 0x70727374;
} // namespace

class ProgramListNotice : public LoadingFixture {};

// After "Choose folder..." a VST3 host kept listing the old folder's instruments.
TEST_F (ProgramListNotice, ANewScanTellsTheVst3HostThatEveryProgramChanged)
{
    addInstrument ("first.nse");
    start();
    FakeUnitHandler host;
    processor->setIComponentHandler (&host);
    const fs::path other = home.path ("Other Instruments");
    writeInstrument (other / "a.nse", { .name = "A" });
    writeInstrument (other / "b.nse", { .name = "B" });

    processor->scanInstrumentsFolder (juce::String (other.string()));
    ASSERT_TRUE (waitForLoader (*processor));

    ASSERT_EQ (host.notices.size(), 1u);
    EXPECT_EQ (host.notices[0].first, frameworkProgramList);
    EXPECT_EQ (host.notices[0].second, Steinberg::Vst::kAllProgramInvalid);
    EXPECT_EQ (processor->getNumPrograms(), 2) << "the list the host reads again";
    EXPECT_EQ (host.references, 1u) << "the processor keeps no reference to the unit handler";

    processor->setIComponentHandler (nullptr);   // the host takes its handler back
    processor->scanInstrumentsFolder (juce::String (other.string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (host.notices.size(), 1u);
}
