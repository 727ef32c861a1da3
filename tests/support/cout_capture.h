#pragma once
// What the code under test writes to std::cout while the capture lives. It swaps std::cout's
// buffer, so it works where GoogleTest's capture of file descriptor 1 does not (the browser
// build's tests under node).
#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

class CoutCapture {
public:
    CoutCapture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    /// Everything written so far.
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace testsupport
