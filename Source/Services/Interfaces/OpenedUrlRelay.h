// The opened-URL relay: the process-wide holder between the platform, which
// may open the program with a URL before anything is set up, and the
// deep-link services, which listen for URLs once they exist.
//
// The relay keeps the last URL it was handed until the game says it is ready
// (DeliverPendingUrl, once its deep-link handler is installed); from then on
// every URL goes to the listeners at once. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <string>
#include <vector>

namespace Pelvane
{

class OpenedUrlRelay
{
public:
    using Listener = Delegate1<void, const char*>;

    // The program's relay, made on first use; it lasts until exit.
    static OpenedUrlRelay& GetInstance();

    // Stores the URL as the pending one, in place of any earlier one, and
    // delivers it at once when the relay is ready. Null is the empty URL.
    void HandleOpenedUrl(const char* url);
    // Marks the relay ready and, when a URL is pending, hands it to every
    // listener in the order they were added; the URL is then no longer
    // pending. A URL opened by a listener during the delivery is delivered in
    // its own right.
    void DeliverPendingUrl();
    void AddOpenedUrlListener(const Listener& listener);
    // Removes every entry equal to the listener; a listener's object calls it
    // before it goes away.
    void RemoveOpenedUrlListener(const Listener& listener);

    bool IsReady() const { return ready; }
    const std::string& GetPendingUrl() const { return pendingUrl; }
    size_t GetListenerCount() const { return listeners.size(); }
    // Back to the state at start-up: nothing pending, not ready. The
    // listeners stay (tests that play a start-up twice).
    void Reset();

private:
    std::string pendingUrl;
    bool ready = false;
    std::vector<Listener> listeners;
};

// The program's relay's operations, for the platform glue and the game.
void HandleOpenedUrl(const char* url);
void DeliverPendingUrl();
void AddOpenedUrlListener(const OpenedUrlRelay::Listener& listener);

} // namespace Pelvane
