// The codec's error manager: a fatal error inside the JPEG library returns control to the
// caller (which drops the picture) instead of ending the program.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// clang-format off
// The library's header needs FILE and size_t declared before it.
#include <jpeglib.h>
// clang-format on

namespace imaging {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Installs the standard error manager with an error exit that jumps back to `jump` and a
// message sink that goes to the diagnostic trace.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager);

}  // namespace imaging
