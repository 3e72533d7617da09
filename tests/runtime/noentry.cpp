// A shared object that is no plug-in module: it lacks acrxEntryPoint.
extern "C" int arxhostTestNotAModule() { return 1; }
