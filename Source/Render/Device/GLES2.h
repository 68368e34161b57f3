// The one place that includes the OpenGL ES 2.0 API, so that the rest of the
// renderer does not care where the system keeps it.
#pragma once

#include <GLES2/gl2.h>
