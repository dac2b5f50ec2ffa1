#include "app/spine/CallQueue.h"

namespace spine {

CallQueue::CallQueue(QObject* parent) : QObject(parent)
{
    connect(this, &CallQueue::arrived, this, &CallQueue::drain, Qt::QueuedConnection);
}

CallQueue::~CallQueue()
{
    const std::lock_guard lock(m_lock);
    m_calls.clear();
}

void CallQueue::post(std::function<void()> call)
{
    if (!call)
        return;
    // The wake-up is sent under the lock too: whoever drains or ends the
    // queue after this call takes the lock, so the poster is done with the
    // queue by then. One wake-up drains whatever came meanwhile.
    const std::lock_guard lock(m_lock);
    const bool first = m_calls.empty();
    m_calls.push_back(std::move(call));
    if (first)
        emit arrived();
}

void CallQueue::drain()
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_lock);
        calls.swap(m_calls);
    }
    for (const std::function<void()>& call : calls)
        call();
}

} // namespace spine
