// The error manager shared by the encoder and the decoder.
#include "imaging/JpegErrors.h"

#include <string>

#include "core/OperatorLog.h"

namespace imaging {
namespace {

// Formats the library's message into the manager's buffer before jumping, because the caller's
// setjmp branch logs that buffer. The cast relies on pub being the first member of
// JpegErrorManager.
void ErrorExit(j_common_ptr codec) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
    (*codec->err->format_message)(codec, manager->message);
    std::longjmp(manager->jump, 1);
}

void OutputMessage(j_common_ptr codec) {
    char text[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, text);
    core::Log().Trace(std::string("JPEG: ") + text);
}

}  // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ErrorExit;
    manager.pub.output_message = OutputMessage;
    // Starts empty, so nothing is left over from an earlier error.
    manager.message[0] = '\0';
    return &manager.pub;
}

}  // namespace imaging
