// The compare job: the body of KSTV_CALC_NEW.
#pragma once

#include <string>

class AcDbDatabase;

// Answers 1 after the success list was handed to LISP, 0 after a failure result.
int RunCompareJob();

// 1 when every shape and big-font file the text styles of the database need can be
// found; 0 after the call was failed with the name of the first one missing.
int CheckShapeFiles(AcDbDatabase* database);
// Whether a font file name names a compiled shape file: it holds ".shx" in any case.
bool NamesShapeFile(const std::string& fileName);
// Looks for a shape file by its name (".shx" added when missing), then by its name
// without folder. When neither is found, failureText holds the message naming it.
bool FindShapeFile(const std::string& fileName, std::string& failureText);
// Writes the README into the job's open README file and closes it; 1 when every write
// reached the disk, else 0 after the call was failed naming the file and the reason.
int WriteReadme();
// Closes the summary, then the table detail report; 1 when every write of both reached
// the disk, else 0 after the call was failed naming the file and the reason.
int CloseReports();
// 1 when none of the job's output files exists in the job directory; else 0 after the
// call was failed naming the first one found.
int CheckNoOutputFileExists(const std::string& jobDir);

// The job directory rules, apart from the probing and creation.
struct DrawingPathParts {
    std::string folder;  // up to and with the last "/", or empty
    std::string name;    // the file name without its extension
};
DrawingPathParts SplitDrawingPath(const std::string& path);
// "<folder><name>_<n>.CMP/" for the plain job directory "<folder><name>.CMP/".
std::string NumberedJobDirectory(const std::string& plainJobDirectory, int number);

// Locations of the failures this unit reports itself.
enum NewErrorLocation : int {
    kLocNewLastOldFile = 2201,
    kLocNewLastNewFile = 2202,
    kLocNewPrecision = 2203,
    kLocNewCompareXdata = 2204,
    kLocNewLocationType = 2205,
    kLocNewTempPrefix = 2206,
    kLocNewLocationDir = 2207,
    kLocNewMaxdirs = 2208,
    kLocNewReadme = 2209,
    kLocNewBlockTableNew = 2210,
    kLocNewModelSpaceNew = 2211,
    kLocNewBlockTableOld = 2212,
    kLocNewModelSpaceOld = 2213,
    kLocNewProgressDialog = 2214,
    kLocNewCloseReports = 2215,
    kLocNewReturnList = 2217,
    kLocNewStyleTable = 2218,
    kLocNewStyleIterator = 2219,
    kLocNewStyleRecord = 2220,
};
