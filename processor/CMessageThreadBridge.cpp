#include "processor/CMessageThreadBridge.h"

#include <algorithm>

void CMessageThreadBridge::Reply::answer (juce::String answerText)
{
    {
        const std::lock_guard guard (lock);
        if (! text)
            text = std::move (answerText);
    }
    done.signal();
}

CMessageThreadBridge::CMessageThreadBridge() : shared (std::make_shared<Shared>()) {}

CMessageThreadBridge::~CMessageThreadBridge()
{
    shutDown();
}

bool CMessageThreadBridge::dispatch (std::function<void()> work)
{
    {
        const std::lock_guard guard (shared->lock);
        if (shared->closed)
            return false;
    }
    return juce::MessageManager::callAsync ([state = shared, work = std::move (work)] {
        const std::lock_guard guard (state->lock);
        if (! state->closed)
            work();
    });
}

std::optional<juce::String> CMessageThreadBridge::ask (std::function<void (std::shared_ptr<Reply>)> work)
{
    auto reply = std::make_shared<Reply>();
    {
        const std::lock_guard guard (shared->lock);
        if (shared->closed)
            return std::nullopt;
        shared->waiting.push_back (reply);
    }

    if (dispatch ([reply, work = std::move (work)] { work (reply); }))
        reply->done.wait (-1);

    {
        const std::lock_guard guard (shared->lock);
        shared->waiting.erase (std::find (shared->waiting.begin(), shared->waiting.end(), reply));
    }
    const std::lock_guard guard (reply->lock);
    return reply->text;
}

void CMessageThreadBridge::post (std::function<void()> work)
{
    dispatch (std::move (work));
}

void CMessageThreadBridge::shutDown()
{
    const std::lock_guard guard (shared->lock);
    shared->closed = true;
    for (auto& reply : shared->waiting)
        reply->done.signal();
}
