/*
 * Queues a MessageEvent for the receiver, which Qt owns and deletes after delivery; a null
 * receiver gives false.
 */
#include "platform/MessageEvent.h"

namespace platform {

bool postMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return false;
    QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam));
    return true;
}

} // namespace platform
