// Dispatch from a property type id (1 bool to 8 colour) to code templated
// over the id's value type.
#pragma once

#include "UI/Values/UIValue.h"

#include <cstdint>

namespace KestUI
{

// Calls visit.template operator()<T>() for the value type of the id; false
// for an id outside 1 to 8.
template <typename Visitor>
bool VisitValueType(uint32_t typeId, Visitor&& visit)
{
    switch (typeId)
    {
    case UIPT_bool:
        visit.template operator()<bool>();
        return true;
    case UIPT_string:
        visit.template operator()<Pelvane::AsciiString>();
        return true;
    case UIPT_vector3:
        visit.template operator()<Pelvane::Vector3>();
        return true;
    case UIPT_vector2:
        visit.template operator()<Pelvane::Vector2>();
        return true;
    case UIPT_float:
        visit.template operator()<float>();
        return true;
    case UIPT_rotation:
        visit.template operator()<UIRotation>();
        return true;
    case UIPT_int:
        visit.template operator()<int32_t>();
        return true;
    case UIPT_colour:
        visit.template operator()<Pelvane::Colour>();
        return true;
    default:
        return false;
    }
}

} // namespace KestUI
