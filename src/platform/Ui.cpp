// The modal bracket and the unattended answers shared by every Ui.
#include "platform/Ui.h"

namespace platform {

// An explicit unattendedAnswer wins; otherwise the answer is No for YesNo, Abort for
// AbortRetryIgnore, Ok for Ok, and Cancel where a Cancel button exists.
Answer SafeAnswer(const MessageBoxRequest& request) {
    if (request.unattendedAnswer) return *request.unattendedAnswer;
    switch (request.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
        case Buttons::RetryCancel:
            return Answer::Cancel;
    }
    // This covers values outside the listed buttons.
    return Answer::Cancel;
}

Answer Ui::MessageBox(const MessageBoxRequest& request) {
    // The Scope in Modal calls LeaveModal even if the box throws, so depth_ stays balanced.
    return Modal([&] { return ShowMessageBox(request); });
}

std::optional<std::string> Ui::FileDialog(const FileDialogRequest& request) {
    return Modal([&] { return ShowFileDialog(request); });
}

void Ui::SetModalBracket(std::function<void()> before, std::function<void()> after) {
    before_ = std::move(before);
    after_ = std::move(after);
}

// Nested boxes (a box opened from inside a dialog) bracket only once, at the outermost level.
void Ui::EnterModal() {
    // depth_ counts open boxes: the outer box moves 0 to 1 and runs before_; a nested one moves 1
    // to 2 and does not.
    if (depth_++ == 0 && before_) before_();
}

void Ui::LeaveModal() {
    if (--depth_ == 0 && after_) after_();
}

Answer HeadlessUi::ShowMessageBox(const MessageBoxRequest& request) {
    // Each box becomes one log line, "[caption] text".
    if (log_) log_("[" + request.caption + "] " + request.text);
    return SafeAnswer(request);
}

std::optional<std::string> HeadlessUi::ShowFileDialog(const FileDialogRequest& request) {
    if (log_) log_("[" + request.caption + "] file dialog cancelled (no display)");
    return std::nullopt;
}

Answer ScriptedUi::ShowMessageBox(const MessageBoxRequest& request) {
    shown_.push_back(request);
    // Every box is recorded even when the script answers it; once the script is used up, the safe
    // answer comes back.
    if (script_.empty()) return SafeAnswer(request);
    Answer a = script_.front();
    script_.erase(script_.begin());
    return a;
}

std::optional<std::string> ScriptedUi::ShowFileDialog(const FileDialogRequest&) {
    // An empty queue, or a queued empty entry, acts as a cancelled dialog.
    if (files_.empty()) return std::nullopt;
    auto f = files_.front();
    files_.erase(files_.begin());
    return f;
}

}  // namespace platform
