#include "payload/extract/member_writer.h"

bool MemberWriter::Open(FileJob job) {
    job_ = std::move(job);
    file_.reset();
    failed_ = false;
    bytes_ = 0;
    file_ = fs_.CreateOutput(job_.path, job_.attributes);
    if (!file_) {
        // An existing read-only, hidden or system file refuses to be replaced until its
        // attributes are normal; when that fails, creating it again says why.
        static_cast<void>(fs_.SetAttributes(job_.path, kAttrNormal));
        file_ = fs_.CreateOutput(job_.path, job_.attributes);
    }
    failed_ = !file_;
    return file_ != nullptr;
}

bool MemberWriter::Write(const std::uint8_t* piece, std::size_t size) {
    if (failed_ || !file_) return false;
    if (size == 0) return true;
    if (!file_->Write(piece, size)) {
        failed_ = true;
        return false;
    }
    bytes_ += size;
    return true;
}

bool MemberWriter::Close(bool decodedWhole) {
    if (!file_) return false;
    const bool whole = !failed_ && decodedWhole && bytes_ == job_.size;
    bool cleared = false;
    if (whole) {
        if (file_->IsDiskFile()) file_->SetTimes(job_.times);
        cleared = file_->ClearAttributes();
        file_->Verified(job_.crc);
    }
    file_.reset();
    if (!whole) return false;
    // The member is written whole; attributes that stay are no reason to fail it.
    if (!cleared) static_cast<void>(fs_.SetAttributes(job_.path, kAttrNormal));
    return true;
}
