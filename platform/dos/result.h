// DOS error codes and the small result type every platform call returns.
#pragma once

#include <utility>

namespace zefra::platform {

// The DOS error numbers the rest of the program sees; host errors map onto
// these so callers reason as they would on DOS.
enum DosError : int {
    kOk = 0,
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInsufficientMemory = 8,
    kInvalidAccess = 12,
    kInvalidData = 13,
    kInvalidDrive = 15,
    kCurrentDirectory = 16,
    kNotSameDevice = 17,
    kNoMoreFiles = 18,
    kWriteProtected = 19,
    kNotReady = 21,
    kCrcError = 23,
    kSeekError = 25,
    kSectorNotFound = 27,
    kWriteFault = 29,
    kReadFault = 30,
    kGeneralFailure = 31,
    kSharingViolation = 32,
    kLockViolation = 33,
    kDiskFull = 39,
    kNotSupported = 50,
    kFileExists = 80,
    kCannotMake = 82,
};

// A value or a DOS error. Deliberately tiny: callers test ok() and read
// error() the way DOS code tests the carry flag and AX.
template <class T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Result(DosError error) : error_(error) {}      // NOLINT
    bool ok() const { return error_ == kOk; }
    DosError error() const { return error_; }
    T& value() { return value_; }
    const T& value() const { return value_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

  private:
    T value_{};
    DosError error_ = kOk;
};

// Result of a call that returns nothing but success or an error.
class Status {
  public:
    Status() = default;
    Status(DosError error) : error_(error) {}  // NOLINT
    bool ok() const { return error_ == kOk; }
    DosError error() const { return error_; }

  private:
    DosError error_ = kOk;
};

}  // namespace zefra::platform
