#include "shell/app/startup.h"

// The central object is not part of this build yet: start-up reports that it
// cannot be created and ends with its failure code.
CAbstractProgram* CreateCentralObject() { return nullptr; }
