// The colour corrections of the engine's table. Their slots stay empty until
// their operations are stored here.
#include "surface/operations.h"
#include "surface/surface_engine.h"

void registerColorOps(SurfaceEngine& engine) {}
