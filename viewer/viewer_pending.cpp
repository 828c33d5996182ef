// Members of the Viewer that are still on their way. Until they arrive each
// does nothing.
#include "viewer/viewer.h"

void Viewer::loadPlugins() {}
