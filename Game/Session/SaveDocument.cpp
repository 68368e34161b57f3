// Not built yet: nothing is read or written.
#include "Game/Session/SaveDocument.h"

int32_t LoadSaveFile(SaveData&)
{
    return -1;
}

int32_t WriteSaveFile(SaveData&)
{
    return -1;
}

int32_t ParseVersionNumber(const char*)
{
    return 10000;
}
