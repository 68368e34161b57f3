// The reader of bindings files ("Config/Input.txt").
//
// Each line binds one action: the action name, ':', control names separated
// by ',', ';', state names separated by ','. A line without the action name
// and ':' adds its controls to the action of the line before it (blank lines
// between do not matter), in its own states after ';' or, without them, in
// that line's states; the earlier line's controls are not bound again, so
// no control fires an action twice. Names match without regard to case.
// Blanks, tabs, control bytes (so CR of CR LF line ends) and bytes from 0xB0
// up are ignored. A line binds only when it has its fields, an action, at
// least one known control and a known state; anything else is reported with
// its line number and binds nothing, so that a typing error never binds a
// code that no device sends.
#pragma once

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct InputBinding
{
    uint32_t actionId;           // HashString of the action name
    std::vector<uint32_t> codes; // control codes, in the order written
    uint32_t stateMask;          // OR of the state flags
    uint32_t line;               // 1-based line number in the file
};

class InputBindings
{
public:
    // Tokens longer than this are cut to it (and reported).
    static constexpr uint32_t MaxTokenLength = 255;

    // Parses size bytes; sourceName only names the file in log lines.
    static std::vector<InputBinding> Parse(const uint8_t* data, uint32_t size, const char* sourceName);
};

} // namespace Pelvane
