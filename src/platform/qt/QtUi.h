// Message boxes and file dialogs with Qt widgets.
#pragma once

#include "platform/Ui.h"

namespace platform::qt {

class QtUi final : public Ui {
public:
    bool IsInteractive() const override { return true; }

protected:
    Answer ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;
};

}  // namespace platform::qt
