// How far a model reaches from its own origin, in model units: the largest
// distance along any axis that the bounds of its parts cover. A fruit or a
// bomb drawn at scale s and turned any way stays within s times this of its
// position, so a collider of that radius covers every stroke across what is
// drawn.
#pragma once

namespace Pelvane
{
class Model;
}

// The reach of every part together; 0 for no model or one without bounds.
float ModelReach(const Pelvane::Model* model);

// The reach of the model's bulkiest part alone (the largest bounds box):
// the body of a model with thin attachments, such as a bomb's fuse. 0 as
// above.
float ModelBodyReach(const Pelvane::Model* model);

// The radius of an object drawn at scale with that reach: the largest scale
// component times the reach.
float DrawnRadius(float reach, float scaleX, float scaleY, float scaleZ);
