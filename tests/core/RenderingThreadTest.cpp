/*
 * Checks which thread counts as rendering, first on NRenderingThread alone and then through the
 * engine. The table opens Scope objects on this or another thread and asks the three questions
 * during or after them. The engine tests use the delegate's valuesChanged callback as a way into a
 * running render: from there they query the engine, hold the render open or start a second one.
 */
#include "EngineTestSupport.h"
#include "NamedCases.h"

#include "engine/NRenderingThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using ::testing::Invoke;
using ::testing::NiceMock;

namespace
{
// In each row of the table, anotherThread holds exactly when anyThread does and thisThread does
// not.
struct Answers
{
    bool thisThread;
    bool anyThread;
    bool anotherThread;
};

struct RenderingCase
{
    const char* name;
    // Asks the three questions while the renders the case sets up are running.
    std::function<Answers (NRenderingThread&)> ask;
    Answers expected;
};

// Googletest finds this by argument-dependent lookup when it prints a parameter; without it the
// case would show as a dump of its bytes.
void PrintTo (const RenderingCase& c, std::ostream* os)
{
    *os << c.name;
}

Answers askHere (const NRenderingThread& rendering)
{
    return { rendering.isThisThread(), rendering.isAnyThread(), rendering.isAnotherThread() };
}

// The first promise tells that the scope is open, the second keeps it open until the answers are
// taken. The join comes before the return, so the scope has closed by then, which the
// AnotherThreadsRenderEnded case relies on.
Answers whileAnotherThreadRenders (NRenderingThread& rendering)
{
    std::promise<void> inside, done;
    std::thread renderer ([&] {
        const NRenderingThread::Scope scope (rendering);
        inside.set_value();
        done.get_future().wait();
    });
    inside.get_future().wait();
    const Answers answers = askHere (rendering);
    done.set_value();
    renderer.join();
    return answers;
}

const RenderingCase renderingCases[] = {
    { "NoRender", [] (NRenderingThread& r) { return askHere (r); }, { false, false, false } },
    { "ThisThreadRenders", [] (NRenderingThread& r) { const NRenderingThread::Scope scope (r); return askHere (r); }, { true, true, false } },
    { "AnotherThreadRenders", whileAnotherThreadRenders, { false, true, true } },
    { "ARenderEnded", [] (NRenderingThread& r) { { const NRenderingThread::Scope scope (r); } return askHere (r); }, { false, false, false } },
    { "AnotherThreadsRenderEnded", [] (NRenderingThread& r) { whileAnotherThreadRenders (r); return askHere (r); }, { false, false, false } },
};

class RenderingThreadAnswers : public ::testing::TestWithParam<RenderingCase>
{};

// Controller 7 changes the engine's settings inside the render, which tells the delegate.
void renderAController (NInstrument& engine)
{
    sendController (engine, 7, 100);
}
}   // namespace

TEST_P (RenderingThreadAnswers, TellTheRendererFromTheOthers)
{
    NRenderingThread rendering;
    const Answers answers = GetParam().ask (rendering);
    EXPECT_EQ (answers.thisThread, GetParam().expected.thisThread);
    EXPECT_EQ (answers.anyThread, GetParam().expected.anyThread);
    EXPECT_EQ (answers.anotherThread, GetParam().expected.anotherThread);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderingThreadAnswers, ::testing::ValuesIn (renderingCases), CaseName());

TEST (RenderingThread, TheEngineKnowsItRendersOnlyInsideItsRender)
{
    NInstrument engine;
    NiceMock<MockDelegate> delegate;
    bool insideRender = false;
    ON_CALL (delegate, valuesChanged()).WillByDefault (Invoke ([&] { insideRender = engine.rendersOnThisThread(); }));
    engine.setDelegate (&delegate);
    renderAController (engine);
    // The delegate is declared after the engine and so destroyed before it; detaching it leaves
    // the engine no pointer to a dead mock.
    engine.setDelegate (nullptr);

    EXPECT_TRUE (insideRender);
    EXPECT_FALSE (engine.rendersOnThisThread());
}

// The Debug build's assertions at the [audio] entry points; Release compiles them out.
TEST (RenderingThreadDeathTest, HostEventsFromAnotherThreadDuringARenderAbort)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    // This style runs the test binary again for the death check instead of only forking a process
    // that already has a second thread. The child repeats the test up to EXPECT_DEATH, starting
    // its own audio thread.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    NInstrument engine;
    NiceMock<MockDelegate> delegate;
    std::promise<void> inside, done;
    std::shared_future<void> released = done.get_future().share();
    // Holds the render open inside the callback. A promise can be set only once, so the controller
    // must bring about a single valuesChanged call.
    ON_CALL (delegate, valuesChanged()).WillByDefault (Invoke ([&] {
        inside.set_value();
        released.wait();
    }));
    engine.setDelegate (&delegate);
    std::thread audio ([&] { renderAController (engine); });
    // Without this wait the event could arrive before the render has begun, and nothing would
    // abort.
    inside.get_future().wait();

    EXPECT_DEATH (engine.addHostEvent (0x90, 0, 60, 100, 0), "the host's events come from the thread that renders");

    // Release first, then join, and detach the delegate last, as the render is still inside its
    // callback until then.
    done.set_value();
    audio.join();
    engine.setDelegate (nullptr);
#endif
}

TEST (RenderingThreadDeathTest, ARenderInsideARenderAborts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The whole setup is part of the statement, so it runs only in the child process. The callback
    // renders on the thread that is already rendering, so the engine has to refuse a nested render
    // even from the same thread.
    EXPECT_DEATH (
        {
            NInstrument engine;
            NiceMock<MockDelegate> delegate;
            ON_CALL (delegate, valuesChanged()).WillByDefault (Invoke ([&] { renderBlock (engine, 1); }));
            engine.setDelegate (&delegate);
            renderAController (engine);
        },
        "one render at a time");
#endif
}
