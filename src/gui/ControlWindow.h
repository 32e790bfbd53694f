// The operator's control window: a 640 x 480 panel painted from the installation's bitmaps,
// with the Communication Center list. Its close box hides it; the tray shows it again.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/ControlView.h"

class QListWidget;

namespace gui {

class ControlWindow final : public QWidget, public core::ControlView {
public:
    ControlWindow();

    // Called when the operator closes the window with its close box.
    void SetClosedHandler(std::function<void()> fn) { closed_ = std::move(fn); }

    bool SetClientSize(int w, int h) override;
    void SetCaption(const std::string& caption) override;
    bool ChooseFont() override;
    void CreateChildControls() override;
    void ShowChildControls() override;
    void UsePanel(const std::string& bitmapDir, bool earthSite) override;
    void PaintFullPanel() override;
    void ClearMessages() override;
    void AppendMessage(const std::string& line) override;
    void Show() override;
    void Hide() override;
    void TrackInput() override {}
    bool Paint() override { return true; }
    void ShowPreview(const core::PreviewFrame& frame, bool small) override;
    void HidePreview() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage background_;
    QImage preview_;
    QRect previewRect_;
    QListWidget* messages_ = nullptr;
    std::function<void()> closed_;
};

}  // namespace gui
