#include "db/drawing_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db_impl.h"

namespace arxhost::db {

PendingRead::PendingRead(const char* fileName, int shareMode)
    : path_(fileName ? fileName : ""), shareMode_(shareMode) {
    if (path_.empty()) {
        refused_ = Acad::eInvalidInput;
        return;
    }
    // A file that cannot be opened or is no DWG drawing is the DXF reader's to judge.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char head[8] = {};
    struct stat st {};
    const ssize_t n =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, head, sizeof head, 0) : -1;
    const dwg::DwgSignature signature =
        dwg::dwgSignature(std::string_view(head, n > 0 ? static_cast<std::size_t>(n) : 0));
    if (signature.kind == dwg::DwgKind::NotDwg) {
        ::close(fd);
        return;
    }
    lockFd_ = fd;
    if (signature.kind != dwg::DwgKind::Readable) {
        refused_ = Acad::eInvalidDwgVersion;
        refusal_ = path_ + ": " + dwg::refusal(signature);
        return;
    }
    if ((shareMode == _SH_DENYWR || shareMode == _SH_DENYRW) &&
        ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        refused_ = Acad::eFileLockedByACAD;
        refusal_ = path_ + ": the file is open for writing in another program";
        return;
    }
    conversion_ =
        std::make_unique<dwg::DwgConversion>(path_, static_cast<std::uintmax_t>(st.st_size));
}

PendingRead::~PendingRead() {
    conversion_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
}

Acad::ErrorStatus PendingRead::read(DbImpl& db) {
    if (refused_ != Acad::eOk) {
        db.lastError = refusal_;
        return refused_;
    }
    if (!conversion_) return dxf::loadDxf(db, path_, shareMode_);
    std::string dxfPath;
    if (!conversion_->wait(dxfPath, db.lastError)) return Acad::eFilerError;
    // The converted file is the host's own: nobody else writes it.
    const dxf::ConvertedFrom from{path_};
    const Acad::ErrorStatus es = dxf::loadDxf(db, dxfPath, _SH_DENYNO, &from);
    conversion_.reset();  // the temporary file goes as soon as it is read
    return es;
}

}  // namespace arxhost::db
