// Resource modules: where a module's dialog templates, pictures and cursors are found,
// and which module's resources are current. A template is looked up only in the current
// resource module, so a module makes its own resources current around its dialogs.
#pragma once

struct ArxResourceModule;
using HINSTANCE = ArxResourceModule*;

// The host's own resources.
HINSTANCE acedGetAcadResourceInstance();
// Registers a plug-in module's resources (the folder that holds its templates); the host
// calls this when it loads a module and the unregister call when it unloads it.
HINSTANCE arxhostRegisterResourceModule(const char* modulePath, const char* resourceDir);
void arxhostUnregisterResourceModule(HINSTANCE module);
HINSTANCE arxhostCurrentResourceModule();
// Makes a module's resources current; answers the module that was current before.
HINSTANCE arxhostSetCurrentResourceModule(HINSTANCE module);
const char* arxhostResourceDir(HINSTANCE module);
