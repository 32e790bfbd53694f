// Message boxes and file dialogs as the program asks for them. With a display they are Qt's;
// headless the text goes to the operator log and the safe answer comes back at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The answer given without a person: the one that changes and starts nothing. Left empty,
    // it is derived from the buttons (Ok, Cancel or No).
    std::optional<Answer> unattendedAnswer;
};

// The answer that changes and starts nothing for a set of buttons.
Answer SafeAnswer(const MessageBoxRequest& request);

struct FileDialogRequest {
    std::string caption;
    std::string directory;
    std::string filter;  // e.g. "Bitmaps (*.bmp)"
    bool save = false;
};

class Ui {
public:
    virtual ~Ui() = default;

    // Shows a modal box; the modal bracket runs around it.
    Answer MessageBox(const MessageBoxRequest& request);
    // Returns the chosen path, or nothing when cancelled.
    std::optional<std::string> FileDialog(const FileDialogRequest& request);

    // The modal bracket: called just before and just after every modal box or dialog, so that
    // the main tick can be stopped while it is up.
    void SetModalBracket(std::function<void()> before, std::function<void()> after);
    // Runs fn inside the modal bracket (for dialogs that are not message boxes).
    template <typename Fn>
    auto Modal(Fn&& fn) {
        struct Scope {
            Ui& ui;
            explicit Scope(Ui& u) : ui(u) { ui.EnterModal(); }
            ~Scope() { ui.LeaveModal(); }
        } scope(*this);
        return fn();
    }

    // True when a person can answer (a display is there).
    virtual bool IsInteractive() const = 0;

protected:
    virtual Answer ShowMessageBox(const MessageBoxRequest& request) = 0;
    virtual std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) = 0;

private:
    void EnterModal();
    void LeaveModal();
    std::function<void()> before_, after_;
    int depth_ = 0;
};

// Headless: every box is written to the log sink and answered with its safe answer.
class HeadlessUi final : public Ui {
public:
    explicit HeadlessUi(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
    bool IsInteractive() const override { return false; }

protected:
    Answer ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;

private:
    std::function<void(const std::string&)> log_;
};

// For tests: records every box and answers from a script (then the safe answer).
class ScriptedUi final : public Ui {
public:
    void QueueAnswer(Answer a) { script_.push_back(a); }
    void QueueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
    bool IsInteractive() const override { return true; }

protected:
    Answer ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;

private:
    std::vector<Answer> script_;
    std::vector<std::optional<std::string>> files_;
    std::vector<MessageBoxRequest> shown_;
};

}  // namespace platform
