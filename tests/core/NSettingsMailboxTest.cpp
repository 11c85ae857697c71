#include "engine/NSettingsMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace
{
// A snapshot all of whose fields carry the same number, so a mixed one shows.
NDerivedSettings stamped (int32_t value)
{
    NDerivedSettings d;
    const auto f = static_cast<float> (value);
    d.balance = { f, f };
    d.lfoIncrement = value;
    d.lfoShape = value;
    d.filterDesigned = value;
    d.filter = { f, f, f, f, f };
    return d;
}

bool isWhole (const NDerivedSettings& d)
{
    const auto f = static_cast<float> (d.lfoIncrement);
    return d.balance.left == f && d.balance.right == f && d.lfoShape == d.lfoIncrement
        && d.filterDesigned == d.lfoIncrement && d.filter.b0 == f && d.filter.b1 == f && d.filter.b2 == f
        && d.filter.a1 == f && d.filter.a2 == f;
}
} // namespace

TEST (NSettingsMailbox, HandsOverEachNewerSnapshotOnce)
{
    NSettingsMailbox mailbox;
    uint32_t taken = 0;
    NDerivedSettings out;
    EXPECT_FALSE (mailbox.takeNewer (taken, out)) << "nothing published yet";

    mailbox.publish ([] { return stamped (1); });
    ASSERT_TRUE (mailbox.takeNewer (taken, out));
    EXPECT_EQ (out.lfoIncrement, 1);
    EXPECT_FALSE (mailbox.takeNewer (taken, out));

    mailbox.publish ([] { return stamped (2); });
    mailbox.publish ([] { return stamped (3); });
    ASSERT_TRUE (mailbox.takeNewer (taken, out));
    EXPECT_EQ (out.lfoIncrement, 3) << "only the latest counts";
    EXPECT_TRUE (isWhole (out));
}

// A publisher that finds another at work does not wait: it leaves its request, and the
// one at work derives again once it is done, so the change is not lost.
TEST (NSettingsMailbox, APublisherFindingAnotherAtWorkLeavesItsRequestToIt)
{
    NSettingsMailbox mailbox;
    std::atomic<int32_t> record { 1 };
    std::atomic<int> derivations { 0 };
    std::promise<void> firstDeriving, secondDone;
    auto secondDoneFuture = secondDone.get_future();

    std::thread first ([&] {
        mailbox.publish ([&] {
            if (derivations.fetch_add (1) == 0)
            {
                firstDeriving.set_value();
                secondDoneFuture.wait();
            }
            return stamped (record.load());
        });
    });
    firstDeriving.get_future().wait();
    record.store (2);
    mailbox.publish ([] { return stamped (-1); });   // never called: the first is at work
    secondDone.set_value();
    first.join();

    EXPECT_EQ (derivations.load(), 2);
    uint32_t taken = 0;
    NDerivedSettings out;
    ASSERT_TRUE (mailbox.takeNewer (taken, out));
    EXPECT_EQ (out.lfoIncrement, 2);
}

// Publishers racing each other and the reader: every snapshot taken is whole, and the
// last one is derived from the record as the last request left it.
TEST (NSettingsMailbox, ManyPublishersTheReaderTakesOnlyWholeSnapshots)
{
    NSettingsMailbox mailbox;
    std::atomic<int32_t> record { 0 };
    std::atomic<bool> publishing { true };
    constexpr int publishers = 3;
    constexpr int changesEach = 20000;

    std::vector<std::thread> threads;
    for (int p = 0; p < publishers; ++p)
        threads.emplace_back ([&] {
            for (int i = 0; i < changesEach; ++i)
            {
                record.fetch_add (1);
                mailbox.publish ([&] { return stamped (record.load()); });
            }
        });
    std::thread reader ([&] {
        uint32_t taken = 0;
        NDerivedSettings out;
        int32_t last = 0;
        while (publishing.load())
        {
            if (! mailbox.takeNewer (taken, out))
                continue;
            ASSERT_TRUE (isWhole (out)) << "increment " << out.lfoIncrement;
            // A newer snapshot never goes back to an older record.
            ASSERT_GE (out.lfoIncrement, last);
            last = out.lfoIncrement;
        }
    });
    for (auto& thread : threads)
        thread.join();
    publishing.store (false);
    reader.join();

    uint32_t taken = 0;
    NDerivedSettings out;
    ASSERT_TRUE (mailbox.takeNewer (taken, out));
    EXPECT_EQ (out.lfoIncrement, publishers * changesEach);
}
