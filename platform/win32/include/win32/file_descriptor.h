// An open Linux file descriptor, closed with its owner (the kernel layer's and the window layer's
// sockets and lock files).
#pragma once

#include <unistd.h>

#include <utility>

class KrlFileDescriptor {
public:
    explicit KrlFileDescriptor(int fd = -1) : fd_(fd) {}
    KrlFileDescriptor(KrlFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    KrlFileDescriptor& operator=(KrlFileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    KrlFileDescriptor(const KrlFileDescriptor&) = delete;
    KrlFileDescriptor& operator=(const KrlFileDescriptor&) = delete;
    ~KrlFileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};
