// An ordered list of analytic parameters that owns them.
//
// Copying clones every parameter; merging another list lets the first
// parameter of each key here take over the other's values and appends a clone
// of those whose key is not here yet, so inherited parameters keep their
// places and the own ones come after. A key that comes back as another kind
// is replaced, in its place, by a clone of the newer parameter.
#pragma once

#include "Services/Analytics/IAnalyticParameter.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Pelvane
{

class AnalyticParameterList
{
public:
    AnalyticParameterList() = default;
    AnalyticParameterList(const AnalyticParameterList& other) { CopyFrom(other); }
    AnalyticParameterList& operator=(const AnalyticParameterList& other);
    AnalyticParameterList(AnalyticParameterList&&) noexcept = default;
    AnalyticParameterList& operator=(AnalyticParameterList&&) noexcept = default;

    // Deletes every parameter.
    void Clear() { parameters.clear(); }
    // Clears this list and appends a clone of each of the other's parameters.
    void CopyFrom(const AnalyticParameterList& other);
    // See the header comment.
    void Merge(const AnalyticParameterList& other);
    // Takes ownership; null is ignored.
    void Append(IAnalyticParameter* parameter);

    size_t Size() const { return parameters.size(); }
    bool IsEmpty() const { return parameters.empty(); }
    IAnalyticParameter* Get(size_t index) const { return parameters[index].get(); }
    // The first parameter of the key (exact comparison), or null.
    IAnalyticParameter* Find(const AsciiString& key) const;

private:
    std::vector<std::unique_ptr<IAnalyticParameter>> parameters;
};

} // namespace Pelvane
