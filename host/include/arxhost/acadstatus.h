// Status values of database and document calls, and the modes objects open in.
#pragma once

namespace Acad {
enum ErrorStatus {
    eOk = 0,
    eNotImplementedYet = 1,
    eNotApplicable = 2,
    eInvalidInput = 3,
    eOutOfMemory = 6,
    eBufferTooSmall = 7,
    eInvalidOpenState = 8,
    eNullObjectPointer = 11,
    eNullObjectId = 12,
    eKeyNotFound = 17,
    eDuplicateKey = 18,
    eInvalidIndex = 19,
    eAlreadyInDb = 21,
    eOutOfDisk = 22,
    eInvalidAdsName = 26,
    eInvalidSymbolTableName = 27,
    eWrongObjectType = 29,
    eWrongDatabase = 30,
    eInvalidDwgVersion = 32,
    eEndOfFile = 36,
    eNotOpenForRead = 39,
    eNotOpenForWrite = 40,
    eNotThatKindOfClass = 41,
    eInvalidBlockName = 42,
    eInvalidDxfCode = 45,
    eBadDxfSequence = 47,
    eFilerError = 48,
    eDxfReadAborted = 58,
    eFileLockedByACAD = 66,
    eFileAccessErr = 67,
    eFileSystemErr = 68,
    eFileInternalErr = 69,
    eFileNotFound = 71,
    eWasErased = 80,
    ePermanentlyErased = 81,
    eWasOpenForRead = 82,
    eWasOpenForWrite = 83,
    eAtMaxReaders = 90,
    eNotAnEntity = 93,
    eNotInDatabase = 100,
    eNoDatabase = 101,
    eInvalidXrefName = 150,
    eSharingViolation = 196,
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
// Drawing-format codes accepted by AcDbDatabase::saveAs; this host always writes AC1027.
enum AcDbDwgVersion { kDHL_1027 = 31, kDHL_CURRENT = 31 };
}  // namespace AcDb
