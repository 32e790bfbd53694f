// The codec's error manager: a fatal error inside the JPEG library returns control to the
// caller (which drops the picture) instead of ending the program.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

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
