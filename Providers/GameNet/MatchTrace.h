// The lines the games network's matches add to the game trace
// (Game/App/Flow/GameTrace.h): "match-found INDEX ALIAS", "net-send CH SEQ ID
// HEX", "net-recv CH SEQ ID HEX", "net-drop REASON" and
// "match-disconnected REASON". A test may watch them too. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using MatchTraceObserver = void (*)(const std::string& line);

// Writes line to the running game trace, if any, and to the observer.
void WriteMatchTrace(const std::string& line);
// Null: none.
void SetMatchTraceObserver(MatchTraceObserver observer);

// "net-send" or "net-recv" with the header's channel, sequence and id, and
// the whole message in lower-case hex.
std::string DescribeMatchPacket(const char* word, const uint8_t* bytes, size_t length);
