// A worker's calls to the message thread, and their release when the owner shuts down.
#include "processor/CMessageThreadBridge.h"

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using nsptest::pumpUntil;

TEST (MessageThreadBridge, AWorkerWaitsForTheAnswerThatALaterCallbackGives)
{
    CMessageThreadBridge bridge;
    std::shared_ptr<CMessageThreadBridge::Reply> held;
    std::atomic<bool> ranOnMessageThread { false };

    auto answer = std::async (std::launch::async, [&] {
        return bridge.ask ([&] (std::shared_ptr<CMessageThreadBridge::Reply> reply) {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            held = std::move (reply);   // answered later, as a dialog's callback does
        });
    });

    ASSERT_TRUE (pumpUntil ([&] { return held != nullptr; }));
    EXPECT_TRUE (ranOnMessageThread);
    EXPECT_EQ (answer.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout);
    held->answer ("/chosen");
    EXPECT_EQ (answer.get(), std::optional<juce::String> ("/chosen"));
}

TEST (MessageThreadBridge, ShuttingDownReleasesAWaitingWorkerAndDropsWorkNotYetRun)
{
    CMessageThreadBridge bridge;
    std::atomic<int> runs { 0 };
    std::atomic<bool> asked { false };

    auto answer = std::async (std::launch::async, [&] {
        return bridge.ask ([&] (std::shared_ptr<CMessageThreadBridge::Reply>) { asked = true; });
    });
    ASSERT_TRUE (pumpUntil ([&] { return asked.load(); }));
    bridge.post ([&] { ++runs; });   // queued, not yet run

    bridge.shutDown();
    EXPECT_EQ (answer.get(), std::nullopt);
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (runs.load(), 0);

    bridge.post ([&] { ++runs; });
    EXPECT_EQ (bridge.ask ([] (auto reply) { reply->answer ("late"); }), std::nullopt);
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (runs.load(), 0);
}
