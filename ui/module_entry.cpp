// The two entry points the host looks up in kstv_ui.arx.
#include "UI_main.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(
    AcRx::AppMsgCode message, void* packet) {
    return UiEntryPoint(message, packet);
}

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() {
    return ARXHOST_API_VERSION;
}
