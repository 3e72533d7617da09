// The fixed message of each status value, worded as the registry words them.
#include "arxhost/registry.h"

// Each message is a string literal with static storage, so the caller gets the same pointer on
// every call and never frees it.
const char* arxhostRegistryStatusText(LONG status) {
    switch (status) {
        case ERROR_SUCCESS:
            return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND:
            return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY:
            return "Not enough memory resources are available to process this command.";
        case ERROR_WRITE_FAULT:
            return "The system cannot write to the specified device.";
        case ERROR_READ_FAULT:
            return "The system cannot read from the specified device.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_DISK_FULL:
            return "There is not enough space on the disk.";
        case ERROR_BAD_PATHNAME:
            return "The specified path is invalid.";
        // Store reports this status when SQLite stays busy or locked after its 8000 ms busy
        // timeout.
        case ERROR_BUSY:
            return "The requested resource is in use.";
        case ERROR_MORE_DATA:
            return "More data is available.";
        // Store maps a foreign, corrupt or wrongly shaped database to this status, and a failed
        // SQLite open to the next one.
        case ERROR_BADDB:
            return "The configuration registry database is corrupt.";
        case ERROR_CANTOPEN:
            return "The configuration registry key could not be opened.";
        // Store returns this when the row of an already opened key has since been removed.
        case ERROR_KEY_DELETED:
            return "Illegal operation attempted on a registry key that has been marked for "
                   "deletion.";
        // Any unlisted status still gets text rather than null, so the result can be printed
        // without a check.
        default:
            return "Unknown status.";
    }
}
