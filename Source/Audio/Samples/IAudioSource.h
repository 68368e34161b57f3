// Something a mixer voice can play: sample data or a group of voices.
//
// Rule: a cursor from CreateCursor is given back through DestroyCursor of the
// same source, never deleted by the caller.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Strings/AsciiString.h"

namespace Pelvane
{

class IAudioCursor;

class IAudioSource : public virtual __ReferenceCounterData
{
public:
    ~IAudioSource() override = default;

    // Null when the source cannot give out another cursor.
    virtual IAudioCursor* CreateCursor() = 0;
    virtual void DestroyCursor(IAudioCursor* cursor) = 0;
    virtual bool NeedsMonoBuffer() const = 0;
    virtual bool NeedsMultiBuffer() const = 0;
    virtual AsciiString ToString() const = 0;
};

} // namespace Pelvane
