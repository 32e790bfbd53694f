// Control window painting and its list.
#include "gui/ControlWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>
#include <QScreen>

#include "core/Paths.h"
#include "imaging/PictureArea.h"

namespace gui {

ControlWindow::ControlWindow() {
    // Closing or hiding this window never ends the application, even when it is the last window.
    setAttribute(Qt::WA_QuitOnClose, false);
}

bool ControlWindow::SetClientSize(int w, int h) {
    QScreen* screen = this->screen();
    if (screen) {
        QRect avail = screen->availableGeometry();
        // The size stays unchanged and false is returned when the screen's available area cannot
        // hold the window.
        if (avail.width() < w || avail.height() < h) return false;
        setFixedSize(w, h);
        // Centres the window; for example, an area centred on (960,540) with a 640 x 480 window
        // puts the corner at (640,300).
        move(avail.center() - QPoint(w / 2, h / 2));
        return true;
    }
    // With no screen known, the size is fixed but the window is not moved.
    setFixedSize(w, h);
    return true;
}

void ControlWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

bool ControlWindow::ChooseFont() {
    // A small font on a large-font screen, else 8 point; any family the system has will do.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFontMetrics metrics(font);
    // A line height above 16 pixels is taken as a large-font screen.
    font.setPointSize(metrics.height() > 16 ? 6 : 8);
    setFont(font);
    return true;
}

void ControlWindow::CreateChildControls() {
    messages_ = new QListWidget(this);
    // Given as corners (171,17) to (438,74), that is 267 x 57 pixels.
    messages_->setGeometry(171, 17, 438 - 171, 74 - 17);
    messages_->setStyleSheet(
        "QListWidget { color: rgb(169,169,169); background: rgb(32,32,92); border: 0; }");
    // The list stays hidden until ShowChildControls.
    messages_->hide();
}

void ControlWindow::ShowChildControls() {
    if (messages_) messages_->show();
}

void ControlWindow::UsePanel(const std::string& bitmapDir, bool earthSite) {
    background_.load(QString::fromStdString(
        core::JoinPath(bitmapDir, earthSite ? "econtrol.bmp" : "dcontrol.bmp")));
    // The icon is the panel bitmap scaled to 64 x 48; a failed load leaves both the background and
    // the icon null.
    setWindowIcon(QIcon(QPixmap::fromImage(background_.scaled(64, 48))));
    update();
}

void ControlWindow::PaintFullPanel() {
    update();
}

void ControlWindow::ClearMessages() {
    if (messages_) messages_->clear();
}

void ControlWindow::AppendMessage(const std::string& line) {
    if (messages_) messages_->addItem(QString::fromStdString(line));
}

void ControlWindow::Show() {
    show();
    raise();
}

void ControlWindow::Hide() {
    hide();
}

void ControlWindow::ShowPreview(const core::PreviewFrame& frame, bool small) {
    const QImage::Format format =
        frame.bitsPerPixel == 8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
    // Rows are taken as unpadded: a width of 160 at 24 bits gives 480 bytes per line.
    const int bytesPerLine = frame.width * (frame.bitsPerPixel / 8);
    // Frames arrive bottom-up; the copy owns its pixels once the driver's buffer is reused.
    preview_ =
        QImage(frame.data, frame.width, frame.height, bytesPerLine, format).mirrored(false, true);
    const imaging::AreaPlace place =
        small
            ? imaging::PlaceInPictureArea(160, 120)
            : imaging::PlaceInPictureArea(imaging::kPictureAreaWidth, imaging::kPictureAreaHeight);
    const QRect area(place.left, place.top, place.width, place.height);
    // The old rectangle is repainted when the place changes, so no stale preview pixels remain.
    if (area != previewRect_) update(previewRect_);
    previewRect_ = area;
    update(previewRect_);
}

void ControlWindow::HidePreview() {
    if (preview_.isNull()) return;
    preview_ = QImage();
    update(previewRect_);
}

void ControlWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull())
        p.drawImage(rect(), background_);
    else
        p.fillRect(rect(), QColor(32, 32, 92));
    // The preview is scaled into previewRect_ and drawn over the background.
    if (!preview_.isNull()) p.drawImage(previewRect_, preview_);
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    // The close box hides the window; only the tray's Exit ends the program.
    event->ignore();
    hide();
    if (closed_) closed_();
}

}  // namespace gui
