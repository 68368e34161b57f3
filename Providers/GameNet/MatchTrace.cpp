/*
 * Sends a match's trace lines to the running game trace and to one observer, and describes a
 * packet as such a line.
 */
#include "Providers/GameNet/MatchTrace.h"

#include "Core/Strings/HexText.h"
#include "Game/App/Flow/GameTrace.h"
#include "Network/NetworkPacket.h"

namespace
{

MatchTraceObserver observer = nullptr;

} // namespace

void WriteMatchTrace(const std::string& line)
{
    if (GameTrace* trace = GameTrace::Get())
        trace->Write(line);
    if (observer != nullptr)
        observer(line);
}

void SetMatchTraceObserver(MatchTraceObserver watcher)
{
    observer = watcher;
}

std::string DescribeMatchPacket(const char* word, const uint8_t* bytes, size_t length)
{
    Pelvane::NetworkPacket header;
    // The bytes must hold a whole header: Send and Receive check that before they ask for a line.
    header.ReadHeader(bytes, static_cast<uint32_t>(length));
    std::string line = std::string(word) + " " + std::to_string(header.GetChannelId()) + " " +
                       std::to_string(header.GetSequence()) + " " + std::to_string(header.GetId()) + " ";
    return line + Pelvane::HexLower(bytes, length);
}
