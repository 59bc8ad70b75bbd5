// Placeholder of the native window operations until the window host lands:
// no window is ever made.

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"

MaxMspJuceWindowManager::~MaxMspJuceWindowManager()
{
    destroyWindow();
    owner = nullptr;
    component = nullptr;
}

void MaxMspJuceWindowManager::openWindow (bool visible)
{
    (void) visible;
}

void MaxMspJuceWindowManager::closeWindow() {}

void MaxMspJuceWindowManager::destroyWindow()
{
    nativeWindow = nullptr;
}

void MaxMspJuceWindowManager::changeWindowTopLeftPoint_deferred (MaxMspJuceWindowManager* host, t_symbol* s, long ac,
                                                                 t_atom* av)
{
    (void) host, (void) s, (void) ac, (void) av;
}

void MaxMspJuceWindowManager::deferMove() {}

void MaxMspJuceWindowManager::applyTitle() {}
